// The terminal backend (--video=terminal). In graphics mode the terminal shows the alternate
// screen with the cursor hidden; each character cell is two pixels, the upper half block drawn
// in the top pixel's colour over the bottom pixel's background colour, each pixel the average of
// the screen pixels it covers. The picture is fitted to the terminal in 4:3 (a cell is about
// half as wide as it is tall, so a cell's two halves are square). Only cells that changed are
// rewritten, all of a frame in one write inside synchronized-output brackets, at most about 30
// times a second; a resize redraws everything at the new size.
//
// A prompt of the program's takes a status line of its own right below the picture (the picture
// is fitted to the rows above it), so nothing is ever drawn over the picture.
//
// Input is raw (no line editing, no echo) so any key is the program's key press at once, with
// its code decoded from the bytes the terminal sends (terminal_keys.h); Ctrl-C still raises
// SIGINT. While the alternate screen is up, whatever the program prints to the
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

#include "platform/host/backend.h"
#include "platform/host/terminal_keys.h"
#include "platform/session.h"
#include "platform/vga.h"

namespace platform {
namespace {

constexpr std::string_view kEnterGraphics = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveGraphics = "\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";
constexpr std::string_view kUpperHalfBlock = "\xe2\x96\x80";
constexpr auto kMinUpdateInterval = std::chrono::milliseconds(33);  // about 30 updates a second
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
  GiveTerminalBack();
  // Stop by the default action, so the shell sees an ordinary stop by SIGTSTP; SIGCONT resumes
  // the program here, its handler held back until this one returns.
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &mine);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(SIGTSTP);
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

// Nearest entry of the terminal's 256-colour palette: the 6x6x6 cube (16..231) or the grey ramp
// (232..255), whichever is closer.
std::uint8_t Palette256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const auto nearestLevel = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int cr = nearestLevel(r), cg = nearestLevel(g), cb = nearestLevel(b);
  const auto distance = [&](int x, int y, int z) {
    return (x - r) * (x - r) + (y - g) * (y - g) + (z - b) * (z - b);
  };
  const int cubeDistance = distance(kLevels[cr], kLevels[cg], kLevels[cb]);
  const int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  const int level = 8 + 10 * grey;
  if (distance(level, level, level) < cubeDistance) return static_cast<std::uint8_t>(232 + grey);
  return static_cast<std::uint8_t>(16 + 36 * cr + 6 * cg + cb);
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(bool trueColour) : trueColour_(trueColour) {}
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
    // Each job-control handler holds the other back, so neither runs inside the other.
    sigaddset(&action.sa_mask, SIGCONT);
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
    const auto now = std::chrono::steady_clock::now();
    if (!resized && now - lastUpdate_ < kMinUpdateInterval) return;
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
    for (Key key; keys_.Next(key, now);) Type(input, key);
  }

  bool ReadLine(std::string& line) override {
    line.clear();
    if (inputFd < 0 || !inGraphics) {
      // Text mode (or input that is not the terminal): an ordinary line read, with echo.
      SetLineInput();
      const bool got = ReadStandardInputLine(line);
      SetRawInput();
      return got;
    }
    for (;;) {
      if (QuitRequested()) return true;
      {
        JobSignalsHeld held;
        if (suspended) TakeTerminalBack(false);
        if (!suspended && (resized || promptChanged_) && haveLast_) Draw(last_);
      }
      if (suspended) {
        ::poll(nullptr, 0, 50);
        continue;
      }
      pollfd wait{inputFd, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      char c = 0;
      const ssize_t got = ::read(inputFd, &c, 1);
      if (got <= 0) continue;
      if (c == '\r' || c == '\n') return true;
      if (c == 0x04 && line.empty()) return false;  // Ctrl-D: end of input
      if ((c == 0x7F || c == '\b') && !line.empty()) {
        line.pop_back();
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        line += c;
      }
    }
  }

  void Shutdown() override {
    if (!open_) return;
    open_ = false;
    LeaveGraphics();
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
  struct Cell {
    std::uint32_t top = ~0u, bottom = ~0u;  // 0xRRGGBB, or a palette index; ~0: unknown
    bool operator==(const Cell&) const = default;
  };

  void ShowPrompt(const std::string& text) override {
    // A prompt coming or going changes the rows the picture has: lay out afresh.
    if (prompt_.empty() != text.empty()) resized = 1;
    prompt_ = text;
    promptChanged_ = true;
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
    lastUpdate_ = {};
    haveLast_ = false;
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

  // Fits a 4:3 picture of `columns` cells by `rows` cells (2 * rows pixels high) to the terminal.
  void Layout() {
    resized = 0;
    winsize size{};
    int columns = 80, rows = 24;
    if (::ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
    }
    // The status line of a prompt takes a row of its own, when there are two or more.
    const bool statusLine = !prompt_.empty() && rows >= 2;
    const int pictureRows = statusLine ? rows - 1 : rows;
    // Width : pixel height = 4 : 3, and the pixel height is two per cell.
    width_ = std::max(1, std::min(columns, pictureRows * 8 / 3));
    height_ = std::max(1, std::min(pictureRows, width_ * 3 / 8));
    left_ = (columns - width_) / 2;
    top_ = (pictureRows - height_) / 2;
    columns_ = columns;
    statusRow_ = statusLine ? top_ + height_ : -1;  // right below the picture
    cells_.assign(static_cast<std::size_t>(width_) * height_, Cell{});
    columnSpans_ = SourceSpans(width_, vga::kWidth);
    rowSpans_ = SourceSpans(height_ * 2, vga::kHeight);
  }

  // The source pixels each of `count` destination pixels shows: [first, end), never empty and
  // always inside [0, source). Fewer destination than source pixels average a span each; more
  // repeat a pixel, so a terminal of any size reads nothing beyond the picture.
  struct Span {
    int first, end;
  };
  static std::vector<Span> SourceSpans(int count, int source) {
    std::vector<Span> spans(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const int first = i * source / count;  // i < count, so first < source
      spans[static_cast<std::size_t>(i)] = {first, std::max((i + 1) * source / count, first + 1)};
    }
    return spans;
  }

  std::uint32_t Pixel(const Frame& frame, int px, int py) const {
    const Span columns = columnSpans_[static_cast<std::size_t>(px)];
    const Span rows = rowSpans_[static_cast<std::size_t>(py)];
    unsigned r = 0, g = 0, b = 0, n = 0;
    for (int y = rows.first; y < rows.end; ++y) {
      const std::uint8_t* row = frame.pixels + y * vga::kWidth;
      for (int x = columns.first; x < columns.end; ++x) {
        const dac::Colour c = (*frame.colours)[row[x]];
        r += dac::Expand6(c.red);
        g += dac::Expand6(c.green);
        b += dac::Expand6(c.blue);
        ++n;
      }
    }
    r = (r + n / 2) / n;
    g = (g + n / 2) / n;
    b = (b + n / 2) / n;
    if (!trueColour_)
      return Palette256(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(b));
    return r << 16 | g << 8 | b;
  }

  void AppendColour(bool foreground, std::uint32_t colour) {
    char text[32];
    if (trueColour_) {
      std::snprintf(text, sizeof text, "\x1b[%d;2;%u;%u;%um", foreground ? 38 : 48, colour >> 16,
                    colour >> 8 & 0xFF, colour & 0xFF);
    } else {
      std::snprintf(text, sizeof text, "\x1b[%d;5;%um", foreground ? 38 : 48, colour);
    }
    out_ += text;
  }

  void Draw(const Frame& frame) {
    out_.clear();
    const bool laidOut = resized;
    if (laidOut) {
      Layout();
      out_ += "\x1b[0m\x1b[2J";
    }
    std::uint32_t foreground = ~0u, background = ~0u;
    int cursorRow = -1, cursorColumn = -1;
    for (int cy = 0; cy < height_; ++cy) {
      for (int cx = 0; cx < width_; ++cx) {
        const Cell cell{Pixel(frame, cx, 2 * cy), Pixel(frame, cx, 2 * cy + 1)};
        Cell& old = cells_[static_cast<std::size_t>(cy) * width_ + cx];
        if (cell == old) continue;
        old = cell;
        if (cy != cursorRow || cx != cursorColumn) {
          char move[32];
          std::snprintf(move, sizeof move, "\x1b[%d;%dH", top_ + cy + 1, left_ + cx + 1);
          out_ += move;
        }
        if (cell.top != foreground) AppendColour(true, foreground = cell.top);
        if (cell.bottom != background) AppendColour(false, background = cell.bottom);
        out_ += kUpperHalfBlock;
        cursorRow = cy;
        cursorColumn = cx + 1;
      }
    }
    if (promptChanged_ || laidOut) AppendStatusLine();
    if (out_.empty()) return;
    out_ = "\x1b[?2026h" + out_ + "\x1b[0m\x1b[?2026l";
    WriteAll(terminalFd, out_.data(), out_.size());
  }

  // The prompt centred in its row, cut to the terminal's width.
  void AppendStatusLine() {
    promptChanged_ = false;
    if (statusRow_ < 0) return;
    const std::string text = (program_invocation_short_name + (": " + prompt_))
                                 .substr(0, static_cast<std::size_t>(columns_));
    char move[64];
    std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[0m\x1b[2K\x1b[%dG", statusRow_ + 1, 1,
                  static_cast<int>(columns_ - text.size()) / 2 + 1);
    out_ += move;
    out_ += text;
  }

  bool trueColour_;
  bool open_ = false;
  int width_ = 0, height_ = 0, left_ = 0, top_ = 0;
  int columns_ = 0, statusRow_ = -1;  // the terminal's width; the prompt's row, -1 for none
  std::string prompt_;
  bool promptChanged_ = false;
  std::vector<Span> columnSpans_, rowSpans_;
  std::vector<Cell> cells_;
  std::string out_;
  std::chrono::steady_clock::time_point lastUpdate_{};
  Frame last_{};  // redrawn when the terminal is resized during a line read
  bool haveLast_ = false;
  TerminalKeys keys_;
};

bool TrueColourFromEnvironment() {
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm == nullptr) return false;
  const std::string_view value = colourTerm;
  return value == "truecolor" || value == "24bit";
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(const Options& options, std::string& why) {
  if (::isatty(1) != 1) {
    why = "standard output is not a terminal";
    return nullptr;
  }
  const bool trueColour = options.colours == TerminalColours::FromEnvironment
                              ? TrueColourFromEnvironment()
                              : options.colours == TerminalColours::TrueColour;
  auto backend = std::make_unique<TerminalBackend>(trueColour);
  backend->Open();
  return backend;
}

}  // namespace platform
