// The terminal backend under a pseudo-terminal: the output, parsed back the way a terminal
// reads it, shows the expected colours of keyloop's picture; only changed cells are rewritten,
// each frame in synchronized-output brackets; a resize is followed; the text the program prints
// survives; and the terminal settings (stty -g) come back after every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrameStart = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";

// A colour as the output set it: 24-bit 0xRRGGBB, or 0x1000000 + a 256-colour index.
using Colour = std::uint32_t;
constexpr Colour kIndexed = 0x1000000;

struct Cell {
  Colour top, bottom;
  bool operator==(const Cell&) const = default;
};

// Reads the escape sequences the backend writes, as a terminal would.
struct Screen {
  std::map<std::pair<int, int>, Cell> cells;  // (row, column) from 1
  std::vector<int> cellsPerFrame;
  std::string strayText;  // anything printed on the alternate screen that is not a half block
  std::string textAfter;  // what the normal screen got after graphics ended
  bool alternate = false;
  bool cursorHidden = false;

  void Parse(const std::string& out) {
    int row = 1, column = 1;
    Colour fg = 0, bg = 0;
    for (std::size_t i = 0; i < out.size();) {
      if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        const std::string params = out.substr(i + 2, end - i - 2);
        const char final = end < out.size() ? out[end] : '\0';
        i = end + 1;
        if (final == 'H') {
          std::sscanf(params.c_str(), "%d;%d", &row, &column);
        } else if (final == 'J') {
          cells.clear();
        } else if (final == 'm') {
          Sgr(params, fg, bg);
        } else if (params == "?2026" && final == 'h') {
          cellsPerFrame.push_back(0);
        } else if (params == "?1049") {
          alternate = final == 'h';
        } else if (params == "?25") {
          cursorHidden = final == 'l';
        }
        continue;
      }
      if (out.compare(i, 3, "\xe2\x96\x80") == 0) {
        cells[{row, column++}] = Cell{fg, bg};
        if (!cellsPerFrame.empty()) ++cellsPerFrame.back();
        i += 3;
        continue;
      }
      (alternate ? strayText : textAfter) += out[i++];
    }
  }

  static void Sgr(const std::string& params, Colour& fg, Colour& bg) {
    std::vector<unsigned> p;
    for (std::size_t at = 0; at <= params.size();) {
      const std::size_t next = std::min(params.find(';', at), params.size());
      p.push_back(static_cast<unsigned>(std::atoi(params.substr(at, next - at).c_str())));
      at = next + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] == 0) fg = bg = 0;
      if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
        Colour& target = p[k] == 38 ? fg : bg;
        if (p[k + 1] == 2 && k + 4 < p.size()) {
          target = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
          k += 4;
        } else if (p[k + 1] == 5 && k + 2 < p.size()) {
          target = kIndexed + p[k + 2];
          k += 2;
        }
      }
    }
  }
};

// `stty -g` of the terminal behind fd.
std::string SttySettings(int fd) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// A program on its own pseudo-terminal, as the controlling terminal of its own session.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& args, const std::string& dir, const char* colourTerm,
             int columns = 80, int rows = 24, bool runError = false) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    settingsBefore = SttySettings(slave_);
    const std::string path = BinPath("keyloop");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that was killed
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
      ::close(master_);
      ::close(slave_);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::unsetenv("DISPLAY");  // --video=auto must choose this terminal
      ::unsetenv("WAYLAND_DISPLAY");
      if (runError) ::setenv("KEYLOOP_RUN_ERROR", "1", 1);
      if (colourTerm != nullptr)
        ::setenv("COLORTERM", colourTerm, 1);
      else
        ::unsetenv("COLORTERM");
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) WaitForExit(pid_, 0);
    ::close(master_);
    ::close(slave_);
  }

  // Reads the program's output until `done` holds for it (or the time runs out).
  bool ReadUntil(const std::function<bool(const std::string&)>& done, double seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done(output)) {
      if (Clock::now() > deadline) return false;
      ReadSome(20);
    }
    return true;
  }
  bool ReadFrames(std::size_t count) {
    return ReadUntil([&](const std::string& out) { return Count(out, kFrameEnd) >= count; });
  }

  // Waits for the program to end and takes the rest of its output.
  int Finish() {
    int code = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      ReadSome(10);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        break;
      }
    }
    while (ReadSome(50)) {
    }
    settingsAfter = SttySettings(slave_);
    return code;
  }

  void Type(const char* text) { ASSERT_GT(::write(master_, text, std::strlen(text)), 0); }
  void Signal(int signal) { ::kill(pid_, signal); }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  std::string SettingsNow() const { return SttySettings(slave_); }

  static std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  std::string output;
  std::string settingsBefore, settingsAfter;

 private:
  bool ReadSome(int milliseconds) {
    pollfd wait{master_, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
};

// The cell colours a terminal of the given size should show for a screenshot: the picture
// fitted in 4:3, each half cell the rounded average of the screen pixels it covers.
Colour Average(const IndexedImage& shot, int x0, int x1, int y0, int y1) {
  unsigned sum[3] = {0, 0, 0}, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n)
      for (int k = 0; k < 3; ++k) sum[k] += shot.palette[shot.At(x, y)][k];
  Colour c = 0;
  for (int k = 0; k < 3; ++k) c = c << 8 | (sum[k] + n / 2) / n;
  return c;
}

