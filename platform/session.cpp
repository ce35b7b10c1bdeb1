// The running session: applying the options, choosing the backend, the frame boundary of the
// key test, signals and the way out.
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

#include "platform/console.h"
#include "platform/dac.h"
#include "platform/display_events.h"
#include "platform/heap.h"
#include "platform/host/backend.h"
#include "platform/host/recording.h"
#include "platform/host/screenshot.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/vga.h"

namespace platform {
namespace {

Options options;
ProgramInfo program{"program", ""};
std::unique_ptr<Backend> backend;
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
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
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

}  // namespace

void Start(int argc, char** argv, const ProgramInfo& info) {
  program = info;
  if (auto error = ParseOptions(argc, argv, options)) {
    // The error and one usage line, as command-line tools answer a mistake; the whole text is a
    // --help away.
    std::fprintf(stderr, "%s: %s\n%s'%s --help' lists the options, keys and files.\n", info.name,
                 error->c_str(), UsageLine(program).c_str(), info.name);
    std::exit(2);
  }
  if (options.help) {
    std::fputs(Usage(program).c_str(), stdout);
    std::exit(0);
  }
  if (options.version) {
    std::printf("%s 1.0.0\n", info.name);
    std::exit(0);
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

namespace {

// The backend's input since the last look: keys into the keyboard buffer, the mouse's motion to
// the mouse driver. True when the user asked the program to end.
bool GatherInput(Backend& b) {
  Input input;
  b.Pump(input);
  for (const Key key : input.keys) StoreKey(key);
  if (input.keyPressed && input.keys.empty()) StoreKey(Key{});  // a key without a known code
  mouse::AddMotion(input.dragX, input.dragY, input.wheel);
  return input.quit || quitSignal;
}

bool SecondsRanOut() {
  if (!options.seconds) return false;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return elapsed >= *options.seconds;
}

}  // namespace

bool session::AtKeyTest(unsigned long keyTests) {
  Backend& b = ActiveBackend();
  bool endRequested = GatherInput(b);
  timer::AdvanceAtKeyTest();
  b.Present(CurrentFrame());
  RecordFrame(false);
  PaceFrameLoop();
  if (options.frames && keyTests >= *options.frames) endRequested = true;
  return endRequested || SecondsRanOut();
}

bool session::WaitForInput() {
  Backend& b = ActiveBackend();
  const bool endRequested = GatherInput(b);
  b.Present(CurrentFrame());
  if (!endRequested) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return endRequested || SecondsRanOut();
}

std::string session::ReadLine() {
  std::string line;
  ActiveBackend().Present(CurrentFrame());
  if (!quitSignal) ActiveBackend().ReadLine(line);
  return line;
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

}  // namespace platform
