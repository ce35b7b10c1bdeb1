// Where a program's prompt is seen (lens's "press Enter to start the glow", then how to end it):
// a status line of its own below the picture in the terminal, standard error when nothing is
// shown and someone sits at the terminal, nowhere when the input is not a terminal. The window's
// title is tested with the window backend.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/asset_files.h"
#include "tests/support/pty_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr const char* kEnterPrompt = "lens: press Enter to start the glow";
constexpr const char* kEndPrompt = "lens: press any key to end";

// The terminal rows (from 1) the output moved to before drawing half blocks, and before `text`.
struct Rows {
  int lowestPicture = 0;
  int text = 0;
};
Rows RowsOf(const std::string& out, std::string_view text) {
  Rows rows;
  int row = 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = i + 2;
      while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
      if (end < out.size() && out[end] == 'H') row = std::atoi(out.c_str() + i + 2);
      i = end;
    } else if (out.compare(i, 3, "\xe2\x96\x80") == 0) {
      rows.lowestPicture = std::max(rows.lowestPicture, row);
    } else if (rows.text == 0 && out.compare(i, text.size(), text) == 0) {
      rows.text = row;
    }
  }
  return rows;
}

class Prompt : public testing::Test {
 protected:
  void SetUp() override {
    const auto missing = CopyAssets(dir_, {"anyh.pcx", "lens1_.pcx"});
    if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
  }

  std::unique_ptr<PtyProgram> Lens(const std::vector<std::string>& args, bool terminalInput) {
    PtyOptions options;
    options.workDir = dir_.Path().string();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.inputFromTerminal = terminalInput;
    return std::make_unique<PtyProgram>("lens", args, options);
  }

  TempDir dir_;
};

TEST_F(Prompt, TerminalShowsItOnAStatusLineBelowThePicture) {
  // Half blocks, whose rows are easy to tell from the output.
  const auto lens = Lens({"--video=terminal", "--terminal-pixels=halfblocks"}, true);
  ASSERT_TRUE(lens->ReadUntil(kEnterPrompt)) << lens->output;
  lens->ReadFor(0.3);
  const Rows before = RowsOf(lens->output, kEnterPrompt);
  EXPECT_GT(before.lowestPicture, 0);
  EXPECT_GT(before.text, before.lowestPicture);  // its own row, below every row of the picture
  EXPECT_LE(before.text, 24);
  lens->Type("\r");
  const std::size_t answered = lens->output.size();
  ASSERT_TRUE(lens->ReadUntil(kEndPrompt, 20, answered)) << lens->output;
  lens->ReadFor(0.3);
  EXPECT_EQ(RowsOf(lens->output, kEndPrompt).text, before.text);  // the same place
  lens->Type("x");
  EXPECT_EQ(lens->Finish(), 0) << lens->output;
}

TEST_F(Prompt, HeadlessWritesItOnStandardErrorForSomeoneAtTheTerminal) {
  const auto lens = Lens({"--video=none"}, true);
  ASSERT_TRUE(lens->ReadUntil(std::string(kEnterPrompt) + "\r\n")) << lens->output;
  EXPECT_EQ(lens->output.find(kEndPrompt), std::string::npos);
  lens->Type("\n");
  ASSERT_TRUE(lens->ReadUntil(std::string(kEndPrompt) + "\r\n")) << lens->output;
  lens->Type("\n");  // the terminal hands a line over, and that is a key
  EXPECT_EQ(lens->Finish(), 0) << lens->output;
}

TEST_F(Prompt, NobodyToAnswerNoPrompt) {
  // Standard input is not a terminal: nobody could answer, so nothing is said.
  const auto lens = Lens({"--video=none", "--frames=3"}, false);
  EXPECT_EQ(lens->Finish(), 0) << lens->output;
  EXPECT_EQ(lens->output, "");
}

}  // namespace
