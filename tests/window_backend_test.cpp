// The window backend for real, on a virtual X server (Xvfb) started for this suite: what the
// window shows, captured from the X server, against the --screenshot of the same frame scaled as
// the backend scales it; keys sent through the X server's test extension; the frame loop's speed.
// Skipped, with the reason, when the build has no window backend or the X tools are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/asset_files.h"
#include "tests/support/digest_lines.h"
#include "tests/support/png_reader.h"
#include "tests/support/program_waits.h"
#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"
#include "tests/window_close_request.h"

namespace {

using namespace testing_support;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kStripHeight = 10;  // keyloop's animated rows, left out of comparisons

struct Capture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// An xwd dump of a TrueColor window with 32 bits per pixel (what Xvfb's depth 24 gives).
Capture ReadXwd(const std::string& path) {
  const std::vector<std::uint8_t> b = ReadBytes(path);
  if (b.size() < 100) throw std::runtime_error("short xwd file");
  const auto field = [&](int i) { return BigEndian32(b, static_cast<std::size_t>(i) * 4); };
  const std::uint32_t headerSize = field(0), byteOrder = field(7), bitsPerPixel = field(11),
                      bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                      blueMask = field(16), colours = field(19);
  if (bitsPerPixel != 32) throw std::runtime_error("xwd: expected 32 bits per pixel");
  Capture c;
  c.width = static_cast<int>(field(4));
  c.height = static_cast<int>(field(5));
  const std::size_t data = headerSize + colours * 12;
  if (b.size() < data + static_cast<std::size_t>(bytesPerLine) * c.height)
    throw std::runtime_error("xwd: truncated");
  const auto channel = [](std::uint32_t v, std::uint32_t mask) {
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return static_cast<std::uint8_t>((v & mask) >> shift);
  };
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const std::size_t at = data + static_cast<std::size_t>(y) * bytesPerLine + x * 4u;
      const std::uint32_t v = byteOrder == 0 ? std::uint32_t{b[at + 3]} << 24 |
                                                   std::uint32_t{b[at + 2]} << 16 |
                                                   std::uint32_t{b[at + 1]} << 8 | b[at]
                                             : BigEndian32(b, at);
      c.pixels.push_back({channel(v, redMask), channel(v, greenMask), channel(v, blueMask)});
    }
  }
  return c;
}

Rgb Colour(const IndexedImage& image, int x, int y) {
  return image.palette[image.At(x, y)];
}

class WindowBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { skipReason_ = StartVirtualDisplay(VGA_HAVE_SDL2); }
  static void TearDownTestSuite() { StopVirtualDisplay(); }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  }

  void TearDown() override {
    if (pid_ > 0) WaitForExit(pid_, 0);  // kills a program a failed test left running
  }

  // Starts a program in a window and returns the window's id once it is shown.
  std::string Launch(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), "--video=window");
    pid_ = SpawnProgram(program, args, dir_.Path().string(), "out.txt", "err.txt");
    const std::string id = WaitForWindow(pid_);
    if (id.empty()) ADD_FAILURE() << "no window appeared: " << Text("err.txt");
    return id;
  }

  // Captures the window once the program's first frame is in it. A window is mapped before its
  // first frame is presented, and on a busy machine that frame can come a second or more later;
  // every picture these tests show has colour somewhere below the marker strip, and a present
  // replaces the whole window at once.
  Capture Grab(const std::string& window) {
    const std::string file = dir_.File("window.xwd");
    Capture c;
    for (int attempt = 0; attempt < 150; ++attempt) {
      const RunResult r = RunProgram("/usr/bin/xwd", {"-silent", "-id", window, "-out", file}, "");
      EXPECT_EQ(r.exitCode, 0) << r.err;
      if (r.exitCode != 0) break;
      c = ReadXwd(file);
      const auto firstRow = c.pixels.begin() + static_cast<std::ptrdiff_t>(c.width) *
                                                   (kStripHeight + 1) * c.height / 200;
      if (std::any_of(firstRow, c.pixels.end(), [](const Rgb& p) { return p != Rgb{}; })) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return c;
  }

  int End() {
    const int code = WaitForExit(pid_, 20);
    pid_ = -1;
    return code;
  }

  std::string Text(const std::string& name) const {
    std::ifstream in(dir_.File(name));
    return {std::istreambuf_iterator<char>(in), {}};
  }

  static inline std::string skipReason_;
  TempDir dir_;
  int pid_ = -1;
};

