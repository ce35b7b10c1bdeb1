// Child-process runner for end-to-end tests.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// The programs a test runs meet a home folder of their own, empty: no config file of the user's
// changes what they do, and the captures they save (F12, F9) land there, never among the user's
// pictures. Anyone may look into it, as into a usual home, so a program run as another user
// finds no config file there rather than a folder it may not read.
class OwnHome {
 public:
  // This runs while the test binary's globals are set up, so later children inherit the changed
  // environment. If no folder can be made, HOME stays as it was and path_ stays empty.
  OwnHome() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/vga-test-home-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    path_ = name;
    // mkdtemp gives access to the owner alone; this adds reading and entering for everyone else.
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
    ::setenv("HOME", name, 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ~OwnHome() {
    // With an error code remove_all reports failure instead of throwing, as a destructor must not
    // throw.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
const OwnHome ownHome;

}  // namespace

std::string TestHome() {
  return ownHome.Path();
}

// A bare name such as "lens" is looked up in the bin folder, while "./lens" or an absolute path is
// used as it stands.
std::string BinPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  return std::string(VGA_BIN_DIR) + "/" + program;
}

std::string AssetDir() {
  return VGA_ASSET_DIR;
}

// An empty result makes ExecProgram start the program directly.
std::string ProgramEmulator() {
#ifdef VGA_EMULATOR
  return VGA_EMULATOR;
#else
  return "";
#endif
}

// Call this only in a forked child, as it replaces the process or ends it with 127. The argv
// pointers lead into path, program and args, which must stay unchanged until execv.
[[noreturn]] void ExecProgram(std::string path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = path;
  // Only programs from the bin folder go through the emulator; a path elsewhere, such as /bin/sh,
  // runs directly.
  if (!ProgramEmulator().empty() && program.starts_with(VGA_BIN_DIR "/")) {
    path = ProgramEmulator();
    argv.push_back(path.data());
  }
  // Under the emulator this is its first argument; otherwise it is the program's own argv[0].
  argv.push_back(program.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

// Returns as soon as the child is forked. The caller owns the pid and has to reap it, for instance
// with WaitForExit.
int SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workDir, const std::string& outFile,
                 const std::string& errFile) {
  const std::string path = BinPath(program);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that was killed
    // The folder changes before the files are opened, so relative outFile and errFile names land
    // in workDir. Exit code 126 marks a failed setup, 127 a failed exec.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ExecProgram(path, args);
  }
  return pid;
}

// Polls every 10 ms. The result is -1 both when the program had to be killed and when the pid
// cannot be waited for.
int WaitForExit(int pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A program ended by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell reports it.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    // The deadline is tested after waitpid, so even a limit of 0 seconds returns the code of a
    // program that has already ended.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Output is read while waiting, since a program blocked on a full terminal or pipe would never
// end. On a timeout the program is left running and pid keeps its value, so the caller can still
// kill it.
int FinishReading(pid_t& pid, double seconds, const std::function<bool(int)>& readSome) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int code = -1;
  while (std::chrono::steady_clock::now() < deadline) {
    // The result is ignored because false may only mean a quiet moment; waitpid decides whether
    // the program has ended.
    readSome(10);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // The number may be reused once reaped, so the caller's copy is cleared.
      pid = -1;
      break;
    }
  }
  // What the program wrote just before its end may still be buffered; reading stops at the first
  // call that brings nothing.
  while (readSome(50)) {
  }
  return code;
}

bool StillRunning(int pid) {
  siginfo_t info{};
  // WNOWAIT leaves an ended program to WaitForExit, which then still sees its exit code.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;
  // With WNOHANG, waitid also succeeds when nothing has ended yet, and si_pid then stays 0.
  return info.si_pid == 0;
}

// The whole file is read again every 20 ms, so text that arrives in several writes is still found.
// The wait ends early when the program does.
bool WaitForText(int pid, const std::string& path, const std::string& text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until && StillRunning(pid)) {
    std::ifstream file(path);
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    if (content.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One poll loop serves all three pipes. Writing all the input first, or reading one output to its
// end before the other, could leave both sides blocked on full pipes. There is no time limit.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir, const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  const std::string path = BinPath(program);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must drop its copy of in[1] as well, or its standard input would never reach an
    // end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ExecProgram(path, args);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Feed the input, then close so the program sees the end of it.
  std::size_t written = 0;
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  RunResult result;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  // Counts the pipes still in use. A closed one gets fd -1, which poll skips, and the loop ends
  // when none is left.
  int open = 3;
  if (input.empty()) {
    ::close(in[1]);
    fds[2].fd = -1;
    open = 2;
  }
  while (open > 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive with data still in the pipe, so it leads to a read too; only a read
      // that returns nothing closes the pipe.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // The pipe is non-blocking, so a write may take only part of the input; written remembers
      // where the next one starts.
      const ssize_t put = ::write(in[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put < 0 || written == input.size()) {
        ::close(in[1]);
        fds[2].fd = -1;
        --open;
      }
    }
  }
  // Both outputs have normally closed by now, so this wait is mostly short; it also keeps the
  // child from staying a zombie.
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
