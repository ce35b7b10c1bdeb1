// Timed runs of the programs; see processes.h.
#include "bench/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Runs a program as a child process and measures it from outside, with wall time from a steady
// clock and processor time from the kernel's record of that child. AssetFolder supplies a scratch
// copy of the assets that can serve as the run's folder.
extern char** environ;

namespace bench {

RunTime RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child changes folder before it executes, so a relative program path is resolved from
  // `folder`.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  rusage usage{};
  // A signal can interrupt the wait, which then returns -1 and is repeated. The usage covers this
  // child, not a total over earlier runs.
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " did not end with exit code 0");
  }
  // For example, 1 s and 250000 us give 1250 ms.
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime)};
}

AssetFolder::AssetFolder(const std::string& assets) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vga-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
  path_ = pattern;
  for (const auto& entry : std::filesystem::directory_iterator(assets)) {
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(path_) / entry.path().filename());
  }
}

AssetFolder::~AssetFolder() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace bench
