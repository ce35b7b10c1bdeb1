// The window backend (--video=window), over SDL2: the window's presentation (window_screen.h:
// the picture, its shape and scaling, fullscreen, the title with the program's prompt or a
// notice) and its input (window_events.h: the program's keys, the mouse, a close, dropped files,
// and the host's keys for fullscreen, screenshots, recording, pause and step) behind the Backend
// interface. A line the program waits for is typed in the window, or in the terminal it was
// started from.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "host/backend.h"
#include "host/window/window_events.h"
#include "host/window/window_screen.h"

namespace host {
namespace {

class WindowBackend final : public Backend {
 public:
  WindowBackend() = default;
  ~WindowBackend() override { Shutdown(); }

  bool Open(const Options& options, std::string& why) {
    if (!screen_.Open(options, why)) return false;
    events_.Start();
    return true;
  }

  const char* Name() const override { return "window"; }

  void Present(const Frame& frame) override { screen_.Present(frame); }

  // Shown at once: a program may print for a long while after leaving graphics without another
  // key test, and the window should not keep showing the old picture meanwhile.
  void ModeChanged(const Frame& frame) override { screen_.PresentNow(frame); }

  void Pump(Input& input) override {
    events_.Poll(input);
    screen_.ExpireNotice();
  }

  LineEnd ReadLine(std::string& line, bool quitKeys) override {
    line.clear();
    screen_.Redraw();
    SDL_StartTextInput();
    window::LineState state;
    state.quitKeys = quitKeys;
    Input ignored;
    const bool fromTerminalToo = ::isatty(0) == 1;
    while (!state.done && !state.quit && !events_.Closed() && !QuitRequested()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 50)) events_.Handle(event, ignored, &state);
      screen_.RedrawIfWanted();
      // The terminal hands over a line only once Enter ends it, so a ready one is whole.
      pollfd ready{0, POLLIN, 0};
      if (fromTerminalToo && ::poll(&ready, 1, 0) == 1) {
        ReadStandardInputLine(state.text);
        state.done = true;
      }
      screen_.ExpireNotice();
    }
    SDL_StopTextInput();
    line = state.text;
    return state.done ? LineEnd::Enter : LineEnd::Quit;
  }

  void ShowPrompt(const std::string& text) override { screen_.ShowPrompt(text); }
  void ShowNotice(const std::string& text) override { screen_.ShowNotice(text); }

  void Shutdown() override { screen_.Close(); }

 private:
  window::Screen screen_;
  window::Events events_{screen_};
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options& options, std::string& why) {
  auto backend = std::make_unique<WindowBackend>();
  if (!backend->Open(options, why)) return nullptr;
  return backend;
}

}  // namespace host
