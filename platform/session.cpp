// The running session: options, backend, key test, line input, signals and the way out.
#include "platform/session.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dac.h"
#include "platform/display_events.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/recording.h"
#include "platform/screenshot.h"
#include "platform/timer.h"
#include "platform/vga.h"

namespace platform {
namespace {

Options options;
ProgramInfo program{"program", ""};
std::unique_ptr<Backend> backend;
bool keyWaiting = false;
unsigned long keyTests = 0;
std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
volatile sig_atomic_t quitSignal = 0;
bool shutDown = false;
std::chrono::steady_clock::time_point nextFrameDue;  // --max-fps

Frame CurrentFrame() {
  return Frame{vga::VideoMemory(), &dac::Current(), dac::Generation(), vga::InGraphicsMode()};
}

Backend& ActiveBackend() {
  if (!backend) backend = MakeHeadlessBackend();
  return *backend;
}

void WriteRequestedScreenshot() {
  if (options.screenshot.empty()) return;
  if (auto error = WriteScreenshot(options.screenshot, vga::VideoMemory(), dac::Current())) {
    std::fprintf(stderr, "%s: %s\n", program.name, error->c_str());
  }
}

void RecordFrame(bool finalPicture) {
  if (!vga::InGraphicsMode() || !recording::Active()) return;
  recording::AddFrame(vga::VideoMemory(), dac::Current(), timer::ProgressCycles(), finalPicture);
}

void RestoreDisplay() {
  if (shutDown) return;
  shutDown = true;
  std::fflush(stdout);
  if (vga::InGraphicsMode()) WriteRequestedScreenshot();
  RecordFrame(true);
  if (auto error = recording::Finish(timer::ProgressCycles())) {
    std::fprintf(stderr, "%s: %s\n", program.name, error->c_str());
  }
  if (backend) backend->Shutdown();
}

[[noreturn]] void CannotShow(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program.name, why.c_str());
  std::exit(1);
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// auto: a window when there is a display and it opens, else the terminal when standard output
// is one, else nothing visible.
std::unique_ptr<Backend> OpenBackend() {
  std::string why;
  switch (options.video) {
    case VideoKind::None:
      return MakeHeadlessBackend();
    case VideoKind::Window:
      if (auto b = MakeWindowBackend(options, why)) return b;
      CannotShow("cannot open a window: " + why);
    case VideoKind::Terminal:
      if (auto b = MakeTerminalBackend(options, why)) return b;
      CannotShow("cannot use the terminal: " + why);
    case VideoKind::Auto:
      break;
  }
  if (DisplayAvailable()) {
    if (auto b = MakeWindowBackend(options, why)) return b;
  }
  if (::isatty(1) == 1) {
    if (auto b = MakeTerminalBackend(options, why)) return b;
  }
  return MakeHeadlessBackend();
}

// --max-fps: sleep to the next frame's due time. Sleeps run a little long, so the schedule keeps
// its own beat; only a frame later than a whole period moves it, so the following frames do
// not rush to catch up.
void PaceFrameLoop() {
  if (options.maxFps == 0) return;
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / options.maxFps));
  const auto now = std::chrono::steady_clock::now();
  if (nextFrameDue + period < now) nextFrameDue = now;  // a slow frame: start afresh from now
  std::this_thread::sleep_until(nextFrameDue);
  nextFrameDue += period;
}

void OnQuitSignal(int) {
  quitSignal = 1;
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked line read returns
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal went away: end as cleanly as on Ctrl-C
}

