// The window backend (--video=window), over SDL2. The 320x200 indices go through a 256-entry
// colour table (rebuilt only when the DAC generation changes) into a streaming texture. The
// picture is shaped 4:3 by default: the texture is first blown up by whole numbers with nearest
// sampling to at least the window's size, and only that large copy is filtered down to the
// window, so pixels stay sharp and no row comes out thicker than its neighbours. When the window
// is an exact multiple the intermediate step is skipped and the result is plain nearest.
//
// Presenting never waits for the display: no vertical-sync wait is asked for, and a key test
// that comes sooner than one refresh period after the last presentation just returns.
//
// Keys: Alt+Enter and F11 toggle desktop fullscreen, F12 saves the screen in the capture folder
// (the session's SaveScreenshot says where on standard error and in the title), modifier keys
// alone are nothing, any other key is the program's key press, with its BIOS code; dragging with
// the left button and the wheel go to the mouse driver; closing the window asks the program to
// end. A line the program waits for is typed in the window, or in the terminal it was started
// from. The title is the program's name and its prompt, or for a few seconds a notice. In text
// mode the window shows black: the program's text goes to its standard output as usual.
// F9 asks the session to start or stop a recording, Pause and Ctrl-S to pause or go on, F8 for
// one frame while paused; a file dropped on the window is handed to the program (meshview shows
// a mesh so dropped).
#include <SDL.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.h"
#include "host/colour_words.h"
#include "host/session.h"
#include "pc/vga.h"

namespace host {
namespace {

constexpr int kTitleBarAllowance = 48;  // the window manager's frame, not part of the usable size
constexpr Uint64 kNoticeMilliseconds = 3000;  // how long the title shows a notice

bool IsModifierOnly(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

// The BIOS code of an SDL key: the keys without a character by their own scan codes, the typing
// keys through the character of the user's layout (so "+" is "+" wherever it sits) and the
// BIOS's translation for Shift and Ctrl.
pc::Key KeyOf(const SDL_Keysym& keysym) {
  switch (keysym.sym) {
    case SDLK_ESCAPE:
      return pc::kEscapeKey;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return pc::KeyForCharacter('\r');
    case SDLK_BACKSPACE:
      return pc::KeyForCharacter('\b');
    case SDLK_TAB:
      return pc::KeyForCharacter('\t');
    case SDLK_UP:
      return {pc::scan::kUp, 0};
    case SDLK_DOWN:
      return {pc::scan::kDown, 0};
    case SDLK_LEFT:
      return {pc::scan::kLeft, 0};
    case SDLK_RIGHT:
      return {pc::scan::kRight, 0};
    case SDLK_PAGEUP:
      return {pc::scan::kPageUp, 0};
    case SDLK_PAGEDOWN:
      return {pc::scan::kPageDown, 0};
    case SDLK_HOME:
      return {pc::scan::kHome, 0};
    case SDLK_END:
      return {pc::scan::kEnd, 0};
    case SDLK_INSERT:
      return {pc::scan::kInsert, 0};
    case SDLK_DELETE:
      return {pc::scan::kDelete, 0};
    case SDLK_KP_PLUS:
      return {pc::scan::kKeypadPlus, '+'};
    case SDLK_KP_MINUS:
      return {pc::scan::kKeypadMinus, '-'};
    default:
      break;
  }
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10)
    return {static_cast<std::uint8_t>(pc::scan::kF1 + (keysym.sym - SDLK_F1)), 0};
  if (keysym.sym < 0x20 || keysym.sym > 0x7E) return {};  // a key the PC keyboard lacks
  pc::Key key = pc::KeyForCharacter(static_cast<char>(keysym.sym));
  if ((keysym.mod & KMOD_CTRL) != 0 && key.character >= 'a' && key.character <= 'z') {
    key.character = static_cast<std::uint8_t>(key.character - 'a' + 1);
  } else if ((keysym.mod & KMOD_ALT) != 0) {
    key.character = 0;
  } else if ((keysym.mod & KMOD_SHIFT) != 0 && key.scanCode != 0) {
    key.character = pc::CharacterOfKey(key.scanCode, true);
  }
  return key;
}

bool HasValue(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const Options& options) : aspect_(options.aspect) {}
  ~WindowBackend() override { Shutdown(); }