void ExpectPicture(const Screen& screen, const IndexedImage& shot, int columns, int rows) {
  const int width = std::min(columns, rows * 8 / 3), height = width * 3 / 8;
  const int left = (columns - width) / 2, top = (rows - height) / 2;
  int checked = 0;
  for (int cy = 0; cy < height; ++cy) {
    const auto rowStart = [&](int py) { return py * 200 / (2 * height); };
    if (rowStart(2 * cy) < 10) continue;  // keyloop's marker strip moves on after the screenshot
    for (int cx = 0; cx < width; ++cx) {
      const int x0 = cx * 320 / width, x1 = (cx + 1) * 320 / width;
      const Cell expected{Average(shot, x0, x1, rowStart(2 * cy), rowStart(2 * cy + 1)),
                          Average(shot, x0, x1, rowStart(2 * cy + 1), rowStart(2 * cy + 2))};
      const auto found = screen.cells.find({top + cy + 1, left + cx + 1});
      ASSERT_NE(found, screen.cells.end()) << "cell " << cx << "," << cy;
      ASSERT_EQ(found->second, expected) << "cell " << cx << "," << cy;
      ++checked;
    }
  }
  EXPECT_GT(checked, width * (height - 3));
}

TEST(TerminalBackend, DrawsThePictureAndRestoresTheTerminalAfterAKey) {
  TempDir dir;
  std::vector<std::string> args{"--video=terminal", "--colors=truecolor", "--screenshot=shot.png"};
  if (VGA_HAVE_GIFLIB) args.push_back("--record=run.gif");  // recording works with this backend too
  PtyProgram run(args, dir.Path().string(), nullptr);
  ASSERT_TRUE(run.ReadFrames(2)) << run.output;
  const std::string settingsDuring = run.SettingsNow();
  const auto started = Clock::now();
  ASSERT_TRUE(run.ReadFrames(12));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  run.Type("q");
  ASSERT_EQ(run.Finish(), 0) << run.output;

  EXPECT_NE(settingsDuring, run.settingsBefore) << "input was never made raw";
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);

  Screen screen;
  screen.Parse(run.output);
  ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), 80, 24);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursorHidden);
  // Every frame is closed before the next one opens (leaving also closes one, to be safe).
  for (std::size_t at = run.output.find(kFrameStart); at != std::string::npos;) {
    const std::size_t end = run.output.find(kFrameEnd, at);
    const std::size_t next = run.output.find(kFrameStart, at + 1);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(end, next);
    at = next;
  }
  // The first frame draws all 64x24 cells; later ones only the marker strip's two rows.
  ASSERT_GE(screen.cellsPerFrame.size(), 3u);
  EXPECT_EQ(screen.cellsPerFrame[0], 64 * 24);
  for (std::size_t f = 1; f < screen.cellsPerFrame.size(); ++f)
    EXPECT_LE(screen.cellsPerFrame[f], 2 * 64) << "frame " << f;
  // About 30 updates a second at most: ten frame intervals take at least 0.3 s.
  EXPECT_GE(seconds, 10 * 0.030);
  EXPECT_EQ(screen.strayText, "");
  EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  EXPECT_NE(screen.textAfter.find(" frames"), std::string::npos);
  if (VGA_HAVE_GIFLIB) {
    EXPECT_GT(ReadBytes(dir.File("run.gif")).size(), 6u);
  }
}

