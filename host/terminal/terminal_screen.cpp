// What the terminal shows in graphics mode; see terminal_screen.h.
#include "host/terminal/terminal_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/terminal/terminal_chafa.h"
#include "host/terminal/terminal_control.h"

namespace host::terminal {
namespace {

constexpr auto kMinUpdateInterval = std::chrono::milliseconds(33);  // about 30 updates a second
// How long the terminal's answers are waited for: enough for a terminal across a network, short
// enough not to be noticed where none answers.
constexpr auto kAnswerWait = std::chrono::milliseconds(250);
// A cell's size when the terminal does not tell it (the VGA text mode's 8x16).
constexpr CellPixels kUsualCell{8, 16};

}  // namespace

Screen::Screen(TerminalPixels way, TerminalColours depth, TerminalKeys& keys)
    : way_(way), depth_(depth), keys_(keys), cell_(kUsualCell) {}

void Screen::Restart() {
  lastUpdate_ = {};
  haveLast_ = false;
}

void Screen::Present(const Frame& frame) {
  if (!frame.graphics || !InGraphics()) return;
  WriteFinished();
  const auto now = std::chrono::steady_clock::now();
  if (!LayoutWanted() && now - lastUpdate_ < kMinUpdateInterval) return;
  if (!worker_.Idle()) return;  // the last frame is still being drawn: this one is left out
  lastUpdate_ = now;
  JobSignalsHeld held;
  if (!Reclaim()) return;  // in the background nothing is drawn
  Draw(frame);
  last_ = frame;
  haveLast_ = true;
}

void Screen::Refresh() {
  WriteFinished();
  JobSignalsHeld held;
  if (Reclaim() && (LayoutWanted() || promptChanged_) && haveLast_ && worker_.Idle()) Draw(last_);
}

void Screen::Finish() {
  worker_.Wait();
  WriteFinished();
}

void Screen::ShowPrompt(const std::string& text) {
  // A status line coming or going changes the rows the picture has: lay out afresh.
  const bool hadStatus = !StatusText().empty();
  prompt_ = text;
  if (hadStatus == StatusText().empty()) WantLayout();
  promptChanged_ = true;
}

// What the status line shows: the prompt, else a warning about the way of drawing.
const std::string& Screen::StatusText() const {
  return prompt_.empty() ? warning_ : prompt_;
}

// The picture in the terminal, below it the rows the picture wants kept free.
void Screen::Layout() {
  LayoutDone();
  winsize size{};
  int columns = 80, rows = 24;
  if (::ioctl(OutputFd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
    // Terminals that speak a pixel protocol mostly fill in the pixel size as well.
    if (size.ws_xpixel >= columns && size.ws_ypixel >= rows)
      cell_ = {size.ws_xpixel / columns, size.ws_ypixel / rows};
  }
  // The status line of a prompt takes a row of its own, when there are two or more, and so do
  // the rows a picture keeps free below it.
  const bool statusLine = !StatusText().empty() && rows >= 2;
  const int below = rows >= 2 ? std::max(statusLine ? 1 : 0, picture_->RowsBelow()) : 0;
  const Area area = picture_->Place({0, 0, columns, rows - below}, cell_);
  columns_ = columns;
  statusRow_ = statusLine ? area.top + area.rows : -1;  // right below the picture
}

// Starts drawing `frame` on the worker (which is idle): after a new layout on a cleared screen,
// and with the status line when it changed.
void Screen::Draw(const Frame& frame) {
  if (!picture_) ChoosePicture();
  const bool laidOut = LayoutWanted();
  std::string before;
  if (laidOut) {
    Layout();
    before = "\x1b[0m\x1b[2J";
  }
  out_.clear();
  if (promptChanged_ || laidOut) AppendStatusLine();
  worker_.Start(*picture_, frame, std::move(before), out_);
}

// Writes the frame the worker has drawn, all of it in one write inside synchronized-output
// brackets. One drawn for a layout that is gone is dropped: everything is drawn anew next.
void Screen::WriteFinished() {
  if (!worker_.Take(out_) || out_.empty()) return;
  JobSignalsHeld held;
  if (LayoutWanted() || Suspended()) return;
  out_ = "\x1b[?2026h" + out_ + "\x1b[0m\x1b[?2026l";
  Write(out_);
}

// The prompt centred in its row, cut to the terminal's width.
void Screen::AppendStatusLine() {
  promptChanged_ = false;
  if (statusRow_ < 0) return;
  const std::string text = (program_invocation_short_name + (": " + StatusText()))
                               .substr(0, static_cast<std::size_t>(columns_));
  char move[64];
  std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[0m\x1b[2K\x1b[%dG", statusRow_ + 1, 1,
                static_cast<int>(columns_ - text.size()) / 2 + 1);
  out_ += move;
  out_ += text;
}

// The first time graphics shows (the terminal is the program's then): the way to draw and the
// colour depth, with the terminal's answers where the environment leaves them open.
void Screen::ChoosePicture() {
  const TerminalTraits traits = TraitsFromEnvironment();
  if (depth_ == TerminalColours::FromEnvironment) depth_ = traits.colours;
  TerminalPixels way = way_;
  if (way == TerminalPixels::Auto && ChafaBuilt()) {
    way = traits.kitty   ? TerminalPixels::Kitty
          : traits.sixel ? TerminalPixels::Sixel
          : traits.iterm ? TerminalPixels::Iterm
                         : TerminalPixels::Auto;
  }
  const bool pixels =
      way == TerminalPixels::Kitty || way == TerminalPixels::Sixel || way == TerminalPixels::Iterm;
  winsize size{};
  const bool sizeTold =
      ::ioctl(OutputFd(), TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
  // Ask when the way is still open, when pixels need a cell size the terminal has not told, or
  // when sixel or kitty graphics were asked for, to tell whether the terminal shows them.
  const bool checkForced = way_ == TerminalPixels::Sixel || way_ == TerminalPixels::Kitty;
  TerminalAnswers answers;
  if (ChafaBuilt() && (way == TerminalPixels::Auto || (pixels && !sizeTold) || checkForced)) {
    answers = Ask(way == TerminalPixels::Auto || way_ == TerminalPixels::Kitty);
    if (way == TerminalPixels::Auto) {
      way = answers.kitty   ? TerminalPixels::Kitty
            : answers.sixel ? TerminalPixels::Sixel
                            : TerminalPixels::Symbols;
    }
    if (answers.cell.width > 0) {
      cell_ = answers.cell;
    } else if (answers.area.width > 0 && size.ws_col > 0 && size.ws_row > 0) {
      cell_ = {std::max(1, answers.area.width / size.ws_col),
               std::max(1, answers.area.height / size.ws_row)};
    }
  }
  switch (way) {
    case TerminalPixels::Kitty:
      picture_ = MakeKittyImages();
      break;
    case TerminalPixels::Sixel:
      picture_ = MakeSixels();
      break;
    case TerminalPixels::Iterm:
      picture_ = MakeItermImages();
      break;
    case TerminalPixels::Symbols:
      picture_ = MakeSymbols(depth_);
      break;
    default:
      break;
  }
  if (!picture_) picture_ = MakeHalfBlocks(depth_);
  WarnIfNotShown(answers);
  WantLayout();
}

// A pixel protocol asked for by name is used as asked, but where the terminal's answers or the
// environment show that the terminal cannot show it, one line says so: on standard error (seen
// when graphics ends, where it is the terminal) and in the status line while graphics lasts.
// Nothing is said where nothing is known (no answer came, an unknown terminal).
void Screen::WarnIfNotShown(const TerminalAnswers& answers) {
  const char* multiplexer = std::getenv("TMUX") != nullptr  ? "tmux"
                            : std::getenv("STY") != nullptr ? "GNU screen"
                                                            : nullptr;
  const std::string terminal =
      multiplexer != nullptr ? std::string("the terminal (") + multiplexer + ")" : "the terminal";
  std::string why;
  if (way_ == TerminalPixels::Sixel && answers.complete && !answers.sixel)
    why = terminal + " lists no sixel graphics in its device attributes";
  if (way_ == TerminalPixels::Kitty && answers.complete && !answers.kitty)
    why = terminal + " does not answer the kitty graphics query";
  if (way_ == TerminalPixels::Iterm && multiplexer != nullptr)
    why = std::string(multiplexer) + " passes no iTerm2 images on";
  if (why.empty()) return;
  warning_ = "--terminal-pixels=" + std::string(TerminalPixelsName(way_)) + ": " + why +
             ", so the picture may not show; --terminal-pixels=auto takes what it shows";
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning_.c_str());
}

// Asks the terminal the questions and reads its answers until they are complete or the wait
// is over; keys typed meanwhile stay the program's.
TerminalAnswers Screen::Ask(bool kittyToo) {
  if (InputFd() < 0 || !RawInput()) return {};
  Write(TerminalQuestions(kittyToo));
  AnswerReader reader;
  const auto until = std::chrono::steady_clock::now() + kAnswerWait;
  while (!reader.Answers().complete) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    pollfd wait{InputFd(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    if (::poll(&wait, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char bytes[256];
    const ssize_t got = ::read(InputFd(), bytes, sizeof bytes);
    if (got <= 0) continue;
    keys_.Feed(reader.Feed({bytes, static_cast<std::size_t>(got)}), now);
  }
  keys_.Feed(reader.Rest(), std::chrono::steady_clock::now());
  return reader.Answers();
}

}  // namespace host::terminal
