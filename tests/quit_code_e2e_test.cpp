// --quit-code in every wait of a program, in the terminal and headless: q, Escape and Ctrl-C end
// it at once with the quit code, whether it tests for a key in its frame loop, waits in the key
// read or waits for Enter (with or without --enter-after); answered otherwise, it ends as usual.
// Headless, standard input hands over whole lines, so there only Ctrl-C and SIGTERM can tell.
// The window's cases are in window_backend_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/asset_files.h"
#include "tests/support/program_waits.h"
#include "tests/support/pty_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr int kQuitCode = 7;
constexpr const char* kFrameEnd = "\x1b[?2026l";

enum class Shown { Terminal, Headless };

class QuitCode : public testing::TestWithParam<ProgramWait> {
 protected:
  void SetUp() override {
    const auto missing = CopyAssets(dir_, ProgramWaitAssets());
    if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
  }

  // The program on a terminal of its own, once it waits.
  std::unique_ptr<PtyProgram> Waiting(Shown shown) {
    const ProgramWait& wait = GetParam();
    PtyOptions options;
    options.workDir = dir_.Path().string();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnvironment = wait.environment;
    options.setEnvironment.emplace_back("TERM=xterm-256color");
    std::vector<std::string> args{"--quit-code=" + std::to_string(kQuitCode)};
    if (shown == Shown::Terminal) {
      args.insert(args.end(), {"--video=terminal", "--terminal-pixels=halfblocks"});
    } else {
      args.emplace_back("--video=none");
    }
    args.insert(args.end(), wait.args.begin(), wait.args.end());
    auto run = std::make_unique<PtyProgram>(wait.program, args, options);
    // A prompt shows in the terminal's status line, or on standard error headless; a wait for
    // any key comes after the first frame (headless, after keyloop's message).
    const char* waiting = wait.prompt != nullptr     ? wait.prompt
                          : shown == Shown::Terminal ? kFrameEnd
                                                     : "keyloop: message while in graphics";
    EXPECT_TRUE(run->ReadUntil(waiting)) << run->output;
    return run;
  }

  // Answers the wait as a user who goes on would: Enter, or another key; lens's glow then ends
  // on a key. Headless, a key is a line typed.
  static void Answer(PtyProgram& run, Shown shown) {
    const char* key = shown == Shown::Headless || GetParam().prompt != nullptr ? "\r" : "x";
    run.Type(key);
    if (GetParam().thenAKey != nullptr) {
      ASSERT_TRUE(run.ReadUntil(GetParam().thenAKey)) << run.output;
      run.Type(shown == Shown::Headless ? "\r" : "x");
    }
  }

  static std::string Tail(const std::string& output) {
    return output.substr(output.size() - std::min<std::size_t>(output.size(), 600));
  }

  TempDir dir_;
};

TEST_P(QuitCode, InTheTerminalQEscapeAndCtrlCEndAtOnce) {
  struct Case {
    const char* name;
    const char* keys;
  };
  constexpr Case kCases[] = {{"q", "q"}, {"Escape", "\x1b"}, {"Ctrl-C", "\x03"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto run = Waiting(Shown::Terminal);
    run->Type(c.keys);
    EXPECT_EQ(run->Finish(15), kQuitCode) << Tail(run->output);
  }
  SCOPED_TRACE("answered");
  const auto run = Waiting(Shown::Terminal);
  Answer(*run, Shown::Terminal);
  EXPECT_EQ(run->Finish(15), 0) << Tail(run->output);
}

TEST_P(QuitCode, HeadlessCtrlCAndSigtermEndAtOnce) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl-C" : "SIGTERM");
    const auto run = Waiting(Shown::Headless);
    if (typed) {
      run->Type("\x03");
    } else {
      run->Signal(SIGTERM);
    }
    EXPECT_EQ(run->Finish(15), kQuitCode) << Tail(run->output);
  }
  SCOPED_TRACE("answered");
  const auto run = Waiting(Shown::Headless);
  Answer(*run, Shown::Headless);
  EXPECT_EQ(run->Finish(15), 0) << Tail(run->output);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, QuitCode, testing::ValuesIn(ProgramWaits()),
                         [](const testing::TestParamInfo<ProgramWait>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