  bool Open(const Options& options, std::string& why) {
    // SDL also tries Wayland, whose library complains about XDG_RUNTIME_DIR on standard error
    // when there is no Wayland display to be had: a stray line before our own message. So only
    // the kinds of display the environment names are tried, unless the user chose a driver.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
      // A Wayland display is found in XDG_RUNTIME_DIR unless it is named by a whole path.
      const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
      const bool wayland =
          HasValue("WAYLAND_DISPLAY") && (waylandDisplay[0] == '/' || HasValue("XDG_RUNTIME_DIR"));
      const bool x11 = HasValue("DISPLAY");
      if (!x11 && !wayland) {
        why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        if (HasValue("WAYLAND_DISPLAY")) why = "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not";
        return false;
      }
      if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and SIGTERM stay the session's
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The click that gives the window the focus is a click too: a drag may start with it. (SDL
    // otherwise drops a press that comes within 10 ms of the focus as it handles them, which on
    // a busy machine is any press that comes with the focus.)
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(why);
    initialised_ = true;
    // With no display SDL falls back to drivers that draw nowhere; a window nobody can see is
    // no window (unless the user chose such a driver through SDL_VIDEODRIVER).
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
      SDL_SetError("no display to open a window on");
      return Fail(why);
    }

    const int logicalHeight = aspect_ == Aspect::FourThree ? 240 : pc::vga::kHeight;
    int scale = options.scale;
    SDL_Rect desktop{0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &desktop);
    const int largest =
        std::max(1, std::min(desktop.w / pc::vga::kWidth, desktop.h / logicalHeight));
    if (scale > largest) {
      // An option this desktop cannot honour (the session reports it as a bad command line).
      why = "--scale=" + std::to_string(scale) + " is larger than the desktop (" +
            std::to_string(desktop.w) + "x" + std::to_string(desktop.h) +
            "): the largest that fits is --scale=" + std::to_string(largest);
      Shutdown();
      return false;
    }
    if (scale == 0) {
      SDL_Rect usable{0, 0, 640, 480};
      SDL_GetDisplayUsableBounds(0, &usable);
      scale = std::max(
          1, std::min(usable.w / pc::vga::kWidth, (usable.h - kTitleBarAllowance) / logicalHeight));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(ProgramTitle(CurrentProgram()).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, pc::vga::kWidth * scale,
                               logicalHeight * scale, flags);
    if (window_ == nullptr) return Fail(why);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return Fail(why);
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                pc::vga::kWidth, pc::vga::kHeight);
    if (screen_ == nullptr) return Fail(why);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    SDL_StopTextInput();  // only a line read takes text

    SDL_DisplayMode mode{};
    const int refresh =
        SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
                mode.refresh_rate > 0
            ? mode.refresh_rate
            : 60;
    presentInterval_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
    pumpInterval_ = SDL_GetPerformanceFrequency() / 1000;
    return true;
  }

  const char* Name() const override { return "window"; }

  void Present(const Frame& frame) override {
    frame_ = frame;
    haveFrame_ = true;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (!mustRedraw_ && now - lastPresent_ < presentInterval_) return;
    Draw();
    lastPresent_ = now;
  }

  // Shown at once: a program may print for a long while after leaving graphics without another
  // key test, and the window should not keep showing the old picture meanwhile.
  void ModeChanged(const Frame& frame) override {
    frame_ = frame;
    haveFrame_ = true;
    Draw();
    lastPresent_ = SDL_GetPerformanceCounter();
  }

  // Asking the X server for events costs far more than a key test of a fast loop; once a
  // millisecond is soon enough for any key.
  void Pump(Input& input) override {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now - lastPump_ >= pumpInterval_) {
      lastPump_ = now;
      SDL_Event event;
      while (SDL_PollEvent(&event)) Handle(event, input, nullptr);
    }
    if (closed_) input.quit = true;
    ExpireNotice();
    input.toggleRecording = toggleRecording_;
    input.togglePause = togglePause_;
    input.steps = steps_;
    input.droppedFiles = std::move(droppedFiles_);
    toggleRecording_ = togglePause_ = false;
    steps_ = 0;
    droppedFiles_.clear();
  }

