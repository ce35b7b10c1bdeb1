// tools/showreel.sh (make run) in a pseudo-terminal, as a person watching it: q, Escape and
// Ctrl-C end the whole showreel and any other key skips to the next program; lens's wait for
// Enter is answered after a pause, its seconds counted from the glow; tritest shows and ends by
// itself; one closing line names the folder of screenshots.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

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
  std::unique_ptr<PtyProgram> Play(const std::vector<std::string>& programs, int secondsEach) {
    const std::string build = std::filesystem::path(BinPath("lens")).parent_path().parent_path();
    PtyOptions options;
    options.workDir = shots_.Path().string();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnvironment = {"BUILD=" + build, "SCREENSHOTS=" + shots_.Path().string(),
                              "SECONDS_EACH=" + std::to_string(secondsEach)};
    return std::make_unique<PtyProgram>((kSource / "tools" / "showreel.sh").string(), programs,
                                        options);
  }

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
