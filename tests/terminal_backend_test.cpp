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

// How the program meets its pseudo-terminal: as the leader of the terminal's session, or as a
// job that a shell started (its own process group in the foreground, the shell its parent), so
// that job control applies: the kernel carries out no stop for a session leader's group.
enum class Session { Leader, ShellJob };

// A program on its own pseudo-terminal, as the controlling terminal of its own session.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& args, const std::string& dir, const char* colourTerm,
             int columns = 80, int rows = 24, bool runError = false,
             Session session = Session::Leader) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    settingsBefore = SttySettings(slave_);
    const std::string path = BinPath("keyloop");
    if (session == Session::ShellJob && (::pipe(commands_) != 0 || ::pipe(reports_) != 0))
      throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that was killed
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      if (session == Session::ShellJob) {
        RunAsShell();  // returns in the job only
        for (const int fd : {commands_[0], commands_[1], reports_[0], reports_[1]}) ::close(fd);
      }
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
    if (session == Session::ShellJob && ::read(reports_[0], &job_, sizeof job_) != sizeof job_)
      throw std::runtime_error("no job started");
  }
  ~PtyProgram() {
    if (pid_ > 0) WaitForExit(pid_, 0);
    ::close(master_);
    ::close(slave_);
    for (const int fd : {commands_[0], commands_[1], reports_[0], reports_[1]})
      if (fd >= 0) ::close(fd);
  }

  // Job control, as a shell does it (Session::ShellJob only). The job's process id:
  pid_t Job() const { return job_; }
  // Waits until the shell reports the job stopped (the shell then holds the terminal), reading
  // the output meanwhile. False when it did not stop within the time.
  bool WaitForStop(double seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      ReadSome(10);
      pollfd wait{reports_[0], POLLIN, 0};
      char report = 0;
      if (::poll(&wait, 1, 0) > 0 && ::read(reports_[0], &report, 1) == 1 && report == 'S')
        return true;
    }
    return false;
  }
  // fg: the terminal to the job, then SIGCONT. kill -CONT: SIGCONT alone, the job stays in the
  // background.
  void Foreground() { ASSERT_EQ(::write(commands_[1], "f", 1), 1); }
  void ContinueInBackground() { ASSERT_EQ(::write(commands_[1], "c", 1), 1); }
  // Reads the output for a while; false when the shell reported a stop meanwhile.
  bool RunsWithoutStopping(double seconds) { return !WaitForStop(seconds); }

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

  // The shell (in the session leader): starts the program as a foreground job, reports its pid,
  // takes the terminal back when the job stops (reporting 'S') and gives it back on "f", and
  // ends with the job's exit code. Returns in the job's process, which then runs the program.
  void RunAsShell() {
    ::signal(SIGTTOU, SIG_IGN);  // a shell sets the foreground group from the background
    const pid_t job = ::fork();
    if (job == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::setpgid(0, 0);
      ::tcsetpgrp(slave_, ::getpgrp());
      ::signal(SIGTTOU, SIG_DFL);
      return;
    }
    ::setpgid(job, job);
    ::tcsetpgrp(slave_, job);
    if (::write(reports_[1], &job, sizeof job) != sizeof job) ::_exit(125);
    for (;;) {
      pollfd wait{commands_[0], POLLIN, 0};
      char command = 0;
      if (::poll(&wait, 1, 10) > 0 && ::read(commands_[0], &command, 1) == 1) {
        if (command == 'f') ::tcsetpgrp(slave_, job);
        ::kill(-job, SIGCONT);
      }
      int status = 0;
      if (::waitpid(job, &status, WNOHANG | WUNTRACED) != job) continue;
      if (WIFSTOPPED(status)) {
        ::tcsetpgrp(slave_, ::getpgrp());
        if (::write(reports_[1], "S", 1) != 1) ::_exit(125);
        continue;
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  int commands_[2] = {-1, -1};
  int reports_[2] = {-1, -1};
};

// The cell colours a terminal of the given size should show for a screenshot: the picture
// fitted in 4:3, each half cell the rounded average of the screen pixels it covers (one pixel,
// repeated, where the terminal has more cells than the picture has pixels).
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
  const int width = std::max(1, std::min(columns, rows * 8 / 3));
  const int height = std::max(1, std::min(rows, width * 3 / 8));
  const int left = (columns - width) / 2, top = (rows - height) / 2;
  const auto start = [](int i, int count, int source) { return i * source / count; };
  const auto end = [&](int i, int count, int source) {
    return std::max(start(i + 1, count, source), start(i, count, source) + 1);
  };
  int checked = 0;
  for (int cy = 0; cy < height; ++cy) {
    const int y0 = start(2 * cy, 2 * height, 200), y1 = end(2 * cy, 2 * height, 200);
    const int y2 = end(2 * cy + 1, 2 * height, 200);
    if (y0 < 10) continue;  // keyloop's marker strip moves on after the screenshot
    for (int cx = 0; cx < width; ++cx) {
      const int x0 = start(cx, width, 320), x1 = end(cx, width, 320);
      const Cell expected{Average(shot, x0, x1, y0, y1),
                          Average(shot, x0, x1, start(2 * cy + 1, 2 * height, 200), y2)};
      const auto found = screen.cells.find({top + cy + 1, left + cx + 1});
      ASSERT_NE(found, screen.cells.end()) << "cell " << cx << "," << cy;
      ASSERT_EQ(found->second, expected) << "cell " << cx << "," << cy;
      ++checked;
    }
  }
  EXPECT_GE(checked, width * (height - height / 20 - 1));  // all but the strip's rows
}

// After the program ended: the settings as they were before it, the normal screen, the cursor
// shown. Returns the screen as the output left it.
Screen ExpectTerminalRestored(const PtyProgram& run) {
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  Screen screen;
  screen.Parse(run.output);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursorHidden);
  return screen;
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
  const Screen screen = ExpectTerminalRestored(run);
  EXPECT_EQ(screen.strayText, "");
  EXPECT_NE(screen.textAfter.find("Runtime error 101: keyloop was asked to fail"),
            std::string::npos)
      << screen.textAfter;
}

