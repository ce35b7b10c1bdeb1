// The running session: applying the options, choosing the backend, the frame boundary of the
// key test, the pause, signals and the way out. What the run writes for the user (--screenshot,
// the recordings, F12, the frame digest) is outputs.h's.
#include "host/session.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

#include "host/backend.h"
#include "host/config_file.h"
#include "host/folders.h"
#include "host/outputs.h"
#include "pc/console.h"
#include "pc/dac.h"
#include "pc/heap.h"
#include "pc/host_link.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/notices.h"
#include "pc/runtime.h"
#include "pc/timer.h"
#include "pc/vga.h"

namespace host {
namespace {

Options options;
ProgramInfo program{.name = "program"};
std::unique_ptr<Backend> backend;
std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
volatile sig_atomic_t quitSignal = 0;
bool shutDown = false;
std::chrono::steady_clock::time_point nextFrameDue;  // --max-fps
int framesPerSecond = 0;  // the pace in force: --max-fps, or kWatchedFps where someone watches

// The pause (Pause or Ctrl-S) and the step (F8): the key test that finds the run paused waits
// until it goes on, or for a step, which lets exactly one frame be drawn.
bool paused = false;
int stepsWanted = 0;
constexpr const char* kPausedLine = "paused; Pause or Ctrl-S goes on, F8 draws one more frame";
std::string prompt;  // the program's, shown again when the run goes on

std::deque<std::string> droppedFiles;  // dropped on the window, not yet taken by the program

Frame CurrentFrame() {
  return Frame{pc::vga::VideoMemory(), &pc::dac::Current(), pc::dac::Generation(),
               pc::vga::InGraphicsMode()};
}

Backend& ActiveBackend() {
  if (!backend) backend = MakeHeadlessBackend();
  return *backend;
}

// The exit handler. A run that ends well writes its outputs; one that fails (any other exit
// code) leaves existing outputs untouched. A requested output that cannot be written makes a
// run that ended well a failure, exit code 1.
void RestoreDisplay() {
  if (shutDown) return;
  shutDown = true;
  std::fflush(stdout);
  const bool outputsWritten = outputs::Finish(pc::EndingCode() == 0, backend.get());
  if (backend) backend->Shutdown();
  pc::notices::WriteAtExit();
  if (!outputsWritten) {
    // Already inside exit: the code can only change by ending here.
    std::fflush(nullptr);
    ::_exit(1);
  }
}

// The error and one usage line, as command-line tools answer a mistake; the whole text is a
// --help away.
[[noreturn]] void BadCommandLine(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n%s'%s --help' lists the options, keys and files.\n", program.name,
               error.c_str(), UsageLine(program).c_str(), program.name);
  std::exit(2);
}

[[noreturn]] void CannotShow(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program.name, why.c_str());
  pc::Exit(1);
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
  // A backend's reason that names an option is an option this machine cannot honour (a --scale
  // larger than the desktop, a --terminal-pixels this build has not): a bad command line,
  // whichever backend would have come next.
  const auto refusedOption = [&why] {
    if (why.starts_with("--")) BadCommandLine(why);
  };
  switch (options.video) {
    case VideoKind::None:
      return MakeHeadlessBackend();
    case VideoKind::Window:
      if (auto b = MakeWindowBackend(options, why)) return b;
      refusedOption();
      CannotShow("cannot open a window: " + why);
    case VideoKind::Terminal:
      if (auto b = MakeTerminalBackend(options, why)) return b;
      refusedOption();
      CannotShow("cannot use the terminal: " + why);
    case VideoKind::Auto:
      break;
  }
  if (DisplayAvailable()) {
    if (auto b = MakeWindowBackend(options, why)) return b;
    refusedOption();
  }
  if (::isatty(1) == 1) {
    if (auto b = MakeTerminalBackend(options, why)) return b;
    refusedOption();
  }
  return MakeHeadlessBackend();
}

