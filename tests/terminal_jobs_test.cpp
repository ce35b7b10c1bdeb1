// The terminal backend under a real interactive shell's job control: a program that a script
// started, stopped with Ctrl-Z and brought back with fg again and again, as a user does with a
// showreel. (terminal_backend_test.cpp plays the shell itself for the cases it wants in order.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr const char* kEnterScreen = "\x1b[?1049h";
constexpr const char* kFrameEnd = "\x1b[?2026l";
constexpr const char* kLeaveScreen = "\x1b[?1049l";

// The state letter of /proc/PID/stat (R, S, T for stopped, ...) of the keyloop whose working
// folder is `dir`, or '?' when there is none.
char StateOfKeyloopIn(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "cwd", error) != dir) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (text.find("(keyloop)") != std::string::npos && close + 2 < text.size())
      return text[close + 2];
  }
  return '?';
}

TEST(TerminalJobs, CtrlZAndFgNeverLeaveTheProgramStopped) {
  // A program that a script started (as the showreel starts them) shares the script's process
  // group, and the shell's job is the script: Ctrl-Z stops the script at once, and the shell
  // takes the terminal back while the program may still be giving it back in its stop handler.
  // Whatever the order, every fg must find the program running and drawing again.
  struct Case {
    const char* name;
    const char* command;  // the shell's command line, the program's path after it
  };
  constexpr Case kCases[] = {{"started by a script", "sh wrapper.sh "}, {"started directly", ""}};
  constexpr const char* kOptions =
      " --video=terminal --terminal-pixels=halfblocks --colors=truecolor\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      std::ofstream script(dir.File("wrapper.sh"));
      script << "\"$@\"\n";
    }
    const std::filesystem::path folder = std::filesystem::canonical(dir.Path());
    PtyProgram shell(
        "/bin/bash", {"--norc", "--noprofile", "-i"},
        {.workDir = folder.string(),
         .setEnvironment = {"TERM=xterm-256color", "PS1=shell$ ", "HISTFILE=/dev/null"},
         .unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "PROMPT_COMMAND", "COLORTERM"}});
    ASSERT_TRUE(shell.ReadUntil("shell$ ")) << shell.output;
    shell.Type(c.command + BinPath("keyloop") + kOptions);
    // Drawing: the alternate screen taken after `from`, and a frame drawn on it.
    const auto drawsAfter = [&](std::size_t from) {
      return shell.ReadUntil(kEnterScreen, 10, from) &&
             shell.ReadUntil(kFrameEnd, 10, shell.output.find(kEnterScreen, from));
    };
    ASSERT_TRUE(drawsAfter(0)) << shell.output;
    constexpr int kCycles = 200;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      SCOPED_TRACE("Ctrl-Z and fg number " + std::to_string(cycle));
      const std::size_t beforeStop = shell.output.size();
      shell.Type("\x1a");
      ASSERT_TRUE(shell.ReadUntil("Stopped", 10, beforeStop)) << shell.output.substr(beforeStop);
      ASSERT_TRUE(shell.ReadUntil("shell$ ", 10, shell.output.find("Stopped", beforeStop)));
      // fg comes once the normal screen is back, as a user would type it. (Typed sooner, a read
      // of the program's that began before the stop may take it.)
      ASSERT_TRUE(shell.ReadUntil(kLeaveScreen, 10, beforeStop));
      const std::size_t beforeFg = shell.output.size();
      shell.Type("fg\n");
      ASSERT_TRUE(drawsAfter(beforeFg))
          << "no picture after fg; the program's state: " << StateOfKeyloopIn(folder);
    }
    // A key ends it; the shell then tells its exit code.
    shell.Type("q");
    ASSERT_TRUE(shell.ReadUntil("video terminal")) << shell.output;
    ASSERT_TRUE(shell.ReadUntil("shell$ ", 10, shell.output.find("video terminal")));
    shell.Type("echo \"exit code $?\"\n");
    EXPECT_TRUE(shell.ReadUntil("exit code 0")) << shell.output;
    shell.Type("exit\n");
    EXPECT_EQ(shell.Finish(), 0);
  }
}

}  // namespace
