// tools/showreel.sh (make run) in a pseudo-terminal, as a person watching it: q, Escape and
// Ctrl-C end the whole showreel and any other key skips to the next program; lens's wait for
// Enter is answered after a pause, its seconds counted from the glow; tritest shows and ends by
// itself; one closing line names the folder of screenshots; each program is shown as long as the
// README says, watched and headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/png_reader.h"
#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kSource = VGA_SOURCE_DIR;
constexpr std::string_view kEnterGraphics = "\x1b[?1049h";

class Showreel : public testing::Test {
 protected:
  // The showreel of the build under test, in this terminal (no display), its screenshots here.
  // (0 seconds each: the showreel's own pace.)
  std::unique_ptr<PtyProgram> Play(const std::vector<std::string>& programs, int secondsEach) {
    PtyOptions options;
    options.workDir = shots_.Path().string();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SECONDS_EACH"};
    options.setEnvironment = {"BUILD=" + Build(), "SCREENSHOTS=" + shots_.Path().string()};
    if (secondsEach > 0)
      options.setEnvironment.push_back("SECONDS_EACH=" + std::to_string(secondsEach));
    return std::make_unique<PtyProgram>(Script(), programs, options);
  }

  static std::string Build() {
    return std::filesystem::path(BinPath("lens")).parent_path().parent_path();
  }
  static std::string Script() { return (kSource / "tools" / "showreel.sh").string(); }

  std::string Summary(const std::string& text) const {
    return text + "; screenshots in " + shots_.Path().string() + "/";
  }

  TempDir shots_;
};

