// Runs a built program as a user would: in a given folder, with arguments, standard input from a
// string, and its exit code, standard output and standard error captured.
#pragma once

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

std::string BinPath(const std::string& program);
std::string AssetDir();

}  // namespace testing_support
