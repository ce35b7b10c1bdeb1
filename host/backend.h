// The seam between the emulated PC and the screen a person looks at. A backend shows the VGA
// picture through the DAC colours, gathers input, and reads lines of text. The headless backend
// ("none") does nothing visible; window and terminal backends implement the same interface, so
// adding one touches no display or engine code.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/dac.h"
#include "pc/keyboard.h"

namespace host {

struct Options;

// What the backend shows: the 64000 visible bytes and the colours to show them with.
struct Frame {
  const std::uint8_t* pixels;  // 320x200, one palette index per pixel
  const pc::dac::Registers* colours;
  std::uint32_t colourGeneration;  // changes whenever any colour changes
  bool graphics;                   // false in text mode
};

// Input gathered by Pump.
struct Input {
  bool keyPressed = false;    // a key meant for the program (it stays waiting)
  bool quit = false;          // the user closed the window or asked the program to end
  std::vector<pc::Key> keys;  // the keys meant for the program with their codes, in order
  // The mouse: movement with the left button held, in screen pixels (x to the right, y down),
  // and wheel notches (positive turned away from the user).
  int dragX = 0, dragY = 0, wheel = 0;
  bool toggleRecording = false;  // F9 in the window: start or stop a recording
  // The host's own keys, which the program never sees: Pause (or Ctrl-S) pauses and goes on, F8
  // steps one frame while paused.
  bool togglePause = false;
  int steps = 0;
  std::vector<std::string> droppedFiles;  // files dropped on the window, in order
};

// A key whose code the backend knows.
inline void Type(Input& input, pc::Key key) {
  input.keyPressed = true;
  input.keys.push_back(key);
}

// q, Escape, and Ctrl-C as a key (in a window; a terminal makes it SIGINT): with --quit-code
// they end the program at once, in every wait.
inline bool IsQuitKey(pc::Key key) {
  return key.character == 'q' || key.character == 'Q' || key.character == 0x03 ||
         key.scanCode == pc::scan::kEscape;
}

// How a line read ended.
enum class LineEnd {
  Enter,
  EndOfInput,  // no more input will come (the caller counts it as Enter)
  Quit,        // the user asked the program to end: see ReadLine
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Called at every key test. A backend presents at most at the display's refresh rate and
  // returns at once otherwise; the program is never made to wait.
  virtual void Present(const Frame& frame) = 0;
  virtual void Pump(Input& input) = 0;

  // One line of text up to Enter. It ends early, as Quit, when the user asks the program to
  // end: closes the window, or Ctrl-C, SIGTERM or SIGHUP come; with `quitKeys` (--quit-code)
  // also on q or Escape, where the backend sees keys as they are typed.
  virtual LineEnd ReadLine(std::string& line, bool quitKeys) = 0;

  // A short line for the user about what the program waits for, shown beside the picture and
  // never in it; empty takes it away. The window puts it in its title, the terminal in a status
  // line below the picture, the headless backend on standard error.
  virtual void ShowPrompt(const std::string& text) { (void)text; }

  // A notice that stands in for the prompt a few seconds (the window's title), for what a key of
  // the backend's own did; standard error has it already.
  virtual void ShowNotice(const std::string& text) { (void)text; }

  // Waits up to `most` (the pace's sleep, a pause): a backend whose input comes only while it
  // waits (the page's messages) takes it then, and may return as soon as some came.
  virtual void Wait(std::chrono::steady_clock::duration most) { std::this_thread::sleep_for(most); }

  // The run was paused (at a frame) or goes on. The window's title and the terminal's status line
  // say so through ShowPrompt; the page has a line of its own.
  virtual void ShowPaused(bool paused) { (void)paused; }

  // The adapter changed between mode 13h and text mode.
  virtual void ModeChanged(const Frame& frame) { (void)frame; }

  // Give the user's display back as it was (restore the terminal, close the window).
  virtual void Shutdown() {}
};

std::unique_ptr<Backend> MakeHeadlessBackend();

// The visible backends. Each returns null, with the reason in `why`, when it cannot be used here
// (no display, no terminal, or built without the library it needs). A reason that begins with
// the name of an option ("--scale=9 is larger than the desktop ...") refuses that option.
std::unique_ptr<Backend> MakeWindowBackend(const Options& options, std::string& why);
std::unique_ptr<Backend> MakeTerminalBackend(const Options& options, std::string& why);

// True once Ctrl-C, SIGTERM or SIGHUP asked the program to end; a backend waiting for a line
// returns when it sees it.
bool QuitRequested();

// Reads one line from standard input; false at end of input. Returns early (true) when a quit
// was requested by a signal.
bool ReadStandardInputLine(std::string& line);

}  // namespace host
