// SDL2 opened when a window is first wanted (see lazy_library.h): the forwarders of every SDL
// function the window backend calls. A run without a window never loads SDL or the libraries
// it brings (X11, Wayland, sound).
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/lazy_library.h"

namespace {

// Every SDL call the window code makes lands in a function of the same name here, which reaches
// the real one through this single Library object and passes the arguments on. The hand-written
// three, SDL_Init, SDL_GetError and SDL_SetError, also have to work when the lookup fails, so they
// share ownError. Screen::Open shows the path: SDL_Init returns non-zero, Screen::Fail asks
// SDL_GetError for the reason, and the text stored here is what the user reads.
host::lazy::Library sdl(VGA_SDL2_SONAME);

// What SDL_GetError says while SDL itself is not there: the last SDL_SetError, or why the
// library could not be opened.
std::string ownError;

}  // namespace

// Reports a missing library the way SDL reports a failed start, with a non-zero result, so
// Screen::Open needs no separate case for it.
extern "C" int SDL_Init(Uint32 flags) {
  using Pointer = int (*)(Uint32);
  // The static is set on the first call only. A null result is kept as well, so a failed lookup is
  // not tried again by later calls.
  static const auto function = reinterpret_cast<Pointer>(sdl.Function("SDL_Init"));
  if (function == nullptr) {
    // Stored before returning, because the caller learns only -1 and fetches the reason
    // afterwards.
    ownError = "SDL2 is not there (" + sdl.Error() + ")";
    return -1;
  }
  return function(flags);
}

// Once the real function is found, its answer is the only one used and ownError is not looked at.
extern "C" const char* SDL_GetError(void) {
  using Pointer = const char* (*)();
  static const auto function = reinterpret_cast<Pointer>(sdl.Function("SDL_GetError"));
  // The fallback pointer is into ownError and holds until that string is next assigned, so a
  // caller that keeps the text must copy it, as Screen::Fail does by assigning to a std::string.
  return function != nullptr ? function() : ownError.c_str();
}

// SDL's own is variadic: the message is formatted here and handed on as one string.
extern "C" int SDL_SetError(const char* format, ...) {
  // Holds 511 characters and the terminating zero; vsnprintf cuts a longer message there.
  char message[512];
  // C++ has no way to hand received variadic arguments on to another "..." function, which is why
  // they are used up here.
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  using Pointer = int (*)(const char*, ...);
  // The pointer type keeps the "..." because a variadic function must be called through a variadic
  // type; some platforms pass such arguments differently.
  static const auto function = reinterpret_cast<Pointer>(sdl.Function("SDL_SetError"));
  if (function == nullptr) {
    // Copies the text, since the buffer ends with this call.
    ownError = message;
    return -1;
  }
  // The text goes as an argument to "%s", not as the format: a percent sign already in it, as in
  // "50% done", would otherwise be read as a conversion with no argument behind it.
  return function("%s", message);
}

// clang-format off
VGA_LAZY_FUNCTION(sdl, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags), nullptr)
VGA_LAZY_FUNCTION(sdl, SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h), nullptr)
VGA_LAZY_FUNCTION(sdl, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags), nullptr)
VGA_LAZY_FUNCTION(sdl, void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer), )
VGA_LAZY_FUNCTION(sdl, void, SDL_DestroyTexture, (SDL_Texture* texture), (texture), )
VGA_LAZY_FUNCTION(sdl, void, SDL_DestroyWindow, (SDL_Window* window), (window), )
VGA_LAZY_FUNCTION(sdl, int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode), -1)
VGA_LAZY_FUNCTION(sdl, const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
VGA_LAZY_FUNCTION(sdl, int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
VGA_LAZY_FUNCTION(sdl, Uint64, SDL_GetPerformanceCounter, (void), (), 0)
VGA_LAZY_FUNCTION(sdl, Uint64, SDL_GetPerformanceFrequency, (void), (), 1)
VGA_LAZY_FUNCTION(sdl, int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h), (renderer, w, h), -1)
VGA_LAZY_FUNCTION(sdl, Uint64, SDL_GetTicks64, (void), (), 0)
VGA_LAZY_FUNCTION(sdl, int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window), -1)
VGA_LAZY_FUNCTION(sdl, Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window), 0)
VGA_LAZY_FUNCTION(sdl, void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h), )
VGA_LAZY_FUNCTION(sdl, int, SDL_LockTexture, (SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch), (texture, rect, pixels, pitch), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_PollEvent, (SDL_Event* event), (event), 0)
VGA_LAZY_FUNCTION(sdl, void, SDL_Quit, (void), (), )
VGA_LAZY_FUNCTION(sdl, int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_RenderCopy, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const SDL_Rect* destination), (renderer, texture, source, destination), -1)
VGA_LAZY_FUNCTION(sdl, void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer), )
VGA_LAZY_FUNCTION(sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
VGA_LAZY_FUNCTION(sdl, int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_SetRenderTarget, (SDL_Renderer* renderer, SDL_Texture* texture), (renderer, texture), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_SetTextureScaleMode, (SDL_Texture* texture, SDL_ScaleMode scaleMode), (texture, scaleMode), -1)
VGA_LAZY_FUNCTION(sdl, int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags), -1)
VGA_LAZY_FUNCTION(sdl, void, SDL_SetWindowTitle, (SDL_Window* window, const char* title), (window, title), )
VGA_LAZY_FUNCTION(sdl, void, SDL_StartTextInput, (void), (), )
VGA_LAZY_FUNCTION(sdl, void, SDL_StopTextInput, (void), (), )
VGA_LAZY_FUNCTION(sdl, void, SDL_UnlockTexture, (SDL_Texture* texture), (texture), )
VGA_LAZY_FUNCTION(sdl, void, SDL_free, (void* memory), (memory), )
VGA_LAZY_FUNCTION(sdl, int, SDL_WaitEventTimeout, (SDL_Event* event, int timeout), (event, timeout), 0)
// clang-format on