TEST_F(WindowBackend, ShowsTheScreenshotScaledAsTheBackendScalesIt) {
  struct Case {
    const char* scale;
    const char* aspect;
    int width, height;
    bool exact;  // whole multiples: plain nearest; otherwise rows may blend with a neighbour
  };
  constexpr Case kCases[] = {
      {"5", "4:3", 1600, 1200, true},
      {"2", "square", 640, 400, true},
      {"2", "4:3", 640, 480, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.scale) + "x " + c.aspect);
    const std::string window =
        Launch("keyloop", {"--scale=" + std::string(c.scale), "--aspect=" + std::string(c.aspect),
                           "--screenshot=shot.png"});
    const Capture shown = Grab(window);
    Xdotool({"key", "space"});
    ASSERT_EQ(End(), 0) << Text("err.txt");
    const IndexedImage shot = ReadIndexedPng(dir_.File("shot.png"));
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);

    long compared = 0, nearest = 0;
    for (int y = 0; y < c.height; ++y) {
      const int row = y * 200 / c.height;
      if (row < kStripHeight + 1) continue;
      // Rows of the filtered enlargement sit between the two source rows nearest to them.
      const int above = std::clamp(static_cast<int>((y + 0.5) * 200 / c.height - 0.5), 0, 199);
      const int below = std::min(above + 1, 199);
      for (int x = 0; x < c.width; ++x) {
        const int column = x * 320 / c.width;  // horizontal scale is whole in every case
        const Rgb got = shown.At(x, y);
        ++compared;
        if (got == Colour(shot, column, row)) {
          ++nearest;
          continue;
        }
        ASSERT_FALSE(c.exact) << "pixel " << x << "," << y;
        const Rgb a = Colour(shot, column, above), b = Colour(shot, column, below);
        for (int k = 0; k < 3; ++k) {
          ASSERT_GE(got[k], std::min(a[k], b[k])) << "pixel " << x << "," << y;
          ASSERT_LE(got[k], std::max(a[k], b[k])) << "pixel " << x << "," << y;
        }
      }
    }
    // Sharp: nearly every pixel shows one source pixel unmixed.
    EXPECT_GT(nearest, compared * 3 / 4);
  }
}

TEST_F(WindowBackend, SizeFitsTheDesktopUnlessGiven) {
  struct Case {
    std::vector<std::string> args;
    int width, height;
  };
  // The virtual screen is 1600x1200: the largest whole 4:3 multiple that leaves room for a title
  // bar is 4 (1280x960). (Fullscreen is left to a window manager, which the virtual screen has
  // none of.)
  const Case kCases[] = {
      {{}, 1280, 960},
      {{"--aspect=square"}, 1600, 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Capture shown = Grab(Launch("keyloop", c.args));
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    Xdotool({"key", "space"});
    EXPECT_EQ(End(), 0) << Text("err.txt");
  }
}

TEST_F(WindowBackend, TritestShowsItsTriangleAndEnterAnswersItsLineRead) {
  const std::string window = Launch("tritest", {"--scale=5", "--screenshot=tri.png"});
  const Capture shown = Grab(window);
  Xdotool({"key", "Return"});
  ASSERT_EQ(End(), 0) << Text("err.txt");
  const IndexedImage shot = ReadIndexedPng(dir_.File("tri.png"));
  ASSERT_EQ(shown.width, 1600);
  ASSERT_EQ(shown.height, 1200);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x)
      ASSERT_EQ(shown.At(x, y), Colour(shot, x / 5, y / 6)) << x << "," << y;
}

