// Notes for the user that wait until the screen is text again, so they are read rather than
// hidden behind the picture: each picture file that was not there ("x_stein.pcx not found: drawn
// black"), and, once, where the asset pack is when none of the files the program looked for was
// in the current folder. The session writes them on standard error when the program goes back
// to text mode and at its end.
#pragma once

#include <string>

namespace pc::notices {

// A file the program looked for in order to read it, and whether it was there.
void LookedFor(bool found);

// A line for the user; the same line given again is said only once.
void Add(const std::string& line);

// Writes the lines not yet written (when the program is back in text mode).
void WritePending();

// The same at the end of the run, then, if nothing looked for was found, where the asset pack is:
// the last line, after the program's own messages.
void WriteAtExit();

}  // namespace pc::notices
