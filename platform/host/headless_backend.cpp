// The backend that shows nothing ("--video=none"): for tests, recordings and runs without a
// display or terminal. Its line read, one line of standard input, is also what the other
// backends fall back to when standard input is not theirs.
#include <unistd.h>

#include <cerrno>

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
  void Pump(Input&) override {}
  bool ReadLine(std::string& line) override { return ReadStandardInputLine(line); }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace platform
