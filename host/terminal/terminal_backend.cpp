// The terminal backend (--video=terminal). In graphics mode the terminal shows the alternate
// screen with the cursor hidden, and the picture fitted to it in 4:3, drawn in one of the ways of
// terminal_picture.h: half blocks by hand, or with libchafa its symbol art or the terminal's own
// pixels (sixel, kitty graphics, iTerm2 images). --terminal-pixels=auto takes the best the
// terminal shows: a pixel protocol that libchafa's terminal database knows it for, else one it
// says it has when asked (the questions of terminal_answers.h, asked once when graphics first
// starts and waited for a short while at most), else symbols; --colors=auto takes the colour depth
// from the database. A protocol named by the option is drawn as asked, with one line of warning
// where the answers or the environment show the terminal cannot show it (tmux). A frame is drawn
// on a thread of its own (terminal_worker.h) while the program runs on; each is one write inside
// synchronized-output brackets, at most about 30 a second. A resize redraws everything at the new
// size.
//
// A prompt of the program's takes a status line of its own right below the picture (the picture
// is fitted to the rows above it), so nothing is ever drawn over the picture.
//
// Input is raw (no line editing, no echo) so any key is the program's key press at once, with
// its code decoded from the bytes the terminal sends (terminal_keys.h); Ctrl-C still raises
// SIGINT. Ctrl-S (with flow control off, it reaches the program) and F8 are the host's pause
// and step. While the alternate screen is up, whatever the program prints to the
// terminal goes to a memory file instead and is replayed on the normal screen when graphics mode
// ends, so no message is lost or drawn over the picture.
//
// The terminal is restored on every way out: by Shutdown (normal and error exits run it through
// the session's exit handler; Ctrl-C, SIGTERM and SIGHUP end the program like a key press), and
// by a crash handler that uses only async-signal-safe calls before passing the signal on.
//
// Job control works as in other full-screen terminal programs: a stop (Ctrl-Z, or SIGTSTP from
// the shell) first gives the terminal back as it was, then stops; on continuing in the foreground
// the program takes raw input and the alternate screen again and redraws everything. Continued
// in the background (kill -CONT), it runs on without touching the terminal until it is brought
// to the foreground. The program's own writes to the terminal hold these two signals back, so a
// stop never lands in the middle of an escape sequence or a settings change.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/backend.h"
#include "host/options.h"
#include "host/session.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_chafa.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_picture.h"
#include "host/terminal/terminal_worker.h"

