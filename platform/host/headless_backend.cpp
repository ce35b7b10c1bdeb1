// The backend that shows nothing ("--video=none"): for tests, recordings and runs without a
// display or terminal. Its line read, one line of standard input, is also what the other
// backends fall back to when standard input is not theirs.
//
// When standard input is a terminal someone sits at it: prompts go to standard error, and a
// line typed there (the terminal hands over nothing before Enter) is a key for the program.
// Input from a pipe or a file is left for the program's line reads.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/backend.h"

namespace platform {

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(0, &c, 1);
    if (got == 1) {
      if (c == '\n') return true;
      line += c;
      continue;
    }
    if (got < 0 && errno == EINTR && !QuitRequested()) continue;
    return got != 0;  // end of input: false; an interrupting quit signal: true, like Enter
  }
}

namespace {

class HeadlessBackend final : public Backend {
 public:
  const char* Name() const override { return "none"; }
  void Present(const Frame&) override {}
  void Pump(Input& input) override {
    if (!someoneAtTerminal_) return;
    pollfd ready{0, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) return;
    char bytes[64];
    if (::read(0, bytes, sizeof bytes) >= 0) input.keyPressed = true;  // a line, or Ctrl-D
  }
  bool ReadLine(std::string& line) override { return ReadStandardInputLine(line); }
  void ShowPrompt(const std::string& text) override {
    if (someoneAtTerminal_ && !text.empty()) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    }
  }

 private:
  bool someoneAtTerminal_ = ::isatty(0) == 1;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
