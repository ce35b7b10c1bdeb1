// Work that a hostile input may crash or make run away, such as a third-party file reader fed a
// damaged file, done in a child process: whatever happens there, this process goes on and learns
// why the work gave no answer. The child may take at most half the machine's memory beyond what
// it starts with, so a file that announces billions of points fails in the child instead of
// driving the machine out of memory, and at most the time limit, after which it is killed: a
// reader caught in a loop by a damaged file costs an error message, not a program that hangs.
// The child ends with the program, however the program ends.
#pragma once

#include <optional>
#include <string>

namespace meshimport {

// A million faces are read in about two seconds; a reader still at work after a minute has run
// away.
constexpr double kIsolationTimeLimit = 60;

// The time limit of the work from now on, in seconds. A harness that must bound every run (the
// fuzz targets) sets a shorter one.
void SetIsolationTimeLimit(double seconds);

// Runs work(argument) in a child process and puts the bytes it returns in `answer`. Returns an
// error text when the child gave no whole answer: killed by a signal, ended early, or no answer
// within the time limit. The child writes nothing to the terminal (its standard error goes
// nowhere) and runs no exit handlers.
std::optional<std::string> RunIsolated(std::string (*work)(const std::string& argument),
                                       const std::string& argument, std::string& answer);

}  // namespace meshimport
