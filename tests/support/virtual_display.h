// A virtual X server (Xvfb) for the tests that open windows, and xdotool to find, focus and type
// into them.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Starts Xvfb with a 1600x1200 screen, points DISPLAY at it and returns "". When the build has
// no window backend, a tool is missing or the server does not start, returns why instead (the
// tests then skip, saying so). The server ends with the test process, however it ends.
std::string StartVirtualDisplay(bool haveWindowBackend);
void StopVirtualDisplay();

// xdotool with these arguments, given at most ten seconds.
void Xdotool(std::vector<std::string> args);

// The id of the spawned program's window once it is shown, with the keyboard given to it; empty
// when none appeared within twenty seconds.
std::string WaitForWindow(int pid);

}  // namespace testing_support
