// Runs a program on a pseudo-terminal of its own, as a person at a terminal does: standard
// input, output and error are the terminal, the program leads the terminal's session (so Ctrl-C
// typed reaches its whole process group), and the test reads what the terminal was sent and
// types keys.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct PtyOptions {
  std::string workDir;
  std::vector<std::string> setEnvironment;    // "NAME=value"
  std::vector<std::string> unsetEnvironment;  // names
  int columns = 80, rows = 24;
  bool inputFromTerminal = true;  // false: standard input is /dev/null
};

class PtyProgram {
 public:
  // `program` as for RunProgram: a name in the build's bin folder, or a path with a slash.
  PtyProgram(const std::string& program, const std::vector<std::string>& args,
             const PtyOptions& options);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Reads the output until it holds `text` after byte `from`; false when the time ran out.
  bool ReadUntil(std::string_view text, double seconds = 20, std::size_t from = 0);
  // Reads for a while; false if the program ended meanwhile.
  void ReadFor(double seconds);
  void Type(std::string_view keys);
  void Signal(int signal);
  // Waits for the end and takes the rest of the output: the exit code (128 + signal when
  // killed), or -1 when it was still running after `seconds` (it is then killed).
  int Finish(double seconds = 30);

  std::string output;

 private:
  bool ReadSome(int milliseconds);

  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace testing_support