TEST_F(WindowBackend, OnlyAKeyForTheProgramEndsIt) {
  const std::string window =
      Launch("keyloop", {"--scale=2", "--screenshot=shot.png", "--capture-dir=."});
  // Fullscreen toggles, the screenshot key, pausing and going on are the backend's own, as are
  // lone modifiers.
  for (const char* key : {"alt+Return", "F11", "F11", "alt+Return", "F12", "shift", "Pause",
                          "Pause", "ctrl+s", "ctrl+s"}) {
    SCOPED_TRACE(key);
    Xdotool({"key", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(StillRunning(pid_));
  }
  // The mouse is no key: a click, the wheel and a drag go to the mouse driver.
  Xdotool({"mousemove", "--window", window, "100", "100"});
  for (const std::vector<std::string>& action :
       {std::vector<std::string>{"click", "1"},
        {"click", "4"},
        {"click", "5"},
        {"mousedown", "1", "mousemove_relative", "30", "20", "mouseup", "1"}}) {
    SCOPED_TRACE(action.front());
    Xdotool(action);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(StillRunning(pid_));
  }
  Xdotool({"key", "x"});
  ASSERT_EQ(End(), 0) << Text("err.txt");
  EXPECT_NE(Text("out.txt").find("keyloop: "), std::string::npos);

  // F12's numbered screenshot shows the picture the program ended on, but for the marker strip.
  const IndexedImage f12 = ReadIndexedPng(dir_.File("keyloop-0001.png"));
  const IndexedImage last = ReadIndexedPng(dir_.File("shot.png"));
  for (int y = kStripHeight; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(f12.At(x, y), last.At(x, y)) << x << "," << y;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("keyloop-0002.png")));
}

TEST_F(WindowBackend, KeysThatTypeNoCharacterEndItToo) {
  // The arrows and the page keys come with their scan codes only: a program that waits for any
  // key ends on them as on a letter.
  for (const char* key : {"Right", "Prior", "Next"}) {
    SCOPED_TRACE(key);
    const std::string window = Launch("keyloop", {"--scale=1"});
    ASSERT_FALSE(window.empty());
    Xdotool({"key", "--window", window, key});
    ASSERT_EQ(End(), 0) << Text("err.txt");
    EXPECT_NE(Text("out.txt").find("keyloop: "), std::string::npos);
  }
}

TEST_F(WindowBackend, ClosingTheWindowEndsTheProgram) {
  const std::string window = Launch("keyloop", {"--scale=1"});
  ASSERT_TRUE(SendCloseRequest(std::stoul(window)));
  EXPECT_EQ(End(), 0) << Text("err.txt");
}

TEST_F(WindowBackend, TheFrameLoopNeverWaitsForTheDisplay) {
  // Presenting is limited to the refresh rate (60 Hz or so): a loop that waited for it would
  // need at least 50 s for these 3000 frames; one that does not needs well under a second on
  // an idle machine. The bound leaves a wide margin for a busy one, so only the count of frames
  // against the elapsed time is measured, never a rate within a fixed second.
  // No --video: with a display there, auto opens the window.
  const auto started = std::chrono::steady_clock::now();
  // --max-fps=0 lifts the pace a window otherwise keeps.
  pid_ = SpawnProgram("keyloop", {"--scale=1", "--frames=3000", "--max-fps=0"},
                      dir_.Path().string(), "out.txt", "err.txt");
  ASSERT_EQ(WaitForExit(pid_, 40), 0) << Text("err.txt");
  pid_ = -1;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  unsigned long frames = 0;
  char video[16] = {};
  ASSERT_EQ(std::sscanf(Text("out.txt").c_str(), "keyloop: %lu frames, video %15s", &frames, video),
            2);
  EXPECT_STREQ(video, "window");
  EXPECT_EQ(frames, 3000u);
  EXPECT_LT(elapsed, 25.0);
}

// The window's title: the program's prompt, then a notice for a while after F12.
std::string Title(const std::string& window) {
  const RunResult r = RunProgram("/usr/bin/xdotool", {"getwindowname", window}, "");
  return r.out.substr(0, r.out.find('\n'));
}

bool TitleBecomes(const std::string& window, const std::string& title) {
  for (int i = 0; i < 100; ++i) {
    if (Title(window) == title) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Waits until the frame digest holds `count` frames; its frames then.
std::vector<DigestLine> WaitForFrames(const std::string& path, std::size_t count,
                                      double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<DigestLine> lines = ReadDigestLines(path);
  while (lines.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = ReadDigestLines(path);
  }
  return lines;
}

TEST_F(WindowBackend, AWindowGoesAtTheVgasPaceUnlessLifted) {
  // 105 frames at 70 a second: 104 intervals of 1/70 s, the first frame not held back. Without
  // the pace they take a few milliseconds (TheFrameLoopNeverWaitsForTheDisplay).
  const auto started = std::chrono::steady_clock::now();
  pid_ = SpawnProgram("keyloop", {"--video=window", "--scale=1", "--frames=105"},
                      dir_.Path().string(), "out.txt", "err.txt");
  ASSERT_EQ(WaitForExit(pid_, 40), 0) << Text("err.txt");
  pid_ = -1;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(elapsed, 104 / 70.0 * 0.97);
  EXPECT_NE(Text("out.txt").find("keyloop: 105 frames, video window"), std::string::npos);

  // rotolight reports the rate it went at: the pace, within what its count of 18.2 ticks a
  // second can tell over three seconds.
  pid_ = SpawnProgram("rotolight", {"--video=window", "--scale=1", "--seconds=3"},
                      dir_.Path().string(), "out.txt", "err.txt");
  ASSERT_EQ(WaitForExit(pid_, 40), 0) << Text("err.txt");
  pid_ = -1;
  int rate = 0;
  ASSERT_EQ(std::sscanf(Text("out.txt").c_str(), "rammer per sekund:%d", &rate), 1)
      << Text("out.txt");
  EXPECT_GE(rate, 64);
  EXPECT_LE(rate, 72);
}

TEST_F(WindowBackend, PauseHoldsThePictureAndTheClockAndF8DrawsOneFrameAtATime) {
  // The real clock: a second's pause would move the tick counter by 18.
  const std::string window = Launch("keyloop", {"--scale=1", "--frame-digest=d.txt"});
  const std::string digest = dir_.File("d.txt");
  ASSERT_GE(WaitForFrames(digest, 20).size(), 20u);
  Xdotool({"key", "Pause"});
  ASSERT_TRUE(TitleBecomes(window,
                           "keyloop: paused; Pause or Ctrl-S goes on, F8 draws one more "
                           "frame"))
      << Title(window);
  const std::size_t held = ReadDigestLines(digest).size();
  // The frame the pause came at reaches the window at its next refresh.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Capture before = Grab(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(ReadDigestLines(digest).size(), held) << "frames were drawn while paused";
  EXPECT_TRUE(Grab(window).pixels == before.pixels) << "the picture moved while paused";
  for (std::size_t step = 1; step <= 3; ++step) {
    Xdotool({"key", "F8"});
    EXPECT_EQ(WaitForFrames(digest, held + step).size(), held + step);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ReadDigestLines(digest).size(), held + step) << "one frame a step";
  }
  // A key for the program waits while paused, and is its key once the run goes on.
  Xdotool({"key", "x"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(StillRunning(pid_));
  EXPECT_EQ(ReadDigestLines(digest).size(), held + 3);
  Xdotool({"key", "ctrl+s"});
  ASSERT_EQ(End(), 0) << Text("err.txt");
  const std::vector<DigestLine> lines = ReadDigestLines(digest);
  ASSERT_EQ(lines.size(), held + 3);
  // The clock stood while paused: no two frames lie more than a few ticks apart (a frame of a
  // busy machine may take a tick or two), and three steps take three 70ths of a second.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].frame, i + 1);
    EXPECT_LE(lines[i].ticks - lines[i - 1].ticks, 3u) << "frame " << lines[i].frame;
  }
  EXPECT_LE(lines[held + 2].ticks - lines[held - 1].ticks, 1u);
  EXPECT_NE(Text("out.txt").find("keyloop: "), std::string::npos);
}

TEST_F(WindowBackend, ThePromptIsTheTitleAndEnterComesFromTheWindowOrTheTerminal) {
  // Typed in the window:
  std::string window = Launch("lens", {"--scale=2"});
  EXPECT_TRUE(TitleBecomes(window, "lens: press Enter to start the glow")) << Title(window);
  Xdotool({"key", "Return"});
  EXPECT_TRUE(TitleBecomes(window, "lens: press any key to end")) << Title(window);
  Xdotool({"key", "x"});
  EXPECT_EQ(End(), 0) << Text("err.txt");

  // Typed in the terminal it was started from:
  PtyOptions options;
  options.workDir = dir_.Path().string();
  options.setEnvironment = {std::string("DISPLAY=") + std::getenv("DISPLAY")};
  PtyProgram lens("lens", {"--video=window", "--scale=2"}, options);
  RunResult found;
  for (int i = 0; i < 100 && found.out.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found = RunProgram("/usr/bin/xdotool", {"search", "--name", "^lens: press Enter"}, "");
  }
  window = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(window.empty()) << lens.output;
  lens.Type("\n");
  EXPECT_TRUE(TitleBecomes(window, "lens: press any key to end")) << Title(window);
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"key", "x"});
  EXPECT_EQ(lens.Finish(), 0) << lens.output;
}

TEST_F(WindowBackend, F12SavesInTheCaptureFolderAndSaysWhere) {
  // By default the folder is vga-suite in the pictures folder user-dirs.dirs names, made when the
  // first capture is saved; without that file, ~/Pictures.
  struct Case {
    const char* userDirs;  // user-dirs.dirs, or null for none
    std::string folder;    // under the home folder
  };
  const Case kCases[] = {
      {nullptr, "/Pictures/vga-suite"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/Bilder/vga-suite"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    const std::string home = TestHome();
    std::filesystem::remove_all(home + "/.config");
    std::filesystem::remove_all(home + "/Pictures");
    std::filesystem::remove_all(home + "/Bilder");
    if (c.userDirs != nullptr) {
      std::filesystem::create_directories(home + "/.config");
      std::ofstream(home + "/.config/user-dirs.dirs") << c.userDirs;
    }
    const std::string folder = home + c.folder;
    // A capture of another program, and one of this program's beyond a gap, are not written
    // over: the next number comes after the highest.
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/keyloop-0002.gif") << "an earlier recording";
    std::ofstream(folder + "/tunnel-0007.png") << "another program's";
    const std::string window = Launch("keyloop", {"--scale=2"});
    for (const char* name : {"keyloop-0003.png", "keyloop-0004.png"}) {
      Xdotool({"key", "F12"});
      EXPECT_TRUE(TitleBecomes(window, std::string("keyloop: screenshot written to ") + name))
          << Title(window);
      EXPECT_NE(("\n" + Text("err.txt"))
                    .find("\nkeyloop: screenshot written to " + folder + "/" + name + "\n"),
                std::string::npos)
          << Text("err.txt");
      EXPECT_NO_THROW(ReadIndexedPng(folder + "/" + name)) << name;
    }
    Xdotool({"key", "x"});
    ASSERT_EQ(End(), 0) << Text("err.txt");
    EXPECT_EQ(ReadBytes(folder + "/keyloop-0002.gif").size(), 20u);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("keyloop-0003.png")));  // not the current folder
  }
  std::filesystem::remove_all(TestHome() + "/.config");
}