// The time of one frame at the pace in force; at no pace, that of the VGA's refresh (a step's
// worth of time when paused).
double FrameSeconds() {
  return 1.0 / (framesPerSecond > 0 ? framesPerSecond : kWatchedFps);
}

// The pace: wait for the next frame's due time. Waits run a little long, so the schedule keeps
// its own beat; only a frame later than a whole period moves it, so the following frames do
// not rush to catch up.
void PaceFrameLoop(Backend& b) {
  if (framesPerSecond == 0) return;
  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FrameSeconds()));
  const auto now = Clock::now();
  if (nextFrameDue + period < now) nextFrameDue = now;  // a slow frame: start afresh from now
  for (auto left = nextFrameDue - now; left > Clock::duration::zero();
       left = nextFrameDue - Clock::now()) {
    b.Wait(left);
  }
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

// What the machine hands over to the session at its frame boundary, its line reads and its mode
// changes.
class SessionLink final : public pc::HostLink {
 public:
  bool AtKeyTest(unsigned long keyTests) override;
  bool WaitForInput() override;
  std::string ReadLine() override;
  void EnteredGraphicsMode() override;
  void LeavingGraphicsMode() override;
  void EnteredTextMode() override;
};
SessionLink sessionLink;

// The options in force: the command line over the config file over the defaults. A bad command
// line or a bad config file ends the run here, before anything is shown.
void TakeOptions(int argc, char** argv) {
  Options line;
  if (auto error = ParseOptions(argc, argv, line)) BadCommandLine(*error);
  if (line.help || line.version) {
    options = line;
    return;
  }
  std::string configFile = "none (--no-config)";
  std::vector<Setting> settings;
#ifdef __EMSCRIPTEN__
  // The page has no config file: its options come from its address.
  if (!line.config.empty()) BadCommandLine("the browser build reads no config file");
  configFile = "none (the browser build reads none)";
#else
  if (!line.noConfig) {
    const std::string path = line.config.empty() ? DefaultConfigPath() : line.config;
    bool found = false;
    if (path.empty()) {
      configFile = "none (no home folder to look in)";
    } else if (auto error =
                   ReadConfigFile(path, !line.config.empty(), program.name, settings, found)) {
      std::fprintf(stderr, "%s: %s\n", program.name, error->c_str());
      std::exit(2);
    } else {
      configFile = path + (found ? "" : " (not there)");
    }
  }
#endif
  std::map<std::string, std::string> sources;
  for (const Setting& setting : settings) {
    ApplySetting(setting, options);  // checked as the file was read
    sources[setting.option] = setting.source;
  }
  std::vector<std::string> given;
  if (auto error = ParseOptions(argc, argv, options, &given)) BadCommandLine(*error);
  for (const std::string& name : given) sources[name] = "command line";
  if (options.printConfig) {
    std::fputs(PrintedConfig(program, options, sources, configFile).c_str(), stdout);
    std::exit(0);
  }
}

}  // namespace

void Start(int argc, char** argv, const ProgramInfo& info) {
  program = info;
  TakeOptions(argc, argv);
  const Folders folders = FindFolders();
  if (options.help) {
    std::fputs(Usage(program, FoldersHelp(folders, program)).c_str(), stdout);
    std::exit(0);
  }
  if (options.version) {
    std::printf("%s\n", VersionLine(info).c_str());
    std::exit(0);
  }
  TellFolders(folders);
  if (!folders.problem.empty()) pc::notices::Add(std::string(info.name) + ": " + folders.problem);
  if (!options.ignored.empty() && !*info.operands) {
    std::string names;
    for (const std::string& arg : options.ignored) names += " " + arg;
    std::fprintf(stderr, "%s: ignoring arguments that are not options:%s\n", info.name,
                 names.c_str());
  }
  pc::heap::SetCapacity(options.heapBytes);
  if (options.ticksPerFrame) pc::timer::UseVirtualClock(*options.ticksPerFrame);
  InstallSignalHandlers();
  pc::AttachHost(&sessionLink);
  std::atexit(RestoreDisplay);
  if (auto error = outputs::Prepare()) CannotShow(*error);
  backend = OpenBackend();
  // Where a person watches, the frame loop goes at the pace the programs were made to be seen
  // at; headless runs (tests, recordings on the virtual clock) go as fast as they draw.
  framesPerSecond =
      options.maxFps.value_or(std::string_view(backend->Name()) == "none" ? 0 : kWatchedFps);
  if (auto error = outputs::StartRecording()) CannotShow(*error);
  // --seconds counts from here, where the program's run begins: opening a window or a video
  // encoder (a few tenths of a second for FFmpeg's libraries) must not shorten the run or its
  // recording.
  started = std::chrono::steady_clock::now();
}