namespace host {
namespace {

constexpr std::string_view kEnterGraphics = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveGraphics = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";
constexpr auto kMinUpdateInterval = std::chrono::milliseconds(33);  // about 30 updates a second
// How long the terminal's answers are waited for: enough for a terminal across a network, short
// enough not to be noticed where none answers.
constexpr auto kAnswerWait = std::chrono::milliseconds(250);
// A cell's size when the terminal does not tell it (the VGA text mode's 8x16).
constexpr terminal::CellPixels kUsualCell{8, 16};
constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kF8 = pc::scan::kF1 + 7;
// Signals that end the program without its exit handlers (Ctrl-\ raises SIGQUIT).
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};

// What the signal handlers need, as plain globals: they may only make async-signal-safe calls.
int terminalFd = -1;  // a copy of the terminal's standard output, kept through redirections
int inputFd = -1;     // standard input when it is a terminal, else -1
termios savedSettings{};
termios rawSettings{};
// What the program holds while it runs in the foreground: raw input, the alternate screen.
volatile sig_atomic_t rawInput = 0;
volatile sig_atomic_t inGraphics = 0;
// Set while the terminal is given back (stopped, or continued in the background): the two flags
// above then say what to take again, and nothing is written to the terminal or its settings.
volatile sig_atomic_t suspended = 0;
volatile sig_atomic_t capturing = 0;
int captureFd = -1;    // memory file taking the program's text during graphics
int savedStdout = -1;  // the real fds 1 and 2 while they point at the capture
int savedStderr = -1;  // -1 when standard error is not the terminal (left alone)
volatile sig_atomic_t resized = 0;
struct sigaction previousCrash[sizeof kCrashSignals / sizeof kCrashSignals[0]];
struct sigaction previousWinch;
struct sigaction previousStop;
struct sigaction previousContinue;

// The way as --terminal-pixels names it.
const char* TerminalPixelsName(TerminalPixels way) {
  static constexpr const char* kNames[] = {"auto",  "kitty",   "sixel",
                                           "iterm", "symbols", "halfblocks"};
  return kNames[static_cast<int>(way)];
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Async-signal-safe: leaves the alternate screen and puts the captured text on the normal one.
void LeaveGraphicsSafely() {
  if (inGraphics) {
    if (!suspended) WriteAll(terminalFd, kLeaveGraphics.data(), kLeaveGraphics.size());
    inGraphics = 0;
  }
  if (capturing) {
    capturing = 0;
    ::dup2(savedStdout, 1);
    if (savedStderr >= 0) ::dup2(savedStderr, 2);
    char buffer[4096];
    ::lseek(captureFd, 0, SEEK_SET);
    for (;;) {
      const ssize_t got = ::read(captureFd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      WriteAll(terminalFd, buffer, static_cast<std::size_t>(got));
    }
    ::ftruncate(captureFd, 0);
    ::lseek(captureFd, 0, SEEK_SET);
  }
}

void RestoreTerminalSafely() {
  LeaveGraphicsSafely();
  if (rawInput) {
    if (!suspended) ::tcsetattr(inputFd, TCSAFLUSH, &savedSettings);
    rawInput = 0;
  }
}

// True when the program's process group owns the terminal (it is not a background job).
bool InForeground() {
  return ::tcgetpgrp(terminalFd) == ::getpgrp();
}

// Async-signal-safe: the terminal as it was before the program, the program's state kept.
void GiveTerminalBack() {
  if (suspended) return;
  if (inGraphics) WriteAll(terminalFd, kLeaveGraphics.data(), kLeaveGraphics.size());
  if (rawInput) ::tcsetattr(inputFd, TCSANOW, &savedSettings);
  suspended = 1;
}

// Async-signal-safe: takes the terminal again when the program is in the foreground. `always`
// also re-applies what the program holds when nothing was given back: a stop the program
// could not see (SIGSTOP) leaves the terminal to the shell, which may have reset it.
void TakeTerminalBack(bool always) {
  if (!suspended && !always) return;
  if (terminalFd < 0 || !InForeground()) {
    suspended = 1;  // a background job leaves the terminal to the shell
    return;
  }
  if (rawInput) ::tcsetattr(inputFd, TCSANOW, &rawSettings);
  if (inGraphics) {
    WriteAll(terminalFd, kEnterGraphics.data(), kEnterGraphics.size());
    resized = 1;  // lay out and draw everything on the next frame
  }
  suspended = 0;
}

void OnStop(int) {
  const int savedErrno = errno;
  // Stop by the default action, so the shell sees an ordinary stop by SIGTSTP; SIGCONT resumes
  // the program here, its handler held back until this one returns. The stop must never outlast
  // the continue meant to end it, and that continue may come while this handler runs: a shell
  // whose job is a script sees the script stop at once, and fg may follow before the terminal
  // is given back here. The kernel drops a pending stop signal when a SIGCONT comes, so the stop
  // is made pending first, while SIGTSTP is held back (as it is in this handler), and let
  // through at the end: it then stops only when no continue came since. A continue that came
  // before is pending itself (SIGCONT is held back too), and there is nothing to stop. (Only one
  // that lands between the look and the raise, two calls apart, would be missed.)
  sigset_t pending;
  ::sigpending(&pending);
  if (sigismember(&pending, SIGCONT) == 1) {
    errno = savedErrno;
    return;
  }
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &mine);
  ::raise(SIGTSTP);
  GiveTerminalBack();
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  // The SIGCONT that ended the stop is handled as soon as this returns (OnContinue). Where the
  // stop was not carried out (an orphaned process group), the next frame takes the terminal.
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  TakeTerminalBack(true);
  errno = savedErrno;
}

// Holds SIGTSTP and SIGCONT back while the program writes to the terminal or changes its
// settings; a stop that arrives meanwhile is handled when the write is complete.
class JobSignalsHeld {
 public:
  JobSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~JobSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void OnCrash(int signal) {
  RestoreTerminalSafely();
  // Pass the signal on to whoever handled it before (the default action, or a sanitizer's
  // report): it is delivered again as soon as this handler returns.
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] == signal) ::sigaction(signal, &previousCrash[i], nullptr);
  }
  ::raise(signal);
}

