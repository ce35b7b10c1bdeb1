// One run of a graphics program on the emulated PC: the common command-line options, the backend
// that shows the screen, the key test that marks each frame, line input, signals, the screenshot,
// and the restoration of the user's display on every way out.
#pragma once

#include <string>

#include "platform/options.h"

namespace platform {

// Parses the common options (a bad one prints the error and the usage line on standard error and
// exits with code 2; -h, --help, -V and --version print and exit 0), applies them to the heap and
// the clock, opens the backend, and arranges for the display to be restored on every way out.
void Start(int argc, char** argv, const ProgramInfo& info);

// A short line for the user about what the program waits for ("press Enter to start the glow"),
// shown where the screen is and never drawn into the picture: in the window's title, in a
// status line below the picture in the terminal, and on standard error when nothing is shown
// (only when standard input is a terminal someone could answer from). Empty takes it away.
void Prompt(const std::string& text);

const Options& CurrentOptions();
const char* BackendName();

// The frame boundary and the line read as the keyboard model meets them (keyboard.h is what
// programs call).
namespace session {

// The key test's work besides the key: gathers the backend's input, advances the virtual clock,
// presents and records the screen, paces --max-fps. True when the key test is to answer "key
// waiting": a key or a quit came, or --frames (counted by `keyTests`) or --seconds ran out.
bool AtKeyTest(unsigned long keyTests);

// The wait of a key read with no key in the buffer: gathers input and presents, without being a
// frame (the clock and --frames do not move). True when the run is to end (a quit, a signal, or
// --seconds ran out).
bool WaitForInput();

// One line up to Enter from the backend, the screen presented first; empty at end of input.
// With --enter-after the wait answers itself instead (see the option). --seconds are counted
// afresh from the end of the wait.
std::string ReadLine();

}  // namespace session

}  // namespace platform
