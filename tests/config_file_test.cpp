// The config file read as text: [all] and a program's own table, the order in which they count,
// the source each setting carries, and the errors, each naming the file, the line and the option.
// The folders a config file and the captures are found in, from user-dirs.dirs as the desktop's
// own tools write it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/config_file.h"
#include "host/user_folders.h"

namespace {

using namespace host;

constexpr const char* kConfig =
    "# a user's settings\n"
    "[all]\n"
    "scale = 3\n"
    "terminal-pixels = \"sixel\"\n"
    "fullscreen = true\n"
    "\n"
    "[tunnel]\n"
    "scale = 2\n"
    "record-fps = 30\n"
    "seconds = 2.5\n"
    "\n"
    "[lens]\n"
    "max-fps = 0\n";

Options Applied(const std::vector<Setting>& settings) {
  Options o;
  for (const Setting& s : settings) EXPECT_FALSE(ApplySetting(s, o)) << s.option;
  return o;
}

TEST(ConfigFile, AllThenTheProgramsOwnTable) {
  std::vector<Setting> tunnel;
  ASSERT_FALSE(ReadConfigText(kConfig, "c.toml", "tunnel", tunnel));
  std::vector<std::string> sources;
  for (const Setting& s : tunnel) sources.push_back(s.option + "=" + s.value + " " + s.source);
  EXPECT_EQ(sources, (std::vector<std::string>{
                         "scale=3 c.toml:3 [all]", "terminal-pixels=sixel c.toml:4 [all]",
                         "fullscreen=true c.toml:5 [all]", "scale=2 c.toml:8 [tunnel]",
                         "record-fps=30 c.toml:9 [tunnel]", "seconds=2.5 c.toml:10 [tunnel]"}));
  const Options o = Applied(tunnel);
  EXPECT_EQ(o.scale, 2);  // the program's own table over [all]
  EXPECT_EQ(o.terminalPixels, TerminalPixels::Sixel);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.recordFps, 30);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_FALSE(o.maxFps);  // [lens]'s is not tunnel's

  std::vector<Setting> lens;
  ASSERT_FALSE(ReadConfigText(kConfig, "c.toml", "lens", lens));
  EXPECT_EQ(Applied(lens).maxFps, 0);
  EXPECT_EQ(Applied(lens).scale, 3);

  std::vector<Setting> other;
  ASSERT_FALSE(ReadConfigText("[tunnel]\nscale = 2\n", "c.toml", "lens", other));
  EXPECT_TRUE(other.empty());
  ASSERT_FALSE(ReadConfigText("", "c.toml", "lens", other));
  EXPECT_TRUE(other.empty());
}

TEST(ConfigFile, ErrorsNameTheFileTheLineAndTheOption) {
  struct Case {
    const char* text;
    const char* error;  // the whole message
  };
  const Case kCases[] = {
      {"[all]\nscale = 3\nscael = 3\n", "c.toml:3: unknown option 'scael'"},
      {"[tunnel]\nrecord-fps = 500\n", "c.toml:2: invalid value '500' for record-fps (N)"},
      {"[all]\nterminal-pixels = \"sixels\"\n",
       "c.toml:2: invalid value 'sixels' for terminal-pixels "
       "(auto|kitty|sixel|iterm|symbols|halfblocks)"},
      {"[all]\nfullscreen = \"yes\"\n",
       "c.toml:2: fullscreen is a switch: true or false, not 'yes'"},
      {"[all]\nscale = [1, 2]\n",
       "c.toml:2: scale in [all] is no option's value (a text, a number, true or false)"},
      {"\nscale = 3\n[all]\n",
       "c.toml:2: scale is outside a table: options go under [all] or [PROGRAM]"},
      {"[all]\nhelp = true\n",
       "c.toml:2: 'help' is for the command line only, not for a config file"},
      {"[all]\nconfig = \"other.toml\"\n",
       "c.toml:2: 'config' is for the command line only, not for a config file"},
      // A program's own options are its own: meshview's are no host option, in any table.
      {"[meshview]\nradius = 100\n", "c.toml:2: unknown option 'radius'"},
      {"[meshview]\ntexture = \"stein.pcx\"\n", "c.toml:2: unknown option 'texture'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<Setting> settings;
    const auto error = ReadConfigText(c.text, "c.toml", "tunnel", settings);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, c.error);
  }
  // The TOML itself: toml++'s reason, at the line it found it.
  for (const auto& [text, line] :
       {std::pair{"[all\nscale = 3\n", 1}, std::pair{"[all]\nscale = 3\nscale = 4\n", 3},
        std::pair{"[all]\n\nscale = \n", 3}}) {
    SCOPED_TRACE(text);
    std::vector<Setting> settings;
    const auto error = ReadConfigText(text, "c.toml", "tunnel", settings);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("c.toml:" + std::to_string(line) + ": ", 0), 0u) << *error;
    EXPECT_GT(error->size(), std::string("c.toml:1: ").size() + 5) << *error;
  }
}

TEST(UserFolders, PicturesFolderFromUserDirsAsTheDesktopWritesIt) {
  struct Case {
    const char* text;
    const char* found;
  };
  const Case kCases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/u/Bilder"},
      {"  XDG_PICTURES_DIR = \"/srv/photos\"\n", "/srv/photos"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/u/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
      // What cannot be used: a relative path, $HOME without a slash, no closing quote, another
      // name that starts alike, and the home folder itself (the user has no such folder).
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOMEPictures\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""},
      {"XDG_PICTURES_DIRS=\"/x\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UserDirsValue(c.text, "XDG_PICTURES_DIR", "/home/u"), c.found);
  }
}

}  // namespace
