// The window's input: SDL's events turned into what the session takes (host::Input). Any key but
// the host's is the program's key press, with its BIOS code; modifier keys alone are nothing;
// dragging with the left button and the wheel go to the mouse driver; closing the window asks
// the program to end; a file dropped on the window is handed to the program. The host's keys:
// Alt+Enter and F11 toggle fullscreen and F12 saves the screen (both at once, on the window's
// Screen), F9 asks the session to start or stop a recording, Pause and Ctrl-S to pause or go on,
// F8 for one frame while paused (kept until the session's next look, so a press during a line
// read counts too). During a line read the typed text and the keys that edit it go to the line.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/backend.h"
#include "host/window/window_screen.h"

namespace host::window {

// A line being typed in the window.
struct LineState {
  std::string text;
  bool done = false;  // Enter
  bool quitKeys = false;
  bool quit = false;  // a quit key, when quitKeys
};

class Events {
 public:
  explicit Events(Screen& screen) : screen_(screen) {}

  // Once SDL's video is there: no text is taken until a line read asks for it.
  void Start();

  // The events since the last look, into `input`, with the host's keys gathered since then. SDL
  // is asked at most once a millisecond: asking the X server costs far more than a key test of a
  // fast loop, and once a millisecond is soon enough for any key.
  void Poll(Input& input);

  // One event: into `input`, or during a line read into `line` (null otherwise), where the
  // program's keys edit the line instead.
  void Handle(const SDL_Event& event, Input& input, LineState* line);

  // The window was closed (or SDL was asked to quit).
  bool Closed() const { return closed_; }

 private:
  void AddDrag(const SDL_MouseMotionEvent& motion, Input& input);

  Screen& screen_;
  bool closed_ = false;
  Uint64 lastPoll_ = 0;
  Uint64 pollInterval_ = 0;
  long dragRemainderX_ = 0, dragRemainderY_ = 0;  // what is not yet a whole screen pixel
  bool toggleRecording_ = false;
  bool togglePause_ = false;
  int steps_ = 0;
  std::vector<std::string> droppedFiles_;
};

}  // namespace host::window
