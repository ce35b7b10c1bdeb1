// One run of a graphics program on the emulated PC: the common command-line options, the backend
// that shows the screen, the frame boundary of the key test, line input, signals, the screenshot,
// and the restoration of the user's display on every way out. Start (program.h) attaches the
// session to the machine as its host (pc/host_link.h): at each key test it gathers the backend's
// input, advances the virtual clock, presents and records the screen, paces --max-fps and applies
// --frames and --seconds; a line read waits for the backend's Enter (or --enter-after), after
// which --seconds are counted afresh.
#pragma once

#include <string>

#include "host/options.h"
#include "host/program.h"

namespace host {

struct Frame;

const Options& CurrentOptions();
const ProgramInfo& CurrentProgram();
const char* BackendName();

// F12, the page's Screenshot button: `frame` saved as PROGRAM-NNNN.png in the capture folder
// (captures.h), said on standard error with its path and in the backend's notice with its name.
// Returns the path written; empty when it could not be (the reason was said the same way).
std::string SaveScreenshot(const Frame& frame);

}  // namespace host
