// The questions the terminal backend asks a terminal before it draws with a pixel protocol, and
// the reading of the answers. The last question is for the primary device attributes, which
// every terminal answers, after the others: that answer ends the wait (a 4 among its values is
// sixel graphics). Before it may come the kitty graphics protocol's answer to a query, and the
// size of a cell or of the text area in pixels. Whatever else arrives meanwhile are keys the user
// typed, kept in order for the program.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal/terminal_picture.h"

namespace host::terminal {

struct TerminalAnswers {
  bool complete = false;  // the device attributes came: no other answer follows
  bool sixel = false;
  bool kitty = false;
  CellPixels cell;  // {0, 0}: not told
  CellPixels area;  // the text area in pixels; {0, 0}: not told
};

// The questions, the kitty graphics query first when `kitty`.
std::string TerminalQuestions(bool kitty);

class AnswerReader {
 public:
  // Takes what the terminal sent and returns the bytes that answer nothing (keys), in order. An
  // answer cut short waits for the rest in the next call.
  std::string Feed(std::string_view bytes);
  // What is left over when no more will be read: an answer's beginning was keys after all.
  std::string Rest();

  const TerminalAnswers& Answers() const { return answers_; }

 private:
  std::string pending_;
  TerminalAnswers answers_;
};

}  // namespace host::terminal
