// A test program (keyloop) on a pseudo-terminal of its own, for the terminal backend's tests: the
// terminal's size, pixels and environment are the test's to choose, the output is parsed back the
// way a terminal reads it (cells with their symbols and colours, the images of the pixel
// protocols, text printed beside them), keys and signals go in, the settings (stty -g) are read
// before and after, and job control is played as a shell plays it.
#pragma once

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support::terminal {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrameStart = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";

// A colour as the output set it: 24-bit 0xRRGGBB, or 0x1000000 + a pen (a 256-colour index; the
// 16 and 8 colours' own codes give the same first 16 pens).
using Colour = std::uint32_t;
constexpr Colour kIndexed = 0x1000000;
constexpr char32_t kHalfBlock = U'\u2580';

struct Cell {
  Colour top, bottom;  // foreground and background: the halves of a half block
  char32_t symbol = kHalfBlock;
  bool reversed = false;  // reverse video (two colours)
  bool operator==(const Cell&) const = default;
};

// How an SGR sequence set a colour.
enum class ColourForm { Direct, Palette256, Bright16, Basic8, Reverse };

// An image the output drew: its control string (sixel, kitty or iTerm2) at the cursor.
struct Image {
  int row, column;
  std::string data;
};

// Reads the escape sequences the backend writes, as a terminal would.
struct Screen {
  std::map<std::pair<int, int>, Cell> cells;  // (row, column) from 1
  std::vector<int> cellsPerFrame;
  std::vector<Image> images;
  std::set<ColourForm> colourForms;
  std::string strayText;  // text printed on the alternate screen: no symbol of a picture
  std::string textAfter;  // what the normal screen got after graphics ended
  bool alternate = false;
  bool cursorHidden = false;

  void Parse(const std::string& out) {
    int row = 1, column = 1;
    Colour fg = 0, bg = 0;
    bool reversed = false;
    for (std::size_t i = 0; i < out.size();) {
      if (out[i] == '\x1b' && i + 1 < out.size() &&
          (out[i + 1] == 'P' || out[i + 1] == '_' || out[i + 1] == ']')) {
        // A control string, up to the string terminator (or BEL, which ends an OSC).
        std::size_t end = out.find("\x1b\\", i + 2);
        std::size_t after = end + 2;
        if (out[i + 1] == ']') {
          const std::size_t bell = out.find('\a', i + 2);
          if (bell < end) end = bell, after = bell + 1;
        }
        if (end == std::string::npos) break;
        images.push_back({row, column, out.substr(i, after - i)});
        i = after;
        continue;
      }
      if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        const std::string params = out.substr(i + 2, end - i - 2);
        const char final = end < out.size() ? out[end] : '\0';
        i = end + 1;
        if (final == 'H') {
          std::sscanf(params.c_str(), "%d;%d", &row, &column);
        } else if (final == 'C') {
          column += params.empty() ? 1 : std::atoi(params.c_str());
        } else if (final == 'J') {
          cells.clear();
        } else if (final == 'm') {
          Sgr(params, fg, bg, reversed);
        } else if (params == "?2026" && final == 'h') {
          cellsPerFrame.push_back(0);
        } else if (params == "?1049") {
          alternate = final == 'h';
        } else if (params == "?25") {
          cursorHidden = final == 'l';
        }
        continue;
      }
      const auto lead = static_cast<unsigned char>(out[i]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // A symbol beyond ASCII is a cell (also in output read from its middle, where the switch
      // to the alternate screen is not seen); a space only on the alternate screen.
      if (lead >= 0x80 || (alternate && out[i] == ' ')) {
        char32_t symbol = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < out.size(); ++k)
          symbol = symbol << 6 | (static_cast<unsigned char>(out[i + k]) & 0x3F);
        // A lower half block shows what an upper one shows with the colours swapped.
        if (symbol == U'\u2584')
          cells[{row, column++}] = Cell{bg, fg, kHalfBlock, reversed};
        else
          cells[{row, column++}] = Cell{fg, bg, symbol, reversed};
        if (!cellsPerFrame.empty()) ++cellsPerFrame.back();
        i += length;
        continue;
      }
      (alternate ? strayText : textAfter) += out[i++];
    }
  }

  void Sgr(const std::string& params, Colour& fg, Colour& bg, bool& reversed) {
    std::vector<unsigned> p;
    for (std::size_t at = 0; at <= params.size();) {
      const std::size_t next = std::min(params.find(';', at), params.size());
      p.push_back(static_cast<unsigned>(std::atoi(params.substr(at, next - at).c_str())));
      at = next + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] == 0) fg = bg = 0, reversed = false;
      if (p[k] == 7 || p[k] == 27) {
        reversed = p[k] == 7;
        colourForms.insert(ColourForm::Reverse);
      }
      if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 40 && p[k] <= 47)) {
        (p[k] < 40 ? fg : bg) = kIndexed + p[k] % 10;
        colourForms.insert(ColourForm::Basic8);
      }
      if ((p[k] >= 90 && p[k] <= 97) || (p[k] >= 100 && p[k] <= 107)) {
        (p[k] < 100 ? fg : bg) = kIndexed + 8 + p[k] % 10;
        colourForms.insert(ColourForm::Bright16);
      }
      if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
        Colour& target = p[k] == 38 ? fg : bg;
        if (p[k + 1] == 2 && k + 4 < p.size()) {
          target = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
          colourForms.insert(ColourForm::Direct);
          k += 4;
        } else if (p[k + 1] == 5 && k + 2 < p.size()) {
          target = kIndexed + p[k + 2];
          colourForms.insert(ColourForm::Palette256);
          k += 2;
        }
      }
    }
  }
};

