// The terminal backend (--video=terminal), put together from the terminal held for the program
// (terminal_control.h: raw input, the alternate screen in graphics mode, the capture of the
// program's text meanwhile, job control and the restoration on every way out) and what graphics
// mode shows (terminal_screen.h: the picture in the way chosen for the terminal, its layout and
// the prompt's status line, frames drawn on a thread of their own). Here is the input.
//
// Input is raw (no line editing, no echo) so any key is the program's key press at once, with
// its code decoded from the bytes the terminal sends (terminal_keys.h); Ctrl-C still raises
// SIGINT. Ctrl-S (with flow control off, it reaches the program) and F8 are the host's pause
// and step. A line read in graphics mode takes the keys as the frame loop does, so an arrow is
// one key and a lone Escape is told from the start of a sequence; in text mode it is the
// terminal's own line input, with echo.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "host/backend.h"
#include "host/options.h"
#include "host/terminal/terminal_chafa.h"
#include "host/terminal/terminal_control.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_screen.h"

namespace host {
namespace {

constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kF8 = pc::scan::kF1 + 7;

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(TerminalPixels way, TerminalColours depth) : screen_(way, depth, keys_) {}
  ~TerminalBackend() override { Shutdown(); }

  void Open() {
    terminal::Take();
    open_ = true;
  }

  const char* Name() const override { return "terminal"; }

  void ModeChanged(const Frame& frame) override {
    if (frame.graphics)
      EnterGraphics();
    else
      LeaveGraphics();
  }

  void Present(const Frame& frame) override { screen_.Present(frame); }

  void Pump(Input& input) override {
    const int inputFd = terminal::InputFd();
    if (inputFd < 0 || !terminal::RawInput() || terminal::Suspended()) return;
    const auto now = std::chrono::steady_clock::now();
    char bytes[64];
    for (ssize_t got; (got = ::read(inputFd, bytes, sizeof bytes)) > 0;)
      keys_.Feed({bytes, static_cast<std::size_t>(got)}, now);
    for (pc::Key key; keys_.Next(key, now);) {
      // The host's keys: Ctrl-S pauses and goes on (a terminal sends nothing for Pause, and
      // Ctrl-S is its old key for holding the output), F8 steps one frame.
      if (key.character == kCtrlS) {
        input.togglePause = !input.togglePause;
      } else if (key.scanCode == kF8 && key.character == 0) {
        ++input.steps;
      } else {
        Type(input, key);
      }
    }
  }

  LineEnd ReadLine(std::string& line, bool quitKeys) override {
    line.clear();
    const int inputFd = terminal::InputFd();
    if (inputFd < 0 || !terminal::InGraphics()) {
      // Text mode (or input that is not the terminal): an ordinary line read, with echo. The
      // terminal hands over nothing before Enter, so no quit key is seen here.
      terminal::SetLineInput();
      const bool got = ReadStandardInputLine(line);
      terminal::SetRawInput();
      if (!got) return LineEnd::EndOfInput;
      return QuitRequested() ? LineEnd::Quit : LineEnd::Enter;
    }
    // Graphics: raw input, decoded into keys as the frame loop's are (an arrow is one key, not
    // text; a lone Escape is told from the start of a sequence).
    for (;;) {
      if (QuitRequested()) return LineEnd::Quit;
      screen_.Refresh();
      if (terminal::Suspended()) {
        ::poll(nullptr, 0, 50);
        continue;
      }
      pollfd wait{inputFd, POLLIN, 0};
      if (::poll(&wait, 1, 50) > 0) {
        char bytes[64];
        const ssize_t got = ::read(inputFd, bytes, sizeof bytes);
        if (got > 0) keys_.Feed({bytes, static_cast<std::size_t>(got)}, TerminalKeys::Clock::now());
      }
      // A key after Enter stays for the program's next wait.
      for (pc::Key key; keys_.Next(key, TerminalKeys::Clock::now());) {
        if (quitKeys && IsQuitKey(key)) return LineEnd::Quit;
        if (key.character == '\r') return LineEnd::Enter;
        if (key.character == 0x04 && line.empty()) return LineEnd::EndOfInput;  // Ctrl-D
        if (key.character == '\b') {
          if (!line.empty()) line.pop_back();
        } else if (key.character >= 0x20 && key.character < 0x7F) {
          line += static_cast<char>(key.character);
        }
      }
    }
  }

  void Shutdown() override {
    if (!open_) return;
    open_ = false;
    LeaveGraphics();
    screen_.Stop();
    terminal::GiveBack();
  }

 private:
  void ShowPrompt(const std::string& text) override { screen_.ShowPrompt(text); }

  void EnterGraphics() {
    if (terminal::InGraphics()) return;
    terminal::EnterGraphics();
    screen_.Restart();
  }

  void LeaveGraphics() {
    if (terminal::InGraphics()) screen_.Finish();
    terminal::LeaveGraphics();
  }

  TerminalKeys keys_;  // before screen_, which takes the keys typed while it asks the terminal
  terminal::Screen screen_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(const Options& options, std::string& why) {
  if (::isatty(1) != 1) {
    why = "standard output is not a terminal";
    return nullptr;
  }
  if (!terminal::ChafaBuilt() && options.terminalPixels != TerminalPixels::Auto &&
      options.terminalPixels != TerminalPixels::HalfBlocks) {
    why = "--terminal-pixels=" + std::string(TerminalPixelsName(options.terminalPixels)) +
          " needs libchafa, which this build was made without (package libchafa-dev)";
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>(options.terminalPixels, options.colours);
  backend->Open();
  return backend;
}

}  // namespace host
