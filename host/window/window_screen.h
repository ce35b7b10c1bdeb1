// The window's presentation, over SDL2: SDL's video, the window and the picture in it, shaped 4:3
// by default (or square pixels), fullscreen on and off, F12's screenshot of what it shows, and
// the title with the program's prompt or a notice. The window backend (window_backend.cpp) owns
// one, and its events (window_events.h) act on it.
#pragma once

#include <SDL.h>

#include <string>

#include "host/backend.h"
#include "host/colour_words.h"
#include "host/options.h"

namespace host::window {

// How far a movement in window units goes in screen pixels, along each axis: x window units are
// x * numeratorX / denominatorX screen pixels (y likewise). A denominator of zero or less: the
// picture has no size to move over.
struct UnitsToPixels {
  long numeratorX = 0, denominatorX = 0;
  long numeratorY = 0, denominatorY = 0;
};

class Screen {
 public:
  Screen() = default;
  ~Screen() { Close(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Starts SDL's video and opens the window at --scale (or the largest that fits) and --aspect,
  // fullscreen with --fullscreen. False with the reason in `why` (and everything closed again):
  // no display, or a --scale the desktop cannot honour (the reason then begins with the option).
  bool Open(const Options& options, std::string& why);
  // Closes the window and SDL; nothing when there is none.
  void Close();

  // The frame of a key test, shown when the window needs drawing or one refresh period has gone
  // by since the last presentation; otherwise only kept.
  void Present(const Frame& frame);
  // The frame shown at once (a change of mode).
  void PresentNow(const Frame& frame);
  // The frame last given drawn again, when there is one: always, or only when the window needs
  // it (it was uncovered or resized).
  void Redraw();
  void RedrawIfWanted();
  // The window was uncovered or resized: the next presentation draws.
  void WantRedraw() { mustRedraw_ = true; }

  void ToggleFullscreen();
  // F12: what the window shows saved in the capture folder (host::SaveScreenshot); nothing in
  // text mode.
  void SaveScreenshot();

  // The title: the program's name and its prompt; a notice stands in for the prompt a few
  // seconds, until ExpireNotice finds it old.
  void ShowPrompt(const std::string& text);
  void ShowNotice(const std::string& text);
  void ExpireNotice();

  // Window units to screen pixels, through the output's pixels (finer than the window's units on
  // a high-DPI display) and the picture's place in them.
  UnitsToPixels WindowUnitsToPixels() const;

 private:
  bool Fail(std::string& why);
  void UpdateTitle();
  SDL_Rect Destination() const;
  void UploadPicture();
  SDL_Texture* Prescaled(const SDL_Rect& dest);
  void Draw();

  Aspect aspect_ = Aspect::FourThree;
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
  Uint64 lastPresent_ = 0;
  Uint64 presentInterval_ = 0;
  std::string prompt_;
  std::string notice_;
  Uint64 noticeUntil_ = 0;
};

}  // namespace host::window