TEST(TerminalBackend, ControlKeysAreKeysToo) {
  // Ctrl-C through the terminal's signal, keys that send escape sequences, and Escape on its
  // own. (Ctrl-Z stops the program as a job: see StopAndContinueAsAJob.)
  for (const char* typed : {"\x03", "\x1b[A", "\x1b[6~", "\x1b"}) {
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

TEST(TerminalBackend, AnyTerminalSizeShowsThePictureAndNothingBeyondIt) {
  // The picture is 320x100 cells at its own size: terminals on both sides of it, in either
  // direction, down to a single cell and up to a very large window.
  struct Case {
    int columns, rows;
  };
  constexpr Case kCases[] = {{1, 1},     {2, 1},     {1, 2},    {3, 2},     {80, 24},   {269, 100},
                             {270, 101}, {300, 110}, {320, 99}, {320, 100}, {320, 121}, {321, 101},
                             {640, 240}, {1000, 1},  {1, 500},  {1000, 500}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    TempDir dir;
    PtyProgram run(
        {"--video=terminal", "--colors=truecolor", "--frames=2", "--screenshot=shot.png"},
        dir.Path().string(), nullptr, c.columns, c.rows);
    ASSERT_EQ(run.Finish(), 0) << run.output.substr(run.output.size() -
                                                    std::min<std::size_t>(run.output.size(), 2000));
    Screen screen;
    screen.Parse(run.output);
    ASSERT_FALSE(screen.cells.empty());
    for (const auto& [at, cell] : screen.cells) {
      ASSERT_GE(at.first, 1);
      ASSERT_LE(at.first, c.rows);
      ASSERT_GE(at.second, 1);
      ASSERT_LE(at.second, c.columns);
    }
    ExpectPicture(screen, ReadIndexedPng(dir.File("shot.png")), c.columns, c.rows);
    EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  }
}

TEST(TerminalBackend, StopAndContinueAsAJob) {
  // Stopped by SIGTSTP from the shell or by Ctrl-Z; then continued in the foreground (fg) or,
  // first, in the background (kill -CONT); ended by a key or by --seconds, in the background too.
  enum class Stop { Signal, CtrlZ };
  enum class End { Key, Seconds };
  struct Case {
    const char* name;
    Stop stop;
    const char* continues;  // 'f': fg, 'c': kill -CONT while the shell keeps the terminal
    End end;
  };
  constexpr Case kCases[] = {
      {"SIGTSTP, fg, a key", Stop::Signal, "f", End::Key},
      {"Ctrl-Z, fg, --seconds", Stop::CtrlZ, "f", End::Seconds},
      {"SIGTSTP, kill -CONT, fg, a key", Stop::Signal, "cf", End::Key},
      {"Ctrl-Z, kill -CONT, --seconds in the background", Stop::CtrlZ, "c", End::Seconds},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args{"--video=terminal", "--colors=truecolor"};
    if (c.end == End::Seconds) args.push_back("--seconds=3");
    PtyProgram run(args, dir.Path().string(), nullptr, 80, 24, false, Session::ShellJob);
    ASSERT_TRUE(run.ReadFrames(2)) << run.output;
    const std::string raw = run.SettingsNow();
    ASSERT_NE(raw, run.settingsBefore);

    std::size_t seen = run.output.size();
    if (c.stop == Stop::Signal)
      ::kill(run.Job(), SIGTSTP);
    else
      run.Type("\x1a");
    ASSERT_TRUE(run.WaitForStop());
    // Stopped: the terminal is as it was before the program, on the normal screen.
    EXPECT_EQ(run.SettingsNow(), run.settingsBefore);
    Screen stopped;
    stopped.Parse(run.output);
    EXPECT_FALSE(stopped.alternate);
    EXPECT_FALSE(stopped.cursorHidden);

    for (const char* step = c.continues; *step != '\0'; ++step) {
      seen = run.output.size();
      if (*step == 'c') {
        run.ContinueInBackground();
        // It runs on without stopping again and leaves the shell's terminal alone.
        EXPECT_TRUE(run.RunsWithoutStopping(0.6));
        EXPECT_EQ(run.output.find(kFrameStart, seen), std::string::npos);
        EXPECT_EQ(run.SettingsNow(), run.settingsBefore);
        continue;
      }
      run.Foreground();
      // Raw input and the alternate screen again, and the whole picture redrawn.
      ASSERT_TRUE(run.ReadUntil([&](const std::string& out) {
        Screen s;
        s.Parse(out.substr(seen));
        return s.alternate && std::find(s.cellsPerFrame.begin(), s.cellsPerFrame.end(), 64 * 24) !=
                                  s.cellsPerFrame.end();
      }));
      EXPECT_EQ(run.SettingsNow(), raw);
    }
    if (c.end == End::Key) run.Type("q");
    ASSERT_EQ(run.Finish(), 0);
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  }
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
    const Screen screen = ExpectTerminalRestored(run);
    EXPECT_NE(screen.textAfter.find("keyloop: message while in graphics"), std::string::npos);
  }
}

}  // namespace
