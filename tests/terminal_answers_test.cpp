// Reading a terminal's answers to the backend's questions: the device attributes end them (a 4
// among them is sixel), the kitty graphics answer and the pixel sizes are taken, an answer split
// across reads waits for its rest, and the keys typed meanwhile come out in order.
#include "host/terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::terminal::AnswerReader;

TEST(TerminalAnswers, AnswersAreTakenAndKeysKept) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    bool complete, sixel, kitty;
    int cellWidth, cellHeight, areaWidth, areaHeight;
    std::string keys;  // what is left for the program, Rest() included
  };
  const Case kCases[] = {
      {"xterm with sixel",
       {"\x1b[6;20;10t\x1b[4;480;800t\x1b[?63;1;2;4;6;9c"},
       true,
       true,
       false,
       10,
       20,
       800,
       480,
       ""},
      {"kitty",
       {"\x1b_Gi=31;OK\x1b\\\x1b[6;34;16t\x1b[?62;c"},
       true,
       false,
       true,
       16,
       34,
       0,
       0,
       ""},
      {"a kitty error is no kitty",
       {"\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c"},
       true,
       false,
       false,
       0,
       0,
       0,
       0,
       ""},
      {"40 is not 4", {"\x1b[?62;40;44c"}, true, false, false, 0, 0, 0, 0, ""},
      {"absurd sizes are not taken",
       {"\x1b[6;0;10t\x1b[6;20;99999t\x1b[?1c"},
       true,
       false,
       false,
       0,
       0,
       0,
       0,
       ""},
      {"split across reads", {"\x1b", "[?6", "2;4", "c"}, true, true, false, 0, 0, 0, 0, ""},
      {"keys before, between and after",
       {"a\x1b[A", "\x1b[6;16;8tb", "\x1b[?1;2cq"},
       true,
       false,
       false,
       8,
       16,
       0,
       0,
       "a\x1b[Abq"},
      {"no answer: keys only, an Escape at the end kept",
       {"xy\x1b"},
       false,
       false,
       false,
       0,
       0,
       0,
       0,
       "xy\x1b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AnswerReader reader;
    std::string keys;
    for (const std::string& read : c.reads) keys += reader.Feed(read);
    keys += reader.Rest();
    const auto& answers = reader.Answers();
    EXPECT_EQ(answers.complete, c.complete);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.kitty, c.kitty);
    EXPECT_EQ(answers.cell.width, c.cellWidth);
    EXPECT_EQ(answers.cell.height, c.cellHeight);
    EXPECT_EQ(answers.area.width, c.areaWidth);
    EXPECT_EQ(answers.area.height, c.areaHeight);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(TerminalAnswers, TheQuestionsEndWithTheDeviceAttributes) {
  for (const bool kitty : {false, true}) {
    const std::string questions = host::terminal::TerminalQuestions(kitty);
    EXPECT_TRUE(questions.ends_with("\x1b[c"));
    EXPECT_NE(questions.find("\x1b[16t"), std::string::npos);
    EXPECT_EQ(questions.find("\x1b_G") != std::string::npos, kitty);
  }
}

}  // namespace