  LineEnd ReadLine(std::string& line, bool quitKeys) override {
    line.clear();
    if (haveFrame_) Draw();
    SDL_StartTextInput();
    LineState state;
    state.quitKeys = quitKeys;
    Input ignored;
    const bool fromTerminalToo = ::isatty(0) == 1;
    while (!state.done && !state.quit && !closed_ && !QuitRequested()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 50)) Handle(event, ignored, &state);
      if (mustRedraw_ && haveFrame_) Draw();
      // The terminal hands over a line only once Enter ends it, so a ready one is whole.
      pollfd ready{0, POLLIN, 0};
      if (fromTerminalToo && ::poll(&ready, 1, 0) == 1) {
        ReadStandardInputLine(state.text);
        state.done = true;
      }
      ExpireNotice();
    }
    SDL_StopTextInput();
    line = state.text;
    return state.done ? LineEnd::Enter : LineEnd::Quit;
  }

  void ShowPrompt(const std::string& text) override {
    prompt_ = text;
    UpdateTitle();
  }

  void Shutdown() override {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (screen_ != nullptr) SDL_DestroyTexture(screen_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    prescaled_ = screen_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (initialised_) SDL_Quit();
    initialised_ = false;
  }

 private:
  struct LineState {
    std::string text;
    bool done = false;  // Enter
    bool quitKeys = false;
    bool quit = false;  // a quit key, when quitKeys
  };

  bool Fail(std::string& why) {
    why = SDL_GetError();
    Shutdown();
    return false;
  }

  void Handle(const SDL_Event& event, Input& input, LineState* line) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          mustRedraw_ = true;
        break;
      case SDL_TEXTINPUT:
        if (line != nullptr) line->text += event.text.text;
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          droppedFiles_.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
        if ((enter && alt) || key == SDLK_F11) {
          if (!event.key.repeat) ToggleFullscreen();
        } else if (key == SDLK_F12) {
          if (!event.key.repeat) SaveScreenshot();
        } else if (key == SDLK_F9) {
          // Kept until the next Pump: a press during a line read counts too.
          if (!event.key.repeat) toggleRecording_ = !toggleRecording_;
        } else if (key == SDLK_PAUSE || (key == SDLK_s && (event.key.keysym.mod & KMOD_CTRL))) {
          if (!event.key.repeat) togglePause_ = !togglePause_;
        } else if (key == SDLK_F8) {
          ++steps_;  // held down, it steps on at the key's repeat rate
        } else if (IsModifierOnly(key)) {
        } else if (line != nullptr) {
          if (line->quitKeys && IsQuitKey(KeyOf(event.key.keysym))) line->quit = true;
          if (enter) line->done = true;
          if (key == SDLK_BACKSPACE && !line->text.empty()) {
            // Drop one UTF-8 character: its continuation bytes, then its lead byte.
            while (!line->text.empty() && (line->text.back() & 0xC0) == 0x80) line->text.pop_back();
            if (!line->text.empty()) line->text.pop_back();
          }
        } else {
          Type(input, KeyOf(event.key.keysym));
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if ((event.motion.state & SDL_BUTTON_LMASK) != 0) AddDrag(event.motion, input);
        break;
      case SDL_MOUSEWHEEL:
        input.wheel +=
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        break;
      default:
        break;
    }
  }

  // Window units to screen pixels, through the output's pixels (finer than the window's units
  // on a high-DPI display) and the picture's place in them. The remainders carry over, so slow
  // movements add up.
  void AddDrag(const SDL_MouseMotionEvent& motion, Input& input) {
    int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
    const SDL_Rect dest = Destination();
    const long denominatorX = static_cast<long>(windowW) * dest.w;
    const long denominatorY = static_cast<long>(windowH) * dest.h;
    if (denominatorX <= 0 || denominatorY <= 0) return;
    dragRemainderX_ += static_cast<long>(motion.xrel) * outputW * pc::vga::kWidth;
    dragRemainderY_ += static_cast<long>(motion.yrel) * outputH * pc::vga::kHeight;
    input.dragX += static_cast<int>(dragRemainderX_ / denominatorX);
    input.dragY += static_cast<int>(dragRemainderY_ / denominatorY);
    dragRemainderX_ %= denominatorX;
    dragRemainderY_ %= denominatorY;
  }

  void ToggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    mustRedraw_ = true;
  }

  void SaveScreenshot() {
    if (haveFrame_ && frame_.graphics) host::SaveScreenshot(frame_);
  }

  // The title: the program's name (and its own version, if it has one) and its prompt; a notice
  // stands in for the prompt a while.
  void UpdateTitle() {
    if (window_ == nullptr) return;
    const std::string& detail = notice_.empty() ? prompt_ : notice_;
    std::string title = ProgramTitle(CurrentProgram());
    if (!detail.empty()) title += ": " + detail;
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void ShowNotice(const std::string& text) override {
    notice_ = text;
    noticeUntil_ = SDL_GetTicks64() + kNoticeMilliseconds;
    UpdateTitle();
  }

  void ExpireNotice() {
    if (notice_.empty() || SDL_GetTicks64() < noticeUntil_) return;
    notice_.clear();
    UpdateTitle();
  }

  // The largest rectangle of the picture's shape that fits the output, centred.
  SDL_Rect Destination() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const int shapeH = aspect_ == Aspect::FourThree ? 3 : 5;
    const int shapeW = aspect_ == Aspect::FourThree ? 4 : 8;
    SDL_Rect r{0, 0, w, h};
    if (static_cast<long>(w) * shapeH > static_cast<long>(h) * shapeW) {
      r.w = h * shapeW / shapeH;
    } else {
      r.h = w * shapeH / shapeW;
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
  }

  void UploadPicture() {
    const ColourWords& words = table_.For(*frame_.colours, frame_.colourGeneration);
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_, nullptr, &memory, &pitch) != 0) return;
    const std::uint8_t* source = frame_.pixels;
    for (int y = 0; y < pc::vga::kHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(memory) + y * pitch);
      for (int x = 0; x < pc::vga::kWidth; ++x) row[x] = words[*source++];
    }
    SDL_UnlockTexture(screen_);
  }

  // The whole-number enlargement for this destination, or null when nearest is exact.
  SDL_Texture* Prescaled(const SDL_Rect& dest) {
    if (dest.w % pc::vga::kWidth == 0 && dest.h % pc::vga::kHeight == 0) return nullptr;
    const int kx = (dest.w + pc::vga::kWidth - 1) / pc::vga::kWidth;
    const int ky = (dest.h + pc::vga::kHeight - 1) / pc::vga::kHeight;
    if (prescaled_ == nullptr || kx != prescaleX_ || ky != prescaleY_) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     pc::vga::kWidth * kx, pc::vga::kHeight * ky);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaleX_ = kx;
      prescaleY_ = ky;
    }
    return prescaled_;
  }

  void Draw() {
    mustRedraw_ = false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (haveFrame_ && frame_.graphics) {
      UploadPicture();
      const SDL_Rect dest = Destination();
      SDL_Texture* large = Prescaled(dest);
      if (large != nullptr && SDL_SetRenderTarget(renderer_, large) == 0) {
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, large, nullptr, &dest);
      } else {
        SDL_RenderCopy(renderer_, screen_, nullptr, &dest);
      }
    }
    SDL_RenderPresent(renderer_);
  }

  Aspect aspect_;
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaleX_ = 0, prescaleY_ = 0;
  ColourTable table_{WordOrder::Argb};  // the texture is ARGB8888
  Frame frame_{};
  bool haveFrame_ = false;
  bool mustRedraw_ = true;
  bool closed_ = false;
  Uint64 lastPresent_ = 0;
  Uint64 presentInterval_ = 0;
  Uint64 lastPump_ = 0;
  Uint64 pumpInterval_ = 0;
  std::string prompt_;
  std::string notice_;
  Uint64 noticeUntil_ = 0;
  long dragRemainderX_ = 0, dragRemainderY_ = 0;  // what is not yet a whole screen pixel
  bool toggleRecording_ = false;
  bool togglePause_ = false;
  int steps_ = 0;
  std::vector<std::string> droppedFiles_;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options& options, std::string& why) {
  auto backend = std::make_unique<WindowBackend>(options);
  if (!backend->Open(options, why)) return nullptr;
  return backend;
}

}  // namespace host