void OnResize(int) {
  resized = 1;
}

// Raw input keeps the terminal's signal keys: Ctrl-C ends the program like a key, Ctrl-Z stops
// it as a job (see OnStop).
void SetRawInput() {
  JobSignalsHeld held;
  if (inputFd < 0 || rawInput) return;
  rawSettings = savedSettings;
  rawSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  rawSettings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  rawSettings.c_cc[VMIN] = 0;
  rawSettings.c_cc[VTIME] = 0;
  if (suspended || ::tcsetattr(inputFd, TCSANOW, &rawSettings) == 0) rawInput = 1;
}

void SetLineInput() {
  JobSignalsHeld held;
  if (!rawInput) return;
  if (!suspended) ::tcsetattr(inputFd, TCSANOW, &savedSettings);
  rawInput = 0;
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(TerminalPixels way, TerminalColours depth) : way_(way), depth_(depth) {}
  ~TerminalBackend() override { Shutdown(); }

  void Open() {
    terminalFd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (::isatty(0) == 1 && ::tcgetattr(0, &savedSettings) == 0) inputFd = 0;
    captureFd = ::memfd_create("console-during-graphics", MFD_CLOEXEC);
    // Line-buffered from the start, so text still shows at once after a capture ended.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnCrash;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
      ::sigaction(kCrashSignals[i], &action, &previousCrash[i]);
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &previousWinch);
    // Each job-control handler holds the other back, so neither runs inside the other. The stop
    // handler also holds back the signals of a background job's terminal use: the shell may have
    // the terminal back already, since a program that a script started shares the script's
    // process group and the shell sees its job stopped as soon as the script is. Giving the
    // terminal back from the background then raises SIGTTOU, and a read just made SIGTTIN;
    // either would stop the program a second time inside this handler, before the terminal is
    // given back. Held back, they let the settings through at once, and the continue discards
    // them.
    sigaddset(&action.sa_mask, SIGCONT);
    sigaddset(&action.sa_mask, SIGTTIN);
    sigaddset(&action.sa_mask, SIGTTOU);
    action.sa_handler = OnStop;
    ::sigaction(SIGTSTP, &action, &previousStop);
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTSTP);
    action.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &action, &previousContinue);
    SetRawInput();
    open_ = true;
  }

  const char* Name() const override { return "terminal"; }

  void ModeChanged(const Frame& frame) override {
    if (frame.graphics)
      EnterGraphics();
    else
      LeaveGraphics();
  }

  void Present(const Frame& frame) override {
    if (!frame.graphics || !inGraphics) return;
    WriteFinished();
    const auto now = std::chrono::steady_clock::now();
    if (!resized && now - lastUpdate_ < kMinUpdateInterval) return;
    if (!worker_.Idle()) return;  // the last frame is still being drawn: this one is left out
    lastUpdate_ = now;
    JobSignalsHeld held;
    // In the background nothing is drawn; a job brought to the foreground is continued with
    // SIGCONT, but the check here does not depend on it.
    if (suspended) TakeTerminalBack(false);
    if (suspended) return;
    Draw(frame);
    last_ = frame;
    haveLast_ = true;
  }

  void Pump(Input& input) override {
    if (inputFd < 0 || !rawInput || suspended) return;
    const auto now = std::chrono::steady_clock::now();
    char bytes[64];
    for (ssize_t got; (got = ::read(inputFd, bytes, sizeof bytes)) > 0;)
      keys_.Feed({bytes, static_cast<std::size_t>(got)}, now);
    for (pc::Key key; keys_.Next(key, now);) {
      // The host's keys: Ctrl-S pauses and goes on (a terminal sends nothing for Pause, and
      // Ctrl-S is its old key for holding the output), F8 steps one frame.
      if (key.character == kCtrlS) {
        input.togglePause = !input.togglePause;
      } else if (key.scanCode == kF8 && key.character == 0) {
        ++input.steps;
      } else {
        Type(input, key);
      }
    }
  }

  LineEnd ReadLine(std::string& line, bool quitKeys) override {
    line.clear();
    if (inputFd < 0 || !inGraphics) {
      // Text mode (or input that is not the terminal): an ordinary line read, with echo. The
      // terminal hands over nothing before Enter, so no quit key is seen here.
      SetLineInput();
      const bool got = ReadStandardInputLine(line);
      SetRawInput();
      if (!got) return LineEnd::EndOfInput;
      return QuitRequested() ? LineEnd::Quit : LineEnd::Enter;
    }
    // Graphics: raw input, decoded into keys as the frame loop's are (an arrow is one key, not
    // text; a lone Escape is told from the start of a sequence).
    for (;;) {
      if (QuitRequested()) return LineEnd::Quit;
      WriteFinished();
      {
        JobSignalsHeld held;
        if (suspended) TakeTerminalBack(false);
        if (!suspended && (resized || promptChanged_) && haveLast_ && worker_.Idle()) Draw(last_);
      }
      if (suspended) {
        ::poll(nullptr, 0, 50);
        continue;
      }
      pollfd wait{inputFd, POLLIN, 0};
      if (::poll(&wait, 1, 50) > 0) {
        char bytes[64];
        const ssize_t got = ::read(inputFd, bytes, sizeof bytes);
        if (got > 0) keys_.Feed({bytes, static_cast<std::size_t>(got)}, TerminalKeys::Clock::now());
      }
      // A key after Enter stays for the program's next wait.
      for (pc::Key key; keys_.Next(key, TerminalKeys::Clock::now());) {
        if (quitKeys && IsQuitKey(key)) return LineEnd::Quit;
        if (key.character == '\r') return LineEnd::Enter;
        if (key.character == 0x04 && line.empty()) return LineEnd::EndOfInput;  // Ctrl-D
        if (key.character == '\b') {
          if (!line.empty()) line.pop_back();
        } else if (key.character >= 0x20 && key.character < 0x7F) {
          line += static_cast<char>(key.character);
        }
      }
    }
  }

  void Shutdown() override {
    if (!open_) return;
    open_ = false;
    LeaveGraphics();
    worker_.Stop();
    SetLineInput();
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
      ::sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
    ::sigaction(SIGWINCH, &previousWinch, nullptr);
    ::sigaction(SIGTSTP, &previousStop, nullptr);
    ::sigaction(SIGCONT, &previousContinue, nullptr);
    if (captureFd >= 0) ::close(captureFd);
    if (terminalFd >= 0) ::close(terminalFd);
    captureFd = terminalFd = -1;
  }

 private:
  void ShowPrompt(const std::string& text) override {
    // A status line coming or going changes the rows the picture has: lay out afresh.
    const bool hadStatus = !StatusText().empty();
    prompt_ = text;
    if (hadStatus == StatusText().empty()) resized = 1;
    promptChanged_ = true;
  }

  // What the status line shows: the prompt, else a warning about the way of drawing.
  const std::string& StatusText() const { return prompt_.empty() ? warning_ : prompt_; }

  void EnterGraphics() {
    if (inGraphics) return;
    std::fflush(stdout);
    std::fflush(stderr);
    JobSignalsHeld held;
    if (!suspended) WriteAll(terminalFd, kEnterGraphics.data(), kEnterGraphics.size());
    inGraphics = 1;
    if (captureFd >= 0) {
      savedStdout = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
      savedStderr = ::isatty(2) == 1 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
      ::dup2(captureFd, 1);
      if (savedStderr >= 0) ::dup2(captureFd, 2);
      capturing = 1;
    }
    resized = 1;  // lay out and draw everything on the next frame
    lastUpdate_ = {};
    haveLast_ = false;
  }

  void LeaveGraphics() {
    // The frame being drawn is shown before the picture goes: a short run's only one, maybe.
    if (inGraphics) {
      worker_.Wait();
      WriteFinished();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    JobSignalsHeld held;
    const bool wasCapturing = capturing;
    LeaveGraphicsSafely();
    if (wasCapturing) {
      ::close(savedStdout);
      if (savedStderr >= 0) ::close(savedStderr);
      savedStdout = savedStderr = -1;
    }
  }

  // The picture in the terminal, below it the rows the picture wants kept free.
  void Layout() {
    resized = 0;
    winsize size{};
    int columns = 80, rows = 24;
    if (::ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
      // Terminals that speak a pixel protocol mostly fill in the pixel size as well.
      if (size.ws_xpixel >= columns && size.ws_ypixel >= rows)
        cell_ = {size.ws_xpixel / columns, size.ws_ypixel / rows};
    }
    // The status line of a prompt takes a row of its own, when there are two or more, and so do
    // the rows a picture keeps free below it.
    const bool statusLine = !StatusText().empty() && rows >= 2;
    const int below = rows >= 2 ? std::max(statusLine ? 1 : 0, picture_->RowsBelow()) : 0;
    const terminal::Area area = picture_->Place({0, 0, columns, rows - below}, cell_);
    columns_ = columns;
    statusRow_ = statusLine ? area.top + area.rows : -1;  // right below the picture
  }

  // Starts drawing `frame` on the worker (which is idle): after a new layout on a cleared screen,
  // and with the status line when it changed.
  void Draw(const Frame& frame) {
    if (!picture_) ChoosePicture();
    const bool laidOut = resized;
    std::string before;
    if (laidOut) {
      Layout();
      before = "\x1b[0m\x1b[2J";
    }
    out_.clear();
    if (promptChanged_ || laidOut) AppendStatusLine();
    worker_.Start(*picture_, frame, std::move(before), out_);
  }

  // Writes the frame the worker has drawn, all of it in one write inside synchronized-output
  // brackets. One drawn for a layout that is gone is dropped: everything is drawn anew next.
  void WriteFinished() {
    if (!worker_.Take(out_) || out_.empty()) return;
    JobSignalsHeld held;
    if (resized || suspended) return;
    out_ = "\x1b[?2026h" + out_ + "\x1b[0m\x1b[?2026l";
    WriteAll(terminalFd, out_.data(), out_.size());
  }

  // The prompt centred in its row, cut to the terminal's width.
  void AppendStatusLine() {
    promptChanged_ = false;
    if (statusRow_ < 0) return;
    const std::string text = (program_invocation_short_name + (": " + StatusText()))
                                 .substr(0, static_cast<std::size_t>(columns_));
    char move[64];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[0m\x1b[2K\x1b[%dG", statusRow_ + 1, 1,
                  static_cast<int>(columns_ - text.size()) / 2 + 1);
    out_ += move;
    out_ += text;
  }

  // The first time graphics shows (the terminal is the program's then): the way to draw and the
  // colour depth, with the terminal's answers where the environment leaves them open.
  void ChoosePicture() {
    const terminal::TerminalTraits traits = terminal::TraitsFromEnvironment();
    if (depth_ == TerminalColours::FromEnvironment) depth_ = traits.colours;
    TerminalPixels way = way_;
    if (way == TerminalPixels::Auto && terminal::ChafaBuilt()) {
      way = traits.kitty   ? TerminalPixels::Kitty
            : traits.sixel ? TerminalPixels::Sixel
            : traits.iterm ? TerminalPixels::Iterm
                           : TerminalPixels::Auto;
    }
    const bool pixels = way == TerminalPixels::Kitty || way == TerminalPixels::Sixel ||
                        way == TerminalPixels::Iterm;
    winsize size{};
    const bool sizeTold =
        ::ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
    // Ask when the way is still open, when pixels need a cell size the terminal has not told, or
    // when sixel or kitty graphics were asked for, to tell whether the terminal shows them.
    const bool checkForced = way_ == TerminalPixels::Sixel || way_ == TerminalPixels::Kitty;
    terminal::TerminalAnswers answers;
    if (terminal::ChafaBuilt() &&
        (way == TerminalPixels::Auto || (pixels && !sizeTold) || checkForced)) {
      answers = Ask(way == TerminalPixels::Auto || way_ == TerminalPixels::Kitty);
      if (way == TerminalPixels::Auto) {
        way = answers.kitty   ? TerminalPixels::Kitty
              : answers.sixel ? TerminalPixels::Sixel
                              : TerminalPixels::Symbols;
      }
      if (answers.cell.width > 0) {
        cell_ = answers.cell;
      } else if (answers.area.width > 0 && size.ws_col > 0 && size.ws_row > 0) {
        cell_ = {std::max(1, answers.area.width / size.ws_col),
                 std::max(1, answers.area.height / size.ws_row)};
      }
    }
    switch (way) {
      case TerminalPixels::Kitty:
        picture_ = terminal::MakeKittyImages();
        break;
      case TerminalPixels::Sixel:
        picture_ = terminal::MakeSixels();
        break;
      case TerminalPixels::Iterm:
        picture_ = terminal::MakeItermImages();
        break;
      case TerminalPixels::Symbols:
        picture_ = terminal::MakeSymbols(depth_);
        break;
      default:
        break;
    }
    if (!picture_) picture_ = terminal::MakeHalfBlocks(depth_);
    WarnIfNotShown(answers);
    resized = 1;
  }

  // A pixel protocol asked for by name is used as asked, but where the terminal's answers or the
  // environment show that the terminal cannot show it, one line says so: on standard error (seen
  // when graphics ends, where it is the terminal) and in the status line while graphics lasts.
  // Nothing is said where nothing is known (no answer came, an unknown terminal).
  void WarnIfNotShown(const terminal::TerminalAnswers& answers) {
    const char* multiplexer = std::getenv("TMUX") != nullptr  ? "tmux"
                              : std::getenv("STY") != nullptr ? "GNU screen"
                                                              : nullptr;
    const std::string terminal =
        multiplexer != nullptr ? std::string("the terminal (") + multiplexer + ")" : "the terminal";
    std::string why;
    if (way_ == TerminalPixels::Sixel && answers.complete && !answers.sixel)
      why = terminal + " lists no sixel graphics in its device attributes";
    if (way_ == TerminalPixels::Kitty && answers.complete && !answers.kitty)
      why = terminal + " does not answer the kitty graphics query";
    if (way_ == TerminalPixels::Iterm && multiplexer != nullptr)
      why = std::string(multiplexer) + " passes no iTerm2 images on";
    if (why.empty()) return;
    warning_ = std::string("--terminal-pixels=") + TerminalPixelsName(way_) + ": " + why +
               ", so the picture may not show; --terminal-pixels=auto takes what it shows";
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning_.c_str());
  }

  // Asks the terminal the questions and reads its answers until they are complete or the wait
  // is over; keys typed meanwhile stay the program's.
  terminal::TerminalAnswers Ask(bool kittyToo) {
    if (inputFd < 0 || !rawInput) return {};
    const std::string questions = terminal::TerminalQuestions(kittyToo);
    WriteAll(terminalFd, questions.data(), questions.size());
    terminal::AnswerReader reader;
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (!reader.Answers().complete) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) break;
      pollfd wait{inputFd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
      if (::poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      char bytes[256];
      const ssize_t got = ::read(inputFd, bytes, sizeof bytes);
      if (got <= 0) continue;
      keys_.Feed(reader.Feed({bytes, static_cast<std::size_t>(got)}), now);
    }
    keys_.Feed(reader.Rest(), std::chrono::steady_clock::now());
    return reader.Answers();
  }

  TerminalPixels way_;
  TerminalColours depth_;
  std::unique_ptr<terminal::Picture> picture_;  // chosen when graphics first shows
  terminal::PictureWorker worker_;              // draws it
  terminal::CellPixels cell_ = kUsualCell;
  bool open_ = false;
  int columns_ = 0, statusRow_ = -1;  // the terminal's width; the prompt's row, -1 for none
  std::string prompt_;
  std::string warning_;  // a forced way the terminal cannot show: why
  bool promptChanged_ = false;
  std::string out_;
  std::chrono::steady_clock::time_point lastUpdate_{};
  Frame last_{};  // redrawn when the terminal is resized during a line read
  bool haveLast_ = false;
  TerminalKeys keys_;
};

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(const Options& options, std::string& why) {
  if (::isatty(1) != 1) {
    why = "standard output is not a terminal";
    return nullptr;
  }
  if (!terminal::ChafaBuilt() && options.terminalPixels != TerminalPixels::Auto &&
      options.terminalPixels != TerminalPixels::HalfBlocks) {
    why = std::string("--terminal-pixels=") + TerminalPixelsName(options.terminalPixels) +
          " needs libchafa, which this build was made without (package libchafa-dev)";
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>(options.terminalPixels, options.colours);
  backend->Open();
  return backend;
}

}  // namespace host
