// Programs on a pseudo-terminal for end-to-end tests; see pty_program.h.
#include "tests/support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace testing_support {

using Clock = std::chrono::steady_clock;

// The terminal is opened before the fork so that the child inherits its slave end. The parent then
// closes its own copy, so that reads on the master can end once the program's side is closed.
PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args,
                       const PtyOptions& options) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty");
  }
  const std::string path = BinPath(program);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // The order matters: setsid makes the child a session leader without a terminal, and only such a
  // process can take the slave as its controlling terminal.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that was killed
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    // This comes after the loop, so it replaces standard input alone; output and error stay on the
    // terminal.
    if (!options.inputFromTerminal) ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::close(master_);
    ::close(slave);
    if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
    // Names are unset before others are set, so a name in both lists ends up set.
    for (const std::string& name : options.unsetEnvironment) ::unsetenv(name.c_str());
    for (const std::string& setting : options.setEnvironment) {
      // The split is at the first '=', so "A=b=c" sets A to "b=c".
      const auto eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    ExecProgram(path, args);
  }
  ::close(slave);
}

// A finished program has already been reaped by Finish, which leaves pid_ at -1.
PtyProgram::~PtyProgram() {
  if (pid_ > 0) WaitForExit(pid_, 0);  // kills what a failed test left running
  ::close(master_);
}

// False means either that nothing came in time or that the terminal has closed; callers cannot
// tell which.
bool PtyProgram::ReadSome(int milliseconds) {
  pollfd ready{master_, POLLIN, 0};
  if (::poll(&ready, 1, milliseconds) <= 0) return false;
  char buffer[65536];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;  // EIO once every process has closed the terminal
  output.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool PtyProgram::ReadUntil(std::string_view text, double seconds, std::size_t from) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  // The whole collected output is searched each time, so text split over two reads is found, and
  // text already read returns at once.
  while (output.find(text, from) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    ReadSome(20);
  }
  return true;
}

void PtyProgram::ReadFor(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) ReadSome(20);
}

void PtyProgram::Type(std::string_view keys) {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("typing into the terminal failed");
  }
}

void PtyProgram::Signal(int signal) {
  // Once the program is reaped pid_ is -1, and kill(-1) would signal every process the user may
  // signal.
  if (pid_ > 0) ::kill(pid_, signal);
}

int PtyProgram::Finish(double seconds) {
  // pid_ is passed by reference and becomes -1 when the program is reaped. After a timeout it
  // keeps its value, and the destructor kills the program.
  return FinishReading(pid_, seconds, [this](int milliseconds) { return ReadSome(milliseconds); });
}

}  // namespace testing_support
