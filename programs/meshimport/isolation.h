// Work that a hostile input may crash or make run away, such as a third-party file reader fed a
// damaged file, done in a child process: whatever happens there, this process goes on and learns
// why the work gave no answer. The child may take the memory its caller grants beyond what it
// starts with (and the work may grant itself more as it reads more input), never more than half
// the machine's, so a file that announces billions of points fails in the child instead of
// driving the machine out of memory; and it has a time limit, after which it is killed: a reader
// caught in a loop by a damaged file costs an error message, not a program that hangs. The child
// ends with the program, however the program ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace meshimport {

struct IsolationLimits {
  double seconds;             // the child is killed when it has not answered by then
  std::uint64_t memoryBytes;  // data it may take beyond what it holds when it starts
};

// Runs work(argument) in a child process and puts the bytes it returns in `answer`. Returns an
// error text when the child gave no whole answer: killed by a signal, ended early, or no answer
// within the time limit. The child writes nothing to the terminal (its standard error goes
// nowhere) and runs no exit handlers.
std::optional<std::string> RunIsolated(std::string (*work)(const std::string& argument),
                                       const std::string& argument, std::string& answer,
                                       const IsolationLimits& limits);

// Called by the work in the child: `bytes` more memory it may take, for more input it is about
// to read. Nothing beyond half the machine's memory is granted; outside a child it does nothing.
void AllowIsolatedMemory(std::uint64_t bytes);

}  // namespace meshimport
