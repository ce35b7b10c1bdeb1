// What the terminal shows in graphics mode: the picture fitted to it in 4:3, drawn in one of the
// ways of terminal_picture.h, and a status line of the program's prompt right below it (the
// picture is fitted to the rows above, so nothing is ever drawn over it).
//
// --terminal-pixels=auto takes the best the terminal shows: a pixel protocol that libchafa's
// terminal database knows it for, else one it says it has when asked (the questions of
// terminal_answers.h, asked once when graphics first starts and waited for a short while at
// most), else symbols; --colors=auto takes the colour depth from the database. A protocol named
// by the option is drawn as asked, with one line of warning where the answers or the environment
// show the terminal cannot show it (tmux). A frame is drawn on a thread of its own
// (terminal_worker.h) while the program runs on; each is one write inside synchronized-output
// brackets, at most about 30 a second. A resize redraws everything at the new size.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/backend.h"
#include "host/options.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_picture.h"
#include "host/terminal/terminal_worker.h"

namespace host::terminal {

class Screen {
 public:
  // `keys` takes what the user types while the terminal's answers are read.
  Screen(TerminalPixels way, TerminalColours depth, TerminalKeys& keys);

  // Graphics mode began: the first frame is laid out and drawn whatever came before.
  void Restart();
  // A key test's frame: the last one drawn is written when it is done, and this one is started
  // on the worker when the worker is idle and the last started long enough ago (or everything
  // is to be laid out anew); otherwise it is left out. Nothing in the background.
  void Present(const Frame& frame);
  // While a line is read: the frame drawn is written when it is done, and the last frame drawn
  // again when the terminal was resized (or taken back) or the prompt changed.
  void Refresh();
  // Graphics mode ends: the frame being drawn is waited for and written, so the picture shown
  // last is the last one drawn (a short run's only one, maybe).
  void Finish();
  // Ends the worker's thread.
  void Stop() { worker_.Stop(); }

  // The program's prompt for the status line; empty takes it away.
  void ShowPrompt(const std::string& text);

 private:
  const std::string& StatusText() const;
  void Layout();
  void Draw(const Frame& frame);
  void WriteFinished();
  void AppendStatusLine();
  void ChoosePicture();
  void WarnIfNotShown(const TerminalAnswers& answers);
  TerminalAnswers Ask(bool kittyToo);

  TerminalPixels way_;
  TerminalColours depth_;
  TerminalKeys& keys_;
  std::unique_ptr<Picture> picture_;  // chosen when graphics first shows
  PictureWorker worker_;              // draws it
  CellPixels cell_;                   // the size of a cell, as far as the terminal told it
  int columns_ = 0, statusRow_ = -1;  // the terminal's width; the prompt's row, -1 for none
  std::string prompt_;
  std::string warning_;  // a forced way the terminal cannot show: why
  bool promptChanged_ = false;
  std::string out_;
  std::chrono::steady_clock::time_point lastUpdate_{};
  Frame last_{};  // redrawn when the terminal is resized during a line read
  bool haveLast_ = false;
};

}  // namespace host::terminal