TEST_F(WindowBackend, ACaptureFolderThatCannotBeMadeRefusesTheCaptureAndTheProgramGoesOn) {
  // A file where a folder of the path should be: no folder can be made there, for root too.
  std::ofstream(dir_.File("file.txt")) << "not a folder";
  const std::string window = Launch("keyloop", {"--scale=2", "--capture-dir=file.txt/shots"});
  const std::string refusal = "cannot save captures in file.txt/shots: Not a directory";
  for (const char* key : {"F12", "F9"}) {
    SCOPED_TRACE(key);
    Xdotool({"key", key});
    EXPECT_TRUE(TitleBecomes(window, "keyloop: " + refusal)) << Title(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(StillRunning(pid_));
  }
  Xdotool({"key", "x"});
  ASSERT_EQ(End(), 0) << Text("err.txt");
  const std::string err = Text("err.txt");
  EXPECT_EQ(err, "keyloop: message while in graphics\nkeyloop: " + refusal +
                     "\nkeyloop: " + refusal + "\n");
}

// The recordings F9 made: their frames and total length in hundredths, as ImageMagick reads them.
std::pair<int, int> GifFramesAndLength(const std::string& path) {
  const RunResult r = RunProgram("/usr/bin/identify", {"-format", "%T\n", path}, "");
  int frames = 0, length = 0;
  std::istringstream delays(r.out);
  for (int delay = 0; delays >> delay; ++frames) length += delay;
  return {frames, length};
}

TEST_F(WindowBackend, F9StartsAndStopsARecordingAndSaysWhereItWent) {
  // --capture-dir names a folder, made when the first capture is saved.
  const std::string window = Launch("keyloop", {"--scale=1", "--capture-dir=shots/new"});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("shots")));
  Xdotool({"key", "F9"});
  EXPECT_TRUE(TitleBecomes(window, "keyloop: recording to keyloop-0001.gif; F9 stops it"))
      << Title(window);
  const std::string folder = std::filesystem::canonical(dir_.Path() / "shots/new").string();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Xdotool({"key", "F9"});
  EXPECT_TRUE(TitleBecomes(window, "keyloop: recording written to keyloop-0001.gif"))
      << Title(window);
  // A second one, still running when the program ends, is written at the end.
  Xdotool({"key", "F9"});
  EXPECT_TRUE(TitleBecomes(window, "keyloop: recording to keyloop-0002.gif; F9 stops it"))
      << Title(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdotool({"key", "x"});
  ASSERT_EQ(End(), 0) << Text("err.txt");

  const std::string err = "\n" + Text("err.txt");
  for (const char* name : {"keyloop-0001.gif", "keyloop-0002.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    EXPECT_NE(err.find("\nkeyloop: recording to " + path + " at 50 frames a second; F9 stops it\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("\nkeyloop: recording written to " + path + " ("), std::string::npos) << err;
    const auto [frames, length] = GifFramesAndLength(path);
    EXPECT_GE(frames, 2);
    EXPECT_GE(length, 20);  // the time between the keys, at least
  }
  EXPECT_LT(err.find("keyloop-0001.gif ("), err.find("recording to " + folder + "/keyloop-0002"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/keyloop-0003.gif"));
}

TEST_F(WindowBackend, AScaleLargerThanTheDesktopIsRefusedWithTheLargestThatFits) {
  // 1600x1200: five times 320x240 fits exactly, six does not.
  for (const char* video : {"--video=window", "--video=auto"}) {
    SCOPED_TRACE(video);
    const RunResult r = RunProgram("keyloop", {video, "--scale=6"}, dir_.Path().string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("keyloop: --scale=6 is larger than the desktop (1600x1200): the largest "
                          "that fits is --scale=5\nUsage: keyloop [options]\n",
                          0),
              0u)
        << r.err;
  }
}

// --quit-code in every wait of a program (tests/support/program_waits.h): q, Escape and Ctrl-C
// typed in the window, Ctrl-C in the terminal it was started from (SIGINT) and closing the window
// end it at once with the quit code; answered otherwise, it ends as usual.
class WindowQuitCode : public WindowBackend, public testing::WithParamInterface<ProgramWait> {
 protected:
  static constexpr int kQuitCode = 7;

  // The program in its window, once it waits; the window's id.
  std::string Waiting() {
    const ProgramWait& wait = GetParam();
    for (const std::string& setting : wait.environment) {
      const auto eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    std::vector<std::string> args{"--scale=1", "--quit-code=" + std::to_string(kQuitCode)};
    args.insert(args.end(), wait.args.begin(), wait.args.end());
    const std::string window = Launch(wait.program, args);
    for (const std::string& setting : wait.environment)
      ::unsetenv(setting.substr(0, setting.find('=')).c_str());
    if (!window.empty() && wait.prompt != nullptr) {
      EXPECT_TRUE(TitleBecomes(window, wait.prompt)) << Title(window);
    }
    return window;
  }
};

TEST_P(WindowQuitCode, QEscapeCtrlCAndClosingTheWindowEndAtOnce) {
  const auto missing = CopyAssets(dir_, ProgramWaitAssets());
  if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
  enum class Way { Key, Close, Interrupt };
  struct Case {
    const char* name;
    Way way;
    const char* key;  // as xdotool names it
  };
  constexpr Case kCases[] = {{"q", Way::Key, "q"},
                             {"Escape", Way::Key, "Escape"},
                             {"Ctrl-C in the window", Way::Key, "ctrl+c"},
                             {"Ctrl-C in the terminal", Way::Interrupt, nullptr},
                             {"closing the window", Way::Close, nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string window = Waiting();
    ASSERT_FALSE(window.empty());
    if (c.way == Way::Key) Xdotool({"key", c.key});
    if (c.way == Way::Interrupt) ::kill(pid_, SIGINT);
    if (c.way == Way::Close) {
      ASSERT_TRUE(SendCloseRequest(std::stoul(window)));
    }
    EXPECT_EQ(End(), kQuitCode) << Text("err.txt");
  }
  SCOPED_TRACE("answered");
  const std::string window = Waiting();
  ASSERT_FALSE(window.empty());
  Xdotool({"key", GetParam().prompt != nullptr ? "Return" : "x"});
  if (GetParam().thenAKey != nullptr) {
    EXPECT_TRUE(TitleBecomes(window, GetParam().thenAKey)) << Title(window);
    Xdotool({"key", "x"});
  }
  EXPECT_EQ(End(), 0) << Text("err.txt");
}

INSTANTIATE_TEST_SUITE_P(EveryWait, WindowQuitCode, testing::ValuesIn(ProgramWaits()),
                         [](const testing::TestParamInfo<ProgramWait>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
