// The window's presentation; see window_screen.h. The 320x200 indices go through a 256-entry
// colour table (rebuilt only when the DAC generation changes) into a streaming texture. The
// picture is shaped 4:3 by default: the texture is first blown up by whole numbers with nearest
// sampling to at least the window's size, and only that large copy is filtered down to the
// window, so pixels stay sharp and no row comes out thicker than its neighbours. When the window
// is an exact multiple the intermediate step is skipped and the result is plain nearest.
//
// Presenting never waits for the display: no vertical-sync wait is asked for, and a key test
// that comes sooner than one refresh period after the last presentation just returns. In text
// mode the window shows black: the program's text goes to its standard output as usual.
#include "host/window/window_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/session.h"
#include "pc/vga.h"

namespace host::window {
namespace {

constexpr int kTitleBarAllowance = 48;  // the window manager's frame, not part of the usable size
constexpr Uint64 kNoticeMilliseconds = 3000;  // how long the title shows a notice

bool HasValue(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool Screen::Open(const Options& options, std::string& why) {
  aspect_ = options.aspect;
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
  const int largest = std::max(1, std::min(desktop.w / pc::vga::kWidth, desktop.h / logicalHeight));
  if (scale > largest) {
    // An option this desktop cannot honour (the session reports it as a bad command line).
    why = "--scale=" + std::to_string(scale) + " is larger than the desktop (" +
          std::to_string(desktop.w) + "x" + std::to_string(desktop.h) +
          "): the largest that fits is --scale=" + std::to_string(largest);
    Close();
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
                             SDL_WINDOWPOS_CENTERED, pc::vga::kWidth * scale, logicalHeight * scale,
                             flags);
  if (window_ == nullptr) return Fail(why);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return Fail(why);
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              pc::vga::kWidth, pc::vga::kHeight);
  if (screen_ == nullptr) return Fail(why);
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);

  SDL_DisplayMode mode{};
  const int refresh =
      SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
              mode.refresh_rate > 0
          ? mode.refresh_rate
          : 60;
  presentInterval_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
  return true;
}

void Screen::Close() {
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

bool Screen::Fail(std::string& why) {
  why = SDL_GetError();
  Close();
  return false;
}

void Screen::Present(const Frame& frame) {
  frame_ = frame;
  haveFrame_ = true;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (!mustRedraw_ && now - lastPresent_ < presentInterval_) return;
  Draw();
  lastPresent_ = now;
}

void Screen::PresentNow(const Frame& frame) {
  frame_ = frame;
  haveFrame_ = true;
  Draw();
  lastPresent_ = SDL_GetPerformanceCounter();
}

void Screen::Redraw() {
  if (haveFrame_) Draw();
}

void Screen::RedrawIfWanted() {
  if (mustRedraw_ && haveFrame_) Draw();
}

void Screen::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  mustRedraw_ = true;
}

void Screen::SaveScreenshot() {
  if (haveFrame_ && frame_.graphics) host::SaveScreenshot(frame_);
}

void Screen::ShowPrompt(const std::string& text) {
  prompt_ = text;
  UpdateTitle();
}

void Screen::ShowNotice(const std::string& text) {
  notice_ = text;
  noticeUntil_ = SDL_GetTicks64() + kNoticeMilliseconds;
  UpdateTitle();
}

void Screen::ExpireNotice() {
  if (notice_.empty() || SDL_GetTicks64() < noticeUntil_) return;
  notice_.clear();
  UpdateTitle();
}

// The program's name (and its own version, if it has one), then the notice or the prompt.
void Screen::UpdateTitle() {
  if (window_ == nullptr) return;
  const std::string& detail = notice_.empty() ? prompt_ : notice_;
  std::string title = ProgramTitle(CurrentProgram());
  if (!detail.empty()) title += ": " + detail;
  SDL_SetWindowTitle(window_, title.c_str());
}

UnitsToPixels Screen::WindowUnitsToPixels() const {
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  const SDL_Rect dest = Destination();
  return {static_cast<long>(outputW) * pc::vga::kWidth, static_cast<long>(windowW) * dest.w,
          static_cast<long>(outputH) * pc::vga::kHeight, static_cast<long>(windowH) * dest.h};
}

// The largest rectangle of the picture's shape that fits the output, centred.
SDL_Rect Screen::Destination() const {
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

void Screen::UploadPicture() {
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
SDL_Texture* Screen::Prescaled(const SDL_Rect& dest) {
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

void Screen::Draw() {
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

}  // namespace host::window
