// The terminal held and given back; see terminal_control.h.
#include "host/terminal/terminal_control.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace host::terminal {
namespace {

constexpr std::string_view kEnterGraphics = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveGraphics = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";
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

}  // namespace

JobSignalsHeld::JobSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

JobSignalsHeld::~JobSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void Take() {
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
}

void GiveBack() {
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

int OutputFd() {
  return terminalFd;
}

int InputFd() {
  return inputFd;
}

bool RawInput() {
  return rawInput != 0;
}

bool InGraphics() {
  return inGraphics != 0;
}

bool Suspended() {
  return suspended != 0;
}

bool Reclaim() {
  if (suspended) TakeTerminalBack(false);
  return !suspended;
}

bool LayoutWanted() {
  return resized != 0;
}

void WantLayout() {
  resized = 1;
}

void LayoutDone() {
  resized = 0;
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
}

void LeaveGraphics() {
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

void Write(std::string_view bytes) {
  WriteAll(terminalFd, bytes.data(), bytes.size());
}

}  // namespace host::terminal
