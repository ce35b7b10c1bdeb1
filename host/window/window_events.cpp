// The window's input; see window_events.h.
#include "host/window/window_events.h"

#include <cstdint>
#include <utility>

#include "pc/keyboard.h"

namespace host::window {
namespace {

// Turns SDL's events into the session's Input or into edits of a line being typed. Poll drains the
// queue through Handle without a line, while WindowBackend::ReadLine waits for events itself and
// gives Handle its LineState. Toggles, steps, dropped files and the close flag collect in members
// on both paths and reach the session at the next Poll; wheel and drag movement go straight into
// the Input passed in, which a line read discards. Start comes first, as it sets the interval Poll
// keeps to.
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
  // The named keys come first because Escape, Enter, Backspace, Tab and Delete have SDL codes
  // outside 0x20 to 0x7E and would be turned away by the range test below.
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
  // SDL numbers F1 to F10 in a row, so F3 becomes kF1 + 2. Handle takes F8 and F9 before it calls
  // this.
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10)
    return {static_cast<std::uint8_t>(pc::scan::kF1 + (keysym.sym - SDLK_F1)), 0};
  if (keysym.sym < 0x20 || keysym.sym > 0x7E) return {};  // a key the PC keyboard lacks
  // SDL gives the key's character without modifiers, so they are applied here: Ctrl with a letter
  // first, then Alt, then Shift.
  pc::Key key = pc::KeyForCharacter(static_cast<char>(keysym.sym));
  if ((keysym.mod & KMOD_CTRL) != 0 && key.character >= 'a' && key.character <= 'z') {
    // Ctrl with 'c' gives 'c' - 'a' + 1 = 3.
    key.character = static_cast<std::uint8_t>(key.character - 'a' + 1);
  } else if ((keysym.mod & KMOD_ALT) != 0) {
    // With Alt only the scan code tells the keys apart.
    key.character = 0;
  } else if ((keysym.mod & KMOD_SHIFT) != 0 && key.scanCode != 0) {
    key.character = pc::CharacterOfKey(key.scanCode, true);
  }
  return key;
}

}  // namespace

void Events::Start() {
  SDL_StopTextInput();  // only a line read takes text
  // Counter ticks in a millisecond: 1,000,000 for a counter of 1,000,000,000 ticks a second.
  pollInterval_ = SDL_GetPerformanceFrequency() / 1000;
}

void Events::Poll(Input& input) {
  const Uint64 now = SDL_GetPerformanceCounter();
  if (now - lastPoll_ >= pollInterval_) {
    lastPoll_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, input, nullptr);
  }
  // closed_ is not reset, so every later Poll asks to quit again.
  if (closed_) input.quit = true;
  input.toggleRecording = toggleRecording_;
  input.togglePause = togglePause_;
  input.steps = steps_;
  input.droppedFiles = std::move(droppedFiles_);
  toggleRecording_ = togglePause_ = false;
  steps_ = 0;
  // A moved-from vector has no promised contents; clearing it keeps old files from being handed
  // over twice.
  droppedFiles_.clear();
}

// The host's keys are tested before the line and the program, so they work during a line read and
// neither of those sees them.
void Events::Handle(const SDL_Event& event, Input& input, LineState* line) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        screen_.WantRedraw();
      break;
    case SDL_TEXTINPUT:
      if (line != nullptr) line->text += event.text.text;
      break;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        droppedFiles_.emplace_back(event.drop.file);
        // SDL leaves the name to the receiver to free, which must wait until the string above has
        // copied it.
        SDL_free(event.drop.file);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
      if ((enter && alt) || key == SDLK_F11) {
        // Repeats are ignored, or a held key would flip the window back and forth.
        if (!event.key.repeat) screen_.ToggleFullscreen();
      } else if (key == SDLK_F12) {
        if (!event.key.repeat) screen_.SaveScreenshot();
      } else if (key == SDLK_F9) {
        // Kept until the next Poll: a press during a line read counts too.
        if (!event.key.repeat) toggleRecording_ = !toggleRecording_;
      } else if (key == SDLK_PAUSE || (key == SDLK_s && (event.key.keysym.mod & KMOD_CTRL))) {
        // Two presses before the next Poll cancel out.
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
          // For "é", bytes C3 A9, the loop removes A9 and this removes C3; plain ASCII skips the
          // loop.
          if (!line->text.empty()) line->text.pop_back();
        }
      } else {
        // Repeats are let through here, so a held key types again.
        Type(input, KeyOf(event.key.keysym));
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if ((event.motion.state & SDL_BUTTON_LMASK) != 0) AddDrag(event.motion, input);
      break;
    case SDL_MOUSEWHEEL:
      // A flipped wheel reports the opposite sign; negating it gives one direction for both
      // settings.
      input.wheel +=
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      break;
    default:
      break;
  }
}

// The motion in screen pixels; the remainders carry over, so slow movements add up.
void Events::AddDrag(const SDL_MouseMotionEvent& motion, Input& input) {
  const UnitsToPixels scale = screen_.WindowUnitsToPixels();
  // A window or picture of no size would make the divisions below divide by zero.
  if (scale.denominatorX <= 0 || scale.denominatorY <= 0) return;
  // In a 640x480 window with as many output pixels, the fraction is 204800/409600: one unit right
  // adds no pixel and leaves 204800, the next makes it 409600 and adds one.
  dragRemainderX_ += static_cast<long>(motion.xrel) * scale.numeratorX;
  dragRemainderY_ += static_cast<long>(motion.yrel) * scale.numeratorY;
  input.dragX += static_cast<int>(dragRemainderX_ / scale.denominatorX);
  input.dragY += static_cast<int>(dragRemainderY_ / scale.denominatorY);
  // Taken after the division, which needs the full sum. Both round toward zero, so three units
  // left give -1 and leave -204800, mirroring a move right.
  dragRemainderX_ %= scale.denominatorX;
  dragRemainderY_ %= scale.denominatorY;
}

}  // namespace host::window
