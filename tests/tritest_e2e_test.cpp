// tritest run as a user runs it: headless, with a screenshot, answered by an empty line.
#include <gtest/gtest.h>

#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

TEST(TritestEndToEnd, DrawsTheTriangleInTheDefaultPaletteAndExitsOnEnter) {
  TempDir dir;
  const std::string shot = dir.File("tri.png");
  // The three runs write the same tri.png, so the picture checked after the loop comes from the
  // last run, the one whose input ended at once; the earlier runs are judged only by exit code and
  // error output.
  for (const std::string input : {"\n", "typed text\n", ""}) {  // "" is end of input
    SCOPED_TRACE(input);
    const RunResult r =
        RunProgram("tritest", {"--video=none", "--screenshot=" + shot}, dir.Path().string(), input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  const IndexedImage image = ReadIndexedPng(shot);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  EXPECT_EQ(image.colourType, 3);
  EXPECT_EQ(image.bitDepth, 8);
  ASSERT_EQ(image.palette.size(), 256u);

  for (int x = 0; x < 320; ++x) ASSERT_EQ(image.At(x, 10), 0) << x;
  // The left edge stands at x = 9 and each row is one pixel wider than the row above: row 11 is
  // the single pixel x = 9, and row 100 has 90 pixels and ends at x = 98. Testing the pixel on
  // each side of both ends pins the width exactly.
  for (int y = 11; y <= 100; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(image.At(8, y), 0);
    EXPECT_NE(image.At(9, y), 0);
    const int width = y == 100 ? 90 : y - 10;
    EXPECT_NE(image.At(9 + width - 1, y), 0);
    EXPECT_EQ(image.At(9 + width, y), 0);
  }
  EXPECT_EQ(image.At(9, 100), 199);

  // The VGA default colours, each 6-bit value widened.
  using Rgb = std::array<std::uint8_t, 3>;
  EXPECT_EQ(image.palette[1], (Rgb{0, 0, Widened(42)}));
  EXPECT_EQ(image.palette[15], (Rgb{255, 255, 255}));
  EXPECT_EQ(image.palette[40], (Rgb{255, 0, 0}));
  EXPECT_EQ(image.palette[199], (Rgb{0, Widened(4), Widened(16)}));
  EXPECT_EQ(image.palette[255], (Rgb{0, 0, 0}));
}

TEST(TritestEndToEnd, ArgumentsThatAreNoOptionAreIgnoredWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;  // all of it, or for exit code 2 its first line
  };
  // In the second case 3 is missing from the message because --frames takes it as its value, while
  // "b c" is one argument printed with its own space. In the third the unknown option ends the run
  // with code 2, and its message comes first although foo stands before it.
  const Case kCases[] = {
      {{"foo"}, 0, "tritest: ignoring arguments that are not options: foo\n"},
      {{"a", "--frames", "3", "b c"},
       0,
       "tritest: ignoring arguments that are not options: a b c\n"},
      {{"foo", "--bogus"}, 2, "tritest: unknown option '--bogus'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    TempDir dir;
    std::vector<std::string> args{"--video=none", "--screenshot=tri.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunProgram("tritest", args, dir.Path().string(), "\n");
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(ReadIndexedPng(dir.File("tri.png")).At(9, 100), 199);  // it drew its triangle
    } else {
      // Without a newline in the output, find gives npos, the + 1 wraps to 0 and the empty string
      // fails the comparison.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
  }
}

TEST(TritestEndToEnd, CommonOptionsAreChecked) {
  TempDir dir;
  // A rejected option puts the usage text on the error stream with code 2, whereas a requested
  // help text goes to standard output with code 0.
  const RunResult bad = RunProgram("tritest", {"--bogus"}, dir.Path().string());
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("Usage: tritest"), std::string::npos);
  const RunResult help = RunProgram("tritest", {"--help"}, dir.Path().string());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--ticks-per-frame"), std::string::npos);
}

}  // namespace
