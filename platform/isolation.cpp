// Work in a child process; see isolation.h.
#include "platform/isolation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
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

// What the child may take: half of the machine's memory, at least 1 GiB, beyond what it holds
// (a sanitizer's shadow memory counts as data and is already there).
void LimitChildMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  std::uint64_t budget = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                         static_cast<std::uint64_t>(pageSize) / 2
                                                   : 0;
  if (budget < (std::uint64_t{1} << 30)) budget = std::uint64_t{1} << 30;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = DataBytesNow() + budget;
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
                           int answerFd) {
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0) ::dup2(nowhere, 2);
  LimitChildMemory();
  const std::string answer = work(argument);
  // _exit: the parent's exit handlers (the terminal, the window, the screenshot) are its own.
  ::_exit(WriteAll(answerFd, answer.data(), answer.size()) ? 0 : 1);
}

}  // namespace

std::optional<std::string> RunIsolated(std::string (*work)(const std::string& argument),
                                       const std::string& argument, std::string& answer) {
  answer.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return std::string("cannot start the reader: ") + std::strerror(errno);
  std::fflush(nullptr);  // nothing buffered here is written twice by the child
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return std::string("cannot start the reader: ") + std::strerror(error);
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(work, argument, fds[1]);
  }
  ::close(fds[1]);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  answer.clear();
  if (WIFSIGNALED(status)) {
    return std::string("the reader crashed on it (") + ::strsignal(WTERMSIG(status)) + ")";
  }
  return "the reader stopped on it (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace platform
