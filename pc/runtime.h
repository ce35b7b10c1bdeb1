// The run time's way out: normal exit and run-time errors with their numbers (checked file
// reads, which stop with them, are in files.h).
//
// Run-time error numbers are the exit codes: 2 file not found, 3 path not found, 5 access denied,
// 100 read error (a file shorter than the read asked for), 101 write error, 203 heap overflow.
// A run-time error prints one line "Runtime error N: <what>" on standard error. Every way out
// restores the user's display first (terminal, window, screenshot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

[[noreturn]] void Exit(int code);
[[noreturn]] void RunError(int code, std::string_view what);

// The code the program is ending with once Exit (or RunError) was called; 0 before, and when
// main returns. The exit handlers read it: outputs of a failed run are not written.
int EndingCode();

// Every stop of a program, from the run time and from the engine's fatal messages alike, leaves
// through Exit. A harness that runs a reader many times in one process (the fuzz targets and
// their corpus replay) turns that way out into an exception: with ThrowOnExit(true), Exit throws
// ExitRequest once the messages are written, and the harness takes the code as the outcome of
// one input instead of the end of the process.
struct ExitRequest {
  int code;
};
void ThrowOnExit(bool enabled);

// The run-time error number for an errno value from opening a file.
int OpenErrorCode(int errnoValue);

}  // namespace pc