TEST_F(Showreel, QEscapeAndCtrlCEndItAnyOtherKeySkips) {
  struct Case {
    const char* name;
    const char* key;
    bool ends;
  };
  constexpr Case kCases[] = {
      {"q", "q", true},
      {"Escape", "\x1b", true},
      {"Ctrl-C", "\x03", true},
      {"another key", "x", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Long enough that only a key ends a program.
    const auto reel = Play({"tunnel", "tritest"}, 60);
    ASSERT_TRUE(reel->ReadUntil("tunnel: ")) << reel->output;
    ASSERT_TRUE(reel->ReadUntil(kEnterGraphics)) << reel->output;
    reel->ReadFor(0.3);  // the first pictures
    reel->Type(c.key);
    if (c.ends) {
      EXPECT_EQ(reel->Finish(15), 0) << reel->output;
      EXPECT_NE(reel->output.find(Summary("Showreel stopped after 1 of 2")), std::string::npos)
          << reel->output;
      EXPECT_EQ(reel->output.find("tritest: "), std::string::npos);
    } else {
      ASSERT_TRUE(reel->ReadUntil("tritest: ", 15)) << reel->output;
      const std::size_t tritest = reel->output.find("tritest: ");
      ASSERT_TRUE(reel->ReadUntil(kEnterGraphics, 15, tritest)) << reel->output;
      reel->ReadFor(0.3);
      reel->Type("x");
      EXPECT_EQ(reel->Finish(15), 0) << reel->output;
      EXPECT_NE(reel->output.find(Summary("Showreel done, 2 of 2")), std::string::npos)
          << reel->output;
      EXPECT_TRUE(std::filesystem::exists(shots_.File("tritest.png")));
    }
    EXPECT_TRUE(std::filesystem::exists(shots_.File("tunnel.png")));
  }
}

// The colours a screenshot shows for a PCX file's palette: 8 bits, cut to the DAC's 6, widened.
std::vector<std::array<std::uint8_t, 3>> ShownPalette(const std::string& pcx) {
  const std::vector<std::uint8_t> bytes = ReadBytes(pcx);
  std::vector<std::array<std::uint8_t, 3>> palette(256);
  const std::size_t start = bytes.size() - 768;
  for (std::size_t i = 0; i < 768; ++i) {
    palette[i / 3][i % 3] = Widened(bytes[start + i] >> 2);
  }
  return palette;
}

TEST_F(Showreel, LensIsAnsweredAfterAPauseAndGetsItsSecondsFromTheGlow) {
  const auto reel = Play({"lens"}, 2);
  ASSERT_TRUE(reel->ReadUntil("lens: press Enter to start the glow")) << reel->output;
  const auto asked = Clock::now();
  // Nobody types: the showreel answers.
  ASSERT_TRUE(reel->ReadUntil("lens: press any key to end", 15)) << reel->output;
  const auto answered = Clock::now();
  EXPECT_EQ(reel->Finish(15), 0) << reel->output;
  const auto ended = Clock::now();
  EXPECT_GE(answered - asked, std::chrono::milliseconds(1500));  // the picture is seen first
  EXPECT_GE(ended - answered, std::chrono::milliseconds(1900));  // then the glow, 2 seconds
  EXPECT_NE(reel->output.find(Summary("Showreel done, 1 of 1")), std::string::npos) << reel->output;
  // The run ended in the glow, whose colours are the lens spot's.
  const IndexedImage shot = ReadIndexedPng(shots_.File("lens.png"));
  EXPECT_EQ(shot.palette, ShownPalette(AssetDir() + "/lens1_.pcx"));
}

TEST_F(Showreel, TritestIsShownAndEndsWhenItsSecondsAreUp) {
  const auto reel = Play({"tritest"}, 1);
  ASSERT_TRUE(reel->ReadUntil(kEnterGraphics)) << reel->output;
  EXPECT_EQ(reel->Finish(15), 0) << reel->output;
  // Its picture was drawn (in whatever way the terminal shows it best): a frame was sent.
  EXPECT_NE(reel->output.find("\x1b[?2026h"), std::string::npos);
  EXPECT_NE(reel->output.find(Summary("Showreel done, 1 of 1")), std::string::npos) << reel->output;
  EXPECT_TRUE(std::filesystem::exists(shots_.File("tritest.png")));
}

TEST_F(Showreel, PlaysEachProgramAsLongAsTheReadmeSays) {
  // Six seconds each where someone watches (a window, a terminal); headless nobody does, and the
  // screenshots come after two.
  std::ifstream file(kSource / "README.md");
  std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::replace(readme.begin(), readme.end(), '\n', ' ');  // its sentences, however wrapped
  EXPECT_NE(readme.find("`lens` and `tritest`, six seconds each."), std::string::npos);
  EXPECT_NE(readme.find("with neither it runs headless, two seconds a program"), std::string::npos);

  // In a terminal, tunnel ends when its seconds are up.
  const auto reel = Play({"tunnel"}, 0);
  ASSERT_TRUE(reel->ReadUntil("Showreel: 6 seconds per program;")) << reel->output;
  ASSERT_TRUE(reel->ReadUntil(kEnterGraphics)) << reel->output;
  const auto shown = Clock::now();
  EXPECT_EQ(reel->Finish(20), 0) << reel->output;
  const double watched = std::chrono::duration<double>(Clock::now() - shown).count();
  EXPECT_GE(watched, 5.9);
  EXPECT_LT(watched, 9);

  // Headless: standard output is no terminal, and there is no display.
  const auto started = Clock::now();
  const RunResult r =
      RunProgram("/usr/bin/env",
                 {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SECONDS_EACH",
                  "BUILD=" + Build(), "SCREENSHOTS=" + shots_.Path().string(), Script(), "tunnel"},
                 shots_.Path().string());
  const double headless = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("Showreel headless (no display or terminal): 2 seconds per program", 0), 0u)
      << r.out;
  EXPECT_GE(headless, 1.9);
  EXPECT_LT(headless, 5);
  EXPECT_TRUE(std::filesystem::exists(shots_.File("tunnel.png")));
}

TEST_F(Showreel, HeadlessItGoesAtThePaceAPersonWatchingGets) {
  // No display and no terminal: the programs run headless, at 70 frames a second all the same,
  // so the screenshots show what a person would have seen. rotolight says the rate it went at.
  const std::string build = std::filesystem::path(BinPath("lens")).parent_path().parent_path();
  const RunResult r = RunProgram("/usr/bin/env",
                                 {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "BUILD=" + build,
                                  "SCREENSHOTS=" + shots_.Path().string(), "SECONDS_EACH=2",
                                  (kSource / "tools" / "showreel.sh").string(), "rotolight"},
                                 shots_.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::size_t at = r.out.find("rammer per sekund:");
  ASSERT_NE(at, std::string::npos) << r.out;
  const int rate = std::stoi(r.out.substr(at + 18));
  EXPECT_GE(rate, 60) << r.out;
  EXPECT_LE(rate, 73) << r.out;
}

}  // namespace
