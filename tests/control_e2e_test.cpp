// The host's side of a run as a user meets it on the command line: the config file (found where
// desktop programs find theirs, or named, or none), the command line over it over the defaults,
// --print-config, a bad file refused before anything is shown; "--" ending the options; a
// screenshot name that is no PNG's; asc2cof's --version; and headless runs keeping no pace.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// keyloop with the environment given ("NAME=value"), through env.
RunResult Keyloop(const TempDir& dir, std::vector<std::string> environment,
                  const std::vector<std::string>& args) {
  environment.push_back(BinPath("keyloop"));
  environment.insert(environment.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", environment, dir.Path().string());
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(ConfigFile, TheCommandLineOverTheFileOverTheDefaults) {
  TempDir dir;
  const fs::path config = dir.Path() / "config" / "vga-suite" / "config.toml";
  WriteText(config,
            "[all]\nvideo = \"none\"\nframes = 7\nticks-per-frame = 2\n"
            "[keyloop]\nframes = 3\n"
            "[tunnel]\nframes = 9\n");
  const std::string xdg = "XDG_CONFIG_HOME=" + (dir.Path() / "config").string();
  struct Case {
    std::vector<std::string> environment, args;
    const char* out;
  };
  const Case kCases[] = {
      {{xdg}, {}, "keyloop: 3 frames, video none\n"},                 // [keyloop] over [all]
      {{xdg}, {"--frames=5"}, "keyloop: 5 frames, video none\n"},     // the line over both
      {{xdg}, {"--frames", "4"}, "keyloop: 4 frames, video none\n"},  // either form
      // Without XDG_CONFIG_HOME it is ~/.config's.
      {{"XDG_CONFIG_HOME=", "HOME=" + dir.Path().string()},
       {"--video=none", "--frames=2"},
       "keyloop: 2 frames, video none\n"},
      {{xdg}, {"--no-config", "--video=none", "--frames=1"}, "keyloop: 1 frames, video none\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = Keyloop(dir, c.environment, c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // ~/.config's, when XDG_CONFIG_HOME is not set.
  fs::create_directories(dir.Path() / "home" / ".config");
  fs::copy(dir.Path() / "config" / "vga-suite", dir.Path() / "home" / ".config" / "vga-suite");
  const RunResult home = Keyloop(dir, {"HOME=" + (dir.Path() / "home").string()}, {});
  EXPECT_EQ(home.out, "keyloop: 3 frames, video none\n") << home.err;

  // --config names another file, which must then be there.
  WriteText(dir.Path() / "other.toml", "[all]\nvideo = \"none\"\nframes = 6\n");
  const RunResult other = Keyloop(dir, {xdg}, {"--config=other.toml"});
  EXPECT_EQ(other.out, "keyloop: 6 frames, video none\n") << other.err;
  const RunResult missing = Keyloop(dir, {xdg}, {"--config", "gone.toml"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err,
            "keyloop: cannot read the config file gone.toml: No such file or directory\n");
}

TEST(ConfigFile, PrintConfigSaysWhereEachOptionCameFrom) {
  TempDir dir;
  WriteText(dir.Path() / "c" / "vga-suite" / "config.toml",
            "[all]\nscale = 3\nterminal-pixels = \"sixel\"\n[keyloop]\nrecord-fps = 30\n");
  const std::string file = (dir.Path() / "c" / "vga-suite" / "config.toml").string();
  const RunResult r = Keyloop(dir, {"XDG_CONFIG_HOME=" + (dir.Path() / "c").string()},
                              {"--print-config", "--frames=5", "--max-fps=0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const std::string& line :
       {"\nscale = 3                         # " + file + ":2 [all]\n",
        "\nterminal-pixels = \"sixel\"         # " + file + ":3 [all]\n",
        "\nrecord-fps = 30                   # " + file + ":5 [keyloop]\n",
        std::string("\nframes = 5                        # command line\n"),
        std::string("\nmax-fps = 0                       # command line\n"),
        std::string("\nvideo = \"auto\"                    # default\n"),
        "\n# Config file: " + file + "\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  // What it prints is a config file itself: read back, it sets the same.
  std::string printed;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    printed += r.out.substr(at, end - at) + "\n";
  WriteText(dir.Path() / "printed.toml", "[keyloop]\n" + printed);
  const RunResult again =
      Keyloop(dir, {}, {"--config=printed.toml", "--print-config", "--max-fps=0"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("\nscale = 3 "), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("\nframes = 5 "), std::string::npos) << again.out;
}

TEST(ConfigFile, AMistakeIsRefusedWithItsLineBeforeAnythingIsShown) {
  TempDir dir;
  WriteText(dir.Path() / "bad.toml", "[all]\nscale = 2\n\n[keyloop]\nrecord-fps = 500\n");
  // In a terminal, where a run would take the alternate screen at once: nothing is drawn.
  PtyOptions options;
  options.workDir = dir.Path().string();
  PtyProgram run("keyloop", {"--video=terminal", "--config=bad.toml"}, options);
  EXPECT_EQ(run.Finish(), 2);
  EXPECT_EQ(run.output, "keyloop: bad.toml:5: invalid value '500' for record-fps (N)\r\n");
  // A mistake in another program's table is a mistake all the same.
  WriteText(dir.Path() / "typo.toml", "[tunnel]\nscael = 2\n");
  const RunResult typo = Keyloop(dir, {}, {"--config=typo.toml", "--video=none"});
  EXPECT_EQ(typo.exitCode, 2);
  EXPECT_EQ(typo.err, "keyloop: typo.toml:2: unknown option 'scael'\n");
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  TempDir dir;
  const RunResult r = RunProgram(
      "keyloop", {"--video=none", "--frames=2", "--", "--frames=3", "-h"}, dir.Path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "keyloop: 2 frames, video none\n");
  EXPECT_EQ(r.err,
            "keyloop: ignoring arguments that are not options: --frames=3 -h\n"
            "keyloop: message while in graphics\n");
}

TEST(CommandLine, AScreenshotIsAPngWhateverItIsCalled) {
  TempDir dir;
  for (const char* name : {"x.jpg", "shot.gif", "picture"}) {
    SCOPED_TRACE(name);
    const RunResult r =
        RunProgram("keyloop", {"--video=none", "--frames=1", std::string("--screenshot=") + name},
                   dir.Path().string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(std::string("keyloop: cannot write the screenshot as '") + name +
                              "': screenshots are PNG pictures",
                          0),
              0u)
        << r.err;
    EXPECT_FALSE(fs::exists(dir.File(name)));
  }
}

TEST(CommandLine, Asc2cofTellsItsVersionAndTakesDoubleDash) {
  TempDir dir;
  for (const char* form : {"--version", "-V"}) {
    const RunResult r = RunProgram("asc2cof", {form}, dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "asc2cof " VGA_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
  // After "--" a listing may be called -V.
  std::ofstream(dir.File("-V")) << "Tri-mesh, Vertices: 3 Faces: 1\r\n"
                                   "Vertex 0: X:0 Y:0 Z:0\r\nVertex 1: X:10 Y:0 Z:0\r\n"
                                   "Vertex 2: X:0 Y:10 Z:0\r\nFace 0: A:0 B:1 C:2 \r\n";
  const RunResult converted = RunProgram("asc2cof", {"--", "-V", "out.cof"}, dir.Path().string());
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_TRUE(fs::exists(dir.File("out.cof")));
  const RunResult help = RunProgram("asc2cof", {"--help"}, dir.Path().string());
  EXPECT_NE(help.out.find("--version, -V"), std::string::npos) << help.out;
}

TEST(FrameLoop, HeadlessRunsKeepNoPace) {
  // At 70 frames a second 3000 frames would take 43 s.
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  const RunResult r = RunProgram("keyloop", {"--video=none", "--frames=3000"}, dir.Path().string());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_LT(seconds, 20.0);
}

}  // namespace
