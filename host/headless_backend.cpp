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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/backend.h"

namespace host {

bool ReadStandardInputLine(std::string& line) {
  // Standard input is read a block at a time; what follows the line stays for the next one. The
  // programs only wait for Enter and keep no text, so a line keeps at most as much as a DOS line
  // buffer held: the rest of a longer line is read and dropped, and memory stays bounded.
  constexpr std::size_t kKept = 255;
  static char block[4096];
  static std::size_t start = 0, end = 0;
  line.clear();
  for (;;) {
    if (start == end) {
      const ssize_t got = ::read(0, block, sizeof block);
      if (got < 0 && errno == EINTR && !QuitRequested()) continue;
      if (got <= 0) return got != 0;  // end of input: false; an interrupting quit: true, as Enter
      start = 0;
      end = static_cast<std::size_t>(got);
    }
    const char* from = block + start;
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end - start));
    const std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(newline - from) : end - start;
    if (line.size() < kKept) line.append(from, std::min(length, kKept - line.size()));
    start += length;
    if (newline != nullptr) {
      ++start;
      return true;
    }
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
  // Standard input hands over whole lines: no key is seen as it is typed.
  LineEnd ReadLine(std::string& line, bool) override {
    if (!ReadStandardInputLine(line)) return LineEnd::EndOfInput;
    return QuitRequested() ? LineEnd::Quit : LineEnd::Enter;
  }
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

}  // namespace host