bool QuitRequested() {
  return quitSignal != 0;
}

const Options& CurrentOptions() {
  return options;
}
const ProgramInfo& CurrentProgram() {
  return program;
}
const std::vector<std::string>& Operands() {
  return options.ignored;
}
const char* BackendName() {
  return ActiveBackend().Name();
}

namespace {

// The end --quit-code asks for. It is a normal end all the same (the user chose it), so the
// screenshot and the recording are written as after any key; only the exit code tells.
[[noreturn]] void EndOnQuit() {
  std::exit(*options.quitCode);
}

// --quit-code: a script playing several programs tells "stop everything" (q, Escape, Ctrl-C, a
// closed window) from "next" (any other key) by the exit code; the program ends at once, in
// every wait: the key test, a key read, a line read (the backend's, which sees the quit keys as
// they are typed, or the key watch of --enter-after).
void QuitIfAsked(const Input& input) {
  if (!options.quitCode) return;
  bool quit = input.quit || quitSignal != 0;
  for (const pc::Key key : input.keys) quit = quit || IsQuitKey(key);
  if (quit) EndOnQuit();
}

// The host's keys: Pause (or Ctrl-S) pauses and goes on; F8 steps one frame while paused and
// pauses a run that goes on. Files dropped on the window wait for the program.
void TakeHostInput(Input& input) {
  if (input.togglePause) paused = !paused;
  for (int i = 0; i < input.steps; ++i) {
    if (paused) ++stepsWanted;
    paused = true;
  }
  for (std::string& file : input.droppedFiles) droppedFiles.push_back(std::move(file));
  if (input.toggleRecording) outputs::ToggleRecording(backend.get());
}

// The backend's input since the last look: keys into the keyboard buffer, the mouse's motion to
// the mouse driver. True when the user asked the program to end.
bool GatherInput(Backend& b) {
  Input input;
  b.Pump(input);
  QuitIfAsked(input);
  for (const pc::Key key : input.keys) pc::StoreKey(key);
  if (input.keyPressed && input.keys.empty())
    pc::StoreKey(pc::Key{});  // a key without a known code
  pc::mouse::AddMotion(input.dragX, input.dragY, input.wheel);
  TakeHostInput(input);
  return input.quit || quitSignal;
}

bool SecondsRanOut() {
  if (!options.seconds) return false;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return elapsed >= *options.seconds;
}

void ShowPauseOrPrompt(Backend& b) {
  b.ShowPrompt(paused ? kPausedLine : prompt);
  b.ShowPaused(paused);
}

// A key test that finds the run paused: the picture stays, the program's clock stands (its real
// time held, its virtual clock moving only at key tests, which wait here), and input is taken:
// the program's keys wait for it in the keyboard buffer, the host's keys and the way out act at
// once. Returns when the run goes on, or for a step with time held and moved on by one frame's
// worth, so the next frame is drawn at exactly that time and its key test pauses again. True when
// the run is to end.
bool WaitWhilePaused(Backend& b) {
  using Clock = std::chrono::steady_clock;
  const auto since = Clock::now();
  pc::timer::HoldTime();
  ShowPauseOrPrompt(b);
  bool end = false;
  while (paused && stepsWanted == 0 && !end) {
    b.Present(CurrentFrame());
    b.Wait(std::chrono::milliseconds(10));
    end = GatherInput(b);
  }
  // --seconds count the time the program ran, and the pace starts afresh.
  started += Clock::now() - since;
  nextFrameDue = Clock::now();
  if (end) paused = false;  // the way out draws no more frames: nothing is to wait any more
  if (paused && stepsWanted > 0 && !end) {
    --stepsWanted;
    pc::timer::MoveHeldTime(FrameSeconds());
    return false;
  }
  stepsWanted = 0;
  pc::timer::ReleaseTime();
  ShowPauseOrPrompt(b);
  return end;
}

}  // namespace