// `stty -g` of the terminal behind fd.
inline std::string SttySettings(int fd) {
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

// The terminal a test program meets: its size, what it tells of its pixels, and the environment
// that names it. The program gets no other variables of the test's environment, so the terminal
// the tests run in does not change what it chooses.
struct TerminalSetup {
  const char* colourTerm = nullptr;  // COLORTERM, or none
  int columns = 80, rows = 24;
  int pixelWidth = 0, pixelHeight = 0;        // 0: the terminal does not tell
  std::vector<std::string> environment = {};  // "NAME=value"; TERM is xterm-256color unless given
  bool runError = false;                      // keyloop ends with a run-time error
  Session session = Session::Leader;
};

// A program on its own pseudo-terminal, as the controlling terminal of its own session.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& args, const std::string& dir, const char* colourTerm,
             int columns = 80, int rows = 24, bool runError = false,
             Session session = Session::Leader)
      : PtyProgram(args, dir,
                   TerminalSetup{.colourTerm = colourTerm,
                                 .columns = columns,
                                 .rows = rows,
                                 .runError = runError,
                                 .session = session}) {}

  PtyProgram(const std::vector<std::string>& args, const std::string& dir,
             const TerminalSetup& terminal) {
    const Session session = terminal.session;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(terminal.columns);
    size.ws_row = static_cast<unsigned short>(terminal.rows);
    size.ws_xpixel = static_cast<unsigned short>(terminal.pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(terminal.pixelHeight);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    settingsBefore = SttySettings(slave_);
    const std::string path = BinPath("keyloop");
    if (session == Session::ShellJob && (::pipe(commands_) != 0 || ::pipe(reports_) != 0))
      throw std::runtime_error("pipe");
    // The program's environment: the search path, the sanitizers' settings, the terminal's.
    std::vector<std::string> environment{"TERM=xterm-256color"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string_view text = *variable;
      if (text.starts_with("PATH=") || text.starts_with("HOME=") ||
          text.find("SAN_OPTIONS=") != std::string_view::npos)
        environment.emplace_back(text);
    }
    if (terminal.colourTerm != nullptr)
      environment.push_back(std::string("COLORTERM=") + terminal.colourTerm);
    if (terminal.runError) environment.emplace_back("KEYLOOP_RUN_ERROR=1");
    environment.insert(environment.end(), terminal.environment.begin(), terminal.environment.end());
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
      // No DISPLAY: --video=auto must choose this terminal. A later TERM replaces the default.
      ::clearenv();
      for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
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
    const int code =
        FinishReading(pid_, 20, [this](int milliseconds) { return ReadSome(milliseconds); });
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

// After the program ended: the settings as they were before it, the normal screen, the cursor
// shown. Returns the screen as the output left it.
inline Screen ExpectTerminalRestored(const PtyProgram& run) {
  EXPECT_EQ(run.settingsAfter, run.settingsBefore);
  Screen screen;
  screen.Parse(run.output);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursorHidden);
  return screen;
}

// The pens the terminal's palettes have for keyloop's first eight blocks (black, red, green, blue,
// yellow, magenta, cyan, white: components 0 and 255 only, shown exactly by every palette).
constexpr int kPureBlockPens[][8] = {
    {0, 1, 2, 4, 3, 5, 6, 7},               // 8 colours
    {0, 9, 10, 12, 11, 13, 14, 15},         // 16 colours
    {16, 196, 46, 21, 226, 201, 51, 231}};  // 256 colours: the 6x6x6 cube

// The centre of keyloop's block (0..15) in the cells of a terminal of 80x24 (64x24 for the
// picture).
inline std::pair<int, int> BlockCell(int block) {
  const int sx = block % 4 * 80 + 40, sy = block / 4 * 50 + 30;
  return {sy * 48 / 200 / 2 + 1, 8 + sx * 64 / 320 + 1};
}

}  // namespace testing_support::terminal