TEST(TerminalBackend, ColourDepthFromTheOptionOrColorterm) {
  struct Case {
    const char* option;  // nullptr: none
    const char* colourTerm;
    bool trueColour;
  };
  constexpr Case kCases[] = {
      {nullptr, nullptr, false},
      {nullptr, "truecolor", true},
      {nullptr, "24bit", true},
      {"--colors=256", "truecolor", false},
      {"--colors=truecolor", nullptr, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " +
                 (c.colourTerm ? c.colourTerm : "-"));
    TempDir dir;
    std::vector<std::string> args{"--video=terminal", "--frames=3", "--screenshot=shot.png"};
    if (c.option != nullptr) args.push_back(c.option);
    PtyProgram run(args, dir.Path().string(), c.colourTerm);
    ASSERT_EQ(run.Finish(), 0) << run.output;
    Screen screen;
    screen.Parse(run.output);
    const IndexedImage shot = ReadIndexedPng(dir.File("shot.png"));
    if (c.trueColour) {
      ExpectPicture(screen, shot, 80, 24);
      continue;
    }
    // keyloop's first eight blocks use only full and zero components: exact cube colours.
    for (int block = 0; block < 8; ++block) {
      const int sx = block % 4 * 80 + 40, sy = block / 4 * 50 + 30;
      const auto rgb = shot.palette[shot.At(sx, sy)];
      const Colour expected =
          kIndexed + 16 + 36 * (rgb[0] / 255 * 5) + 6 * (rgb[1] / 255 * 5) + rgb[2] / 255 * 5;
      const int cx = sx * 64 / 320, cy = sy * 48 / 200 / 2;
      const Cell cell = screen.cells.at({cy + 1, 8 + cx + 1});
      EXPECT_EQ(cell.top, expected) << "block " << block;
      EXPECT_EQ(cell.bottom, expected) << "block " << block;
    }
  }
}

TEST(TerminalBackend, AnErrorExitRestoresTheTerminalAndKeepsItsMessage) {
  TempDir dir;
  PtyProgram run({"--video=terminal"}, dir.Path().string(), nullptr, 80, 24, true);
  EXPECT_EQ(run.Finish(), 101);
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  Screen screen;
  screen.Parse(run.output);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursorHidden);
  EXPECT_EQ(screen.strayText, "");
  EXPECT_NE(screen.textAfter.find("Runtime error 101: keyloop was asked to fail"),
            std::string::npos)
      << screen.textAfter;
}

TEST(TerminalBackend, ControlKeysAreKeysToo) {
  // Ctrl-C through the terminal's signal, Ctrl-Z (which must not stop the program with the
  // terminal raw), and a key that sends an escape sequence.
  for (const char* typed : {"\x03", "\x1a", "\x1b[A"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
    TempDir dir;
    PtyProgram run({"--video=terminal"}, dir.Path().string(), nullptr);
    ASSERT_TRUE(run.ReadFrames(1));
    run.Type(typed);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  }
}

TEST(TerminalBackend, AutoChoosesTheTerminalWhenThereIsNoDisplay) {
  TempDir dir;
  PtyProgram run({"--frames=2"}, dir.Path().string(), nullptr);
  ASSERT_EQ(run.Finish(), 0) << run.output;
  EXPECT_NE(run.output.find("keyloop: 2 frames, video terminal"), std::string::npos);
}

TEST(TerminalBackend, FollowsAResize) {
  TempDir dir;
  PtyProgram run({"--video=terminal", "--colors=truecolor", "--screenshot=shot.png"},
                 dir.Path().string(), nullptr);
  ASSERT_TRUE(run.ReadFrames(2));
  run.Resize(100, 30);
  const std::size_t seen = run.output.size();
  // A full redraw at the new size: 80x30 cells.
  ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
    Screen s;
    s.Parse(out.substr(seen));
    return std::any_of(s.cellsPerFrame.begin(), s.cellsPerFrame.end(),
                       [](int n) { return n == 80 * 30; });
  }));
  run.Type(" ");
  ASSERT_EQ(run.Finish(), 0);
  Screen screen;
  screen.Parse(run.output.substr(seen));
  ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), 100, 30);
}

TEST(TerminalBackend, RestoresTheTerminalOnEverySignal) {
  struct Case {
    int signal;
    int exitCode;
  };
  // Ctrl-C, SIGTERM and a hang-up end the program like a key; a crash signal is passed on after
  // the terminal was put back.
  constexpr Case kCases[] = {
      {SIGINT, 0},  {SIGTERM, 0}, {SIGHUP, 0}, {SIGABRT, 128 + SIGABRT}, {SIGQUIT, 128 + SIGQUIT},
      {SIGSEGV, -2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempDir dir;
    PtyProgram run({"--video=terminal"}, dir.Path().string(), "truecolor");
    ASSERT_TRUE(run.ReadFrames(2));
    run.Signal(c.signal);
    const int code = run.Finish();
    if (c.exitCode == -2) {
      // A sanitizer may report the fault and exit instead of dying by it; either way it failed.
      EXPECT_NE(code, 0);
      EXPECT_NE(code, -1);
    } else {
      EXPECT_EQ(code, c.exitCode);
    }
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
    Screen screen;
    screen.Parse(run.output);
    EXPECT_FALSE(screen.alternate);
    EXPECT_FALSE(screen.cursorHidden);
    EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  }
}

}  // namespace
