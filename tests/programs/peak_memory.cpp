// peak_memory: runs a program and writes its peak memory (the largest resident set, in KiB) to a
// file, for tests that hold a program's memory to a bound. The program is forked from this small
// process: a process forked from a test would count the test's own memory as well.
//   peak_memory RESULT-FILE PROGRAM [ARGUMENTS...]
// Standard input and output pass through; the exit code is the program's (128 + a signal).
// Under AddressSanitizer freed memory is held back in a quarantine of up to 256 MiB, which
// would look like growth; the program runs with none, so the figure is what it holds.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_memory RESULT-FILE PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                              ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 126;
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 126;
  std::fprintf(result, "%ld\n", usage.ru_maxrss);
  std::fclose(result);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
