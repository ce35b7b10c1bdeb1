// The run time's way out: normal exit, run-time errors with their numbers, and checked files.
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

namespace platform {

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

// A file opened for reading through the run time's checked I/O: every failure stops the program
// with its run-time error, naming the file.
class InputFile {
 public:
  explicit InputFile(std::string name);  // stops with 2, 3 or 5 when the file cannot be opened
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Name() const { return name_; }
  std::int64_t Size();
  std::size_t ReadSome(std::uint8_t* destination, std::size_t count);  // up to count bytes
  void ReadExact(std::uint8_t* destination, std::size_t count);        // 100 when short
  void Seek(std::int64_t position);
  bool AtEnd();

 private:
  std::string name_;
  int fd_;
};

}  // namespace platform
