// Runs a built program as a user would: in a given folder, with arguments, standard input from a
// string, and its exit code, standard output and standard error captured.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int exitCode = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

// `program` is a name in the build's bin folder (or a path with a slash).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, const std::string& input = "");

// Starts a program without waiting: standard input from /dev/null, standard output and error to
// the given files (in workDir when relative). Returns its process id.
int SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workDir, const std::string& outFile,
                 const std::string& errFile);

// Waits up to `seconds` for a spawned program; its exit code (128 + signal when killed), or -1
// when it was still running (it is then killed, so no test leaves a process behind).
int WaitForExit(int pid, double seconds);

// Waits up to `seconds` for a program whose output a pseudo-terminal holds to end, letting
// `readSome(milliseconds)` take the output meanwhile (so a program blocked on a full terminal
// can go on), then reads what is left. The exit code (128 + signal when killed), and `pid`
// becomes -1; or -1 when the program was still running, `pid` left for the caller to stop.
int FinishReading(pid_t& pid, double seconds, const std::function<bool(int)>& readSome);

// True while the spawned program has not ended.
bool StillRunning(int pid);

// Waits up to `seconds` for `text` to appear in the file a spawned program writes, while the
// program runs; true when it did.
bool WaitForText(int pid, const std::string& path, const std::string& text, double seconds);

// In the child after fork: becomes the program at `path`, or ends with 127 when it cannot be run.
// In a cross build the build's own programs are another machine's and run under its emulator.
[[noreturn]] void ExecProgram(std::string path, const std::vector<std::string>& args);

std::string BinPath(const std::string& program);

// The home folder every program a test runs gets (HOME; XDG_CONFIG_HOME unset): empty at first,
// so no config file is read and the default capture folder is TestHome()/Pictures/vga-suite.
std::string TestHome();
std::string AssetDir();

// The command a cross build's programs run under on this machine (the build folder's
// `emulator`); empty in a build for this machine.
std::string ProgramEmulator();

}  // namespace testing_support