bool SessionLink::AtKeyTest(unsigned long keyTests) {
  Backend& b = ActiveBackend();
  outputs::DigestFrame();
  bool endRequested = GatherInput(b);
  if (paused && !endRequested) endRequested = WaitWhilePaused(b);
  pc::timer::AdvanceAtKeyTest();
  b.Present(CurrentFrame());
  outputs::RecordScreen();
  PaceFrameLoop(b);
  if (options.frames && keyTests >= *options.frames) endRequested = true;
  return endRequested || SecondsRanOut();
}

bool SessionLink::WaitForInput() {
  Backend& b = ActiveBackend();
  const bool endRequested = GatherInput(b);
  b.Present(CurrentFrame());
  outputs::RecordScreen();
  if (!endRequested) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return endRequested || SecondsRanOut();
}

namespace {

// --enter-after: the wait for Enter watches the keys instead of reading a line, the screen
// presented meanwhile. Enter answers it; any other key answers it too and stays in the keyboard
// buffer as the program's key press (so a program that ends on a key ends: a showreel's "skip");
// after the seconds it answers itself.
void AwaitEnterFor(double seconds) {
  Backend& b = ActiveBackend();
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    Input input;
    b.Pump(input);
    QuitIfAsked(input);
    if (input.quit || quitSignal) return;
    TakeHostInput(input);
    for (const pc::Key key : input.keys) {
      if (key.character != '\r') pc::StoreKey(key);
    }
    if (input.keyPressed && input.keys.empty()) pc::StoreKey(pc::Key{});
    if (input.keyPressed) return;
    b.Present(CurrentFrame());
    b.Wait(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::string SessionLink::ReadLine() {
  std::string line;
  // The picture waiting for Enter is a frame too.
  if (pc::vga::InGraphicsMode()) outputs::DigestFrame();
  ActiveBackend().Present(CurrentFrame());
  outputs::RecordScreen();  // the picture stays on screen while the line is typed
  bool quit = quitSignal != 0;
  if (options.enterAfter) {
    AwaitEnterFor(*options.enterAfter);
  } else if (!quit) {
    quit = ActiveBackend().ReadLine(line, options.quitCode.has_value()) == LineEnd::Quit;
  }
  outputs::RecordScreen();
  if (options.quitCode && (quit || quitSignal)) EndOnQuit();
  // What follows a wait for Enter (lens's glow) gets all of its --seconds, however long the wait.
  started = std::chrono::steady_clock::now();
  return line;
}

void SessionLink::EnteredGraphicsMode() {
  if (backend) backend->ModeChanged(CurrentFrame());
  outputs::HoldRecording();
}

void SessionLink::LeavingGraphicsMode() {
  outputs::KeepScreen();
  outputs::RecordScreen(true);
}

void SessionLink::EnteredTextMode() {
  if (backend) backend->ModeChanged(CurrentFrame());
  pc::notices::WritePending();  // now the user sees text again
}

void Prompt(const std::string& text) {
  prompt = text;
  if (!paused) ActiveBackend().ShowPrompt(text);
}

bool TakeDroppedFile(std::string& path) {
  if (droppedFiles.empty()) return false;
  path = std::move(droppedFiles.front());
  droppedFiles.pop_front();
  return true;
}

void Notice(const std::string& text) {
  ActiveBackend().ShowNotice(text);
}

std::string SaveScreenshot(const Frame& frame) {
  return outputs::SaveScreenshot(frame, ActiveBackend());
}

}  // namespace host
