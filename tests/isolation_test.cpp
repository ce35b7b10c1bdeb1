// Work done in a child process (the mesh import's readers): a time limit, and a child that ends
// with the program.
#include "programs/meshimport/isolation.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace meshimport;

// Work caught in a loop: the child is killed at the time limit and the caller learns why.
TEST(Isolation, WorkThatRunsAwayIsStoppedAtTheTimeLimit) {
  constexpr IsolationLimits kLimits{0.3, std::uint64_t{1} << 30};
  const auto start = std::chrono::steady_clock::now();
  std::string answer = "stale";
  const auto error = RunIsolated(
      [](const std::string&) -> std::string {
        volatile bool forever = true;
        while (forever) {
        }
        return "never";
      },
      "", answer, kLimits);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "the reader ran away on it (no answer after 0.3 seconds)");
  EXPECT_TRUE(answer.empty());
  EXPECT_GE(seconds, 0.3);
  EXPECT_LT(seconds, 10);
  // Work that answers in time is not cut short.
  EXPECT_FALSE(RunIsolated([](const std::string& a) { return a + a; }, "ab", answer, kLimits));
  EXPECT_EQ(answer, "abab");
}

// A program killed while its reader runs away takes the reader's child with it.
TEST(Isolation, TheChildEndsWithTheProgram) {
  char pattern[] = "/tmp/vgatest-isolation-XXXXXX";
  const int pidFile = ::mkstemp(pattern);
  ASSERT_GE(pidFile, 0);
  ::close(pidFile);
  const pid_t program = ::fork();
  if (program == 0) {
    std::string answer;
    RunIsolated(
        [](const std::string& path) -> std::string {
          std::FILE* file = std::fopen(path.c_str(), "w");
          std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
          std::fclose(file);
          volatile bool forever = true;
          while (forever) {
          }
          return "never";
        },
        pattern, answer, {60, std::uint64_t{1} << 30});
    ::_exit(0);
  }
  int child = 0;
  for (int tries = 0; child == 0 && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (std::FILE* file = std::fopen(pattern, "r")) {
      if (std::fscanf(file, "%d", &child) != 1) child = 0;
      std::fclose(file);
    }
  }
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  ::unlink(pattern);
  ASSERT_GT(child, 0) << "the work never started";
  // Gone, or a zombie waiting for whoever adopted it: either way no longer running.
  const auto running = [child] {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(child) + "/stat").c_str(), "r");
    if (stat == nullptr) return false;
    char state = 'Z';
    std::fscanf(stat, "%*d %*s %c", &state);
    std::fclose(stat);
    return state != 'Z' && state != 'X';
  };
  bool ended = false;
  for (int tries = 0; !ended && tries < 500; ++tries) {
    ended = !running();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) ::kill(child, SIGKILL);  // not left spinning by the test either
  EXPECT_TRUE(ended) << "the reader's child outlived its program";
}

}  // namespace
