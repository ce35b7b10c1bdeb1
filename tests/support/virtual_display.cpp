// The virtual X server and xdotool; see virtual_display.h.
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/run_program.h"

namespace testing_support {
namespace {

pid_t server = -1;

}  // namespace

std::string StartVirtualDisplay(bool haveWindowBackend) {
  if (!haveWindowBackend) return "built without SDL2: no window backend";
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwd"}) {
    if (::access(tool, X_OK) != 0) {
      return std::string(tool) + " is not installed (.ci/run installs it)";
    }
  }
  // -displayfd: the server picks a free display number itself and tells it through the pipe.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  server = ::fork();
  if (server == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with the test, however it ends
    ::close(pipeFds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(pipeFds[1]);
    // -r: no auto-repeat, so a key typed while the machine is busy (its press and release far
    // apart) is still one key.
    ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
            "-nolisten", "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string number;
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipeFds[0]);
  if (number.empty()) return "Xvfb did not start";
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  // The X and D-Bus client libraries SDL loads keep a few allocations to the end of the
  // process; leak checking of our own code is done by the headless tests.
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  return "";
}

void StopVirtualDisplay() {
  if (server > 0) {
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    server = -1;
  }
  ::unsetenv("DISPLAY");
}

void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), {"10", "xdotool"});
  RunProgram("/usr/bin/timeout", args, "");
}

std::string WaitForWindow(int pid) {
  const RunResult found = RunProgram(
      "/usr/bin/timeout",
      {"20", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)}, "");
  const std::string id = found.out.substr(0, found.out.find('\n'));
  if (id.empty()) return id;
  // Let the program draw and present a few frames, then give the window the keyboard.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Xdotool({"windowfocus", "--sync", id});
  return id;
}

}  // namespace testing_support