std::string Usage() {
  std::string text = std::string("Usage: ") + program.name + " [options]\n";
  if (*program.summary) text += std::string(program.summary) + "\n";
  text +=
      "\nOptions:\n"
      "  --video=auto|window|terminal|none  where to show the screen (default auto)\n"
      "  --frames=N             end after N frames\n"
      "  --seconds=S            end after S seconds\n"
      "  --ticks-per-frame=T    virtual clock: the tick counter advances T per frame\n"
      "  --screenshot=FILE.png  write the screen as PNG when the program leaves graphics\n"
      "  --heap=BYTES           heap capacity (default 16777216)\n"
      "  --scale=N              window: N times 320x200 (default: the largest that fits)\n"
      "  --fullscreen           window: start in fullscreen\n"
      "  --aspect=4:3|square    window: stretch to 4:3 (default) or keep square pixels\n"
      "  --max-fps=N            sleep so the frame loop runs at most N frames a second\n"
      "  --colors=256|truecolor terminal: colour depth (default from COLORTERM)\n"
      "  --record=FILE.gif      record every frame as an animated GIF\n"
      "  --help, --version      show this text or the version\n";
  return text;
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, char** argv, Options& parsed) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string_view::npos;
    const std::string bad = "invalid option '" + std::string(arg) + "'";

    if (name == "--video" && hasValue) {
      if (value == "auto")
        parsed.video = VideoKind::Auto;
      else if (value == "window")
        parsed.video = VideoKind::Window;
      else if (value == "terminal")
        parsed.video = VideoKind::Terminal;
      else if (value == "none")
        parsed.video = VideoKind::None;
      else
        return bad;
    } else if (name == "--frames" && hasValue) {
      std::uint32_t n = 0;
      if (!ParseNumber(value, n) || n == 0) return bad;
      parsed.frames = n;
    } else if (name == "--seconds" && hasValue) {
      char* end = nullptr;
      const std::string copy(value);
      const double s = std::strtod(copy.c_str(), &end);
      if (copy.empty() || *end != '\0' || !(s >= 0)) return bad;
      parsed.seconds = s;
    } else if (name == "--ticks-per-frame" && hasValue) {
      std::uint32_t t = 0;
      if (!ParseNumber(value, t) || t == 0) return bad;
      parsed.ticksPerFrame = t;
    } else if (name == "--screenshot" && hasValue && !value.empty()) {
      parsed.screenshot = std::string(value);
    } else if (name == "--heap" && hasValue) {
      std::size_t bytes = 0;
      if (!ParseNumber(value, bytes)) return bad;
      parsed.heapBytes = bytes;
    } else if (name == "--scale" && hasValue) {
      int scale = 0;
      if (!ParseNumber(value, scale) || scale < 1 || scale > 32) return bad;
      parsed.scale = scale;
    } else if (arg == "--fullscreen") {
      parsed.fullscreen = true;
    } else if (name == "--aspect" && hasValue) {
      if (value == "4:3")
        parsed.aspect = Aspect::FourThree;
      else if (value == "square")
        parsed.aspect = Aspect::Square;
      else
        return bad;
    } else if (name == "--max-fps" && hasValue) {
      int fps = 0;
      if (!ParseNumber(value, fps) || fps < 1 || fps > 100000) return bad;
      parsed.maxFps = fps;
    } else if (name == "--colors" && hasValue) {
      if (value == "256")
        parsed.colours = TerminalColours::Palette256;
      else if (value == "truecolor")
        parsed.colours = TerminalColours::TrueColour;
      else
        return bad;
    } else if (name == "--record" && hasValue && !value.empty()) {
      parsed.record = std::string(value);
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  return std::nullopt;
}

void Start(int argc, char** argv, const ProgramInfo& info) {
  program = info;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s 1.0.0\n", info.name);
      std::exit(0);
    }
  }
  if (auto error = ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "%s: %s\n%s", info.name, error->c_str(), Usage().c_str());
    std::exit(2);
  }
  heap::SetCapacity(options.heapBytes);
  if (options.ticksPerFrame) timer::UseVirtualClock(*options.ticksPerFrame);
  started = std::chrono::steady_clock::now();
  InstallSignalHandlers();
  std::atexit(RestoreDisplay);
  backend = OpenBackend();
  if (!options.record.empty()) {
    if (auto error = recording::Begin(options.record)) CannotShow(*error);
  }
}

bool QuitRequested() {
  return quitSignal != 0;
}

const Options& CurrentOptions() {
  return options;
}
const char* BackendName() {
  return ActiveBackend().Name();
}

bool KeyPressed() {
  ++keyTests;
  Backend& b = ActiveBackend();
  Input input;
  b.Pump(input);
  if (input.keyPressed || input.quit || quitSignal) keyWaiting = true;
  timer::AdvanceAtKeyTest();
  b.Present(CurrentFrame());
  RecordFrame(false);
  PaceFrameLoop();
  if (options.frames && keyTests >= *options.frames) keyWaiting = true;
  if (options.seconds) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (elapsed >= *options.seconds) keyWaiting = true;
  }
  return keyWaiting;
}

std::string ReadLine() {
  std::string line;
  ActiveBackend().Present(CurrentFrame());
  if (!quitSignal) ActiveBackend().ReadLine(line);
  return line;
}

unsigned long KeyTests() {
  return keyTests;
}

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(0, &c, 1);
    if (got == 1) {
      if (c == '\n') return true;
      line += c;
      continue;
    }
    if (got < 0 && errno == EINTR && !quitSignal) continue;
    return got != 0;  // end of input: false; an interrupting quit signal: true, like Enter
  }
}

namespace events {

void EnteredGraphicsMode() {
  if (backend) backend->ModeChanged(CurrentFrame());
}

void LeavingGraphicsMode() {
  WriteRequestedScreenshot();
  RecordFrame(true);
}

void EnteredTextMode() {
  if (backend) backend->ModeChanged(CurrentFrame());
}

}  // namespace events

namespace {

class HeadlessBackend final : public Backend {
 public:
  const char* Name() const override { return "none"; }
  void Present(const Frame&) override {}
  void Pump(Input&) override {}
  bool ReadLine(std::string& line) override { return ReadStandardInputLine(line); }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
