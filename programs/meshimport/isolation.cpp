// Work in a child process; see isolation.h.
#include "programs/meshimport/isolation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef VGA_SOURCE_COVERAGE
// clang's profile runtime: writes this binary's counters. A child ends with _exit, which skips
// the writing at exit, so a coverage build writes them before.
extern "C" int __llvm_profile_write_file(void);
#endif

namespace meshimport {
namespace {

// The data size the process has now (private writable memory, in bytes), from the kernel's
// report; 0 when it cannot be read.
std::uint64_t DataBytesNow() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmData: %llu kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes * 1024;
}

// Half of the machine's memory, at least 1 GiB: what no work may take.
std::uint64_t MostMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t half =
      pages > 0 && pageSize > 0
          ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2
          : 0;
  return std::max(half, std::uint64_t{1} << 30);
}

// In the child: the data size it started with (a sanitizer's shadow memory counts as data and
// is already there), and what it has been granted beyond it. The soft limit is what was
// granted; the hard limit, half the machine, is as far as the work may raise it.
bool inChild = false;
std::uint64_t startBytes = 0, grantedBytes = 0;

void SetMemoryLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
  // A hard limit the user set stays: only its owner could raise it.
  limit.rlim_max = std::min<std::uint64_t>(limit.rlim_max, startBytes + MostMemory());
  limit.rlim_cur = std::min<std::uint64_t>(startBytes + grantedBytes, limit.rlim_max);
  ::setrlimit(RLIMIT_DATA, &limit);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

[[noreturn]] void RunChild(std::string (*work)(const std::string&), const std::string& argument,
                           std::uint64_t memoryBytes, int answerFd, pid_t parent) {
  // The child never outlives the program: one killed while its reader is caught in a loop would
  // leave the child spinning for ever.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);  // the program ended before the line above
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0) ::dup2(nowhere, 2);
  inChild = true;
  startBytes = DataBytesNow();
  grantedBytes = memoryBytes;
  SetMemoryLimit();
  const std::string answer = work(argument);
#ifdef VGA_SOURCE_COVERAGE
  __llvm_profile_write_file();
#endif
  // _exit: the parent's exit handlers (the terminal, the window, the screenshot) are its own.
  ::_exit(WriteAll(answerFd, answer.data(), answer.size()) ? 0 : 1);
}

// Appends what the child writes until it closes its end; false when the time limit came first.
bool ReadAnswer(int fd, double seconds, std::string& answer) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    if (polled < 0) return true;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

void AllowIsolatedMemory(std::uint64_t bytes) {
  if (!inChild) return;
  grantedBytes = std::min(grantedBytes + std::min(bytes, MostMemory()), MostMemory());
  SetMemoryLimit();
}

std::optional<std::string> RunIsolated(std::string (*work)(const std::string& argument),
                                       const std::string& argument, std::string& answer,
                                       const IsolationLimits& limits) {
  answer.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return std::string("cannot start the reader: ") + std::strerror(errno);
  std::fflush(nullptr);  // nothing buffered here is written twice by the child
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return std::string("cannot start the reader: ") + std::strerror(error);
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(work, argument, limits.memoryBytes, fds[1], parent);
  }
  ::close(fds[1]);
  const bool answered = ReadAnswer(fds[0], limits.seconds, answer);
  if (!answered) ::kill(child, SIGKILL);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answered) {
    answer.clear();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits.seconds);
    return std::string("the reader ran away on it (no answer after ") + seconds + " seconds)";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  answer.clear();
  if (WIFSIGNALED(status)) {
    return std::string("the reader crashed on it (") + ::strsignal(WTERMSIG(status)) + ")";
  }
  return "the reader stopped on it (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace meshimport
