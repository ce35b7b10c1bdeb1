// Keyboard services of the emulated PC.
//
// KeyPressed is the test "is a key waiting?" and never takes the key. It is also the frame
// boundary of every program: it gathers the backend's input, advances the virtual clock, lets the
// backend show the screen, and applies --frames and --seconds. Ctrl-C and SIGTERM count as a key.
#pragma once

#include <string>

namespace platform {

bool KeyPressed();

// Reads one line up to Enter and discards nothing of the program's: returns the text. At the end
// of input the result is empty, as if Enter had been pressed.
std::string ReadLine();

// Number of key tests made so far (the frames of the program's loop).
unsigned long KeyTests();

}  // namespace platform
