// Whole runs of the built programs, timed from outside: start-up against a program that does
// nothing, and what recording adds to every frame.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct RunTime {
  double wallMs = 0;  // from the spawn to the end of the wait
  double cpuMs = 0;   // user and system time of the child
};

// Runs program with args in folder, standard input from /dev/null and its output discarded.
// Throws std::runtime_error naming the program when it cannot start or does not exit with 0.
RunTime RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder);

// A temporary folder holding a copy of the asset pack, removed with the object.
class AssetFolder {
 public:
  explicit AssetFolder(const std::string& assets);
  ~AssetFolder();
  AssetFolder(const AssetFolder&) = delete;
  AssetFolder& operator=(const AssetFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace bench
