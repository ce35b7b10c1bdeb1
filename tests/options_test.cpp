// The common command line: both forms of a value, the short forms, and the errors a user meets;
// the highest and lowest value of every bounded option and the first refused past each; the
// --help text built from the option table and a program's own sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/recording/recording.h"

namespace {

using namespace pc;
using namespace host;

struct Case {
  std::vector<const char*> args;
  const char* error;                     // a part of the error text, or null for a good line
  bool (*holds)(const Options& parsed);  // what a good line must have set
};

const Case kCases[] = {
    {{"--frames=12"}, nullptr, [](const Options& o) { return o.frames == 12u; }},
    {{"--frames", "12"}, nullptr, [](const Options& o) { return o.frames == 12u; }},
    {{"--screenshot", "a.png", "--video", "none"},
     nullptr,
     [](const Options& o) { return o.screenshot == "a.png" && o.video == VideoKind::None; }},
    {{"--screenshot=-dash.png"},
     nullptr,
     [](const Options& o) { return o.screenshot == "-dash.png"; }},
    {{"--seconds", "2.5", "--fullscreen", "--scale", "3"},
     nullptr,
     [](const Options& o) { return o.seconds == 2.5 && o.fullscreen && o.scale == 3; }},
    {{"--record", "run.gif"}, nullptr, [](const Options& o) { return o.record == "run.gif"; }},
    {{"--enter-after", "1.5", "--quit-code=3"},
     nullptr,
     [](const Options& o) { return o.enterAfter == 1.5 && o.quitCode == 3; }},
    {{"--quit-code=256"}, "invalid value '256' for --quit-code (N)", nullptr},
    {{"--enter-after=-1"}, "invalid value '-1' for --enter-after (S)", nullptr},
    {{"--terminal-pixels=sixel", "--colors", "16"},
     nullptr,
     [](const Options& o) {
       return o.terminalPixels == TerminalPixels::Sixel && o.colours == TerminalColours::Sixteen;
     }},
    {{"--terminal-pixels", "halfblocks", "--colors=2"},
     nullptr,
     [](const Options& o) {
       return o.terminalPixels == TerminalPixels::HalfBlocks && o.colours == TerminalColours::Two;
     }},
    {{},
     nullptr,
     [](const Options& o) {
       return o.terminalPixels == TerminalPixels::Auto &&
              o.colours == TerminalColours::FromEnvironment;
     }},
    {{"--ticks-per-frame=0"}, nullptr, [](const Options& o) { return o.ticksPerFrame == 0u; }},
    {{"--ticks-per-frame", "0"}, nullptr, [](const Options& o) { return o.ticksPerFrame == 0u; }},
    // Arguments that are no option are set aside, in order; the options around them still count.
    {{"foo", "--frames=2", "bar"},
     nullptr,
     [](const Options& o) {
       return o.frames == 2u && o.ignored == std::vector<std::string>{"foo", "bar"};
     }},
    {{"--frames", "2", "x", "-"},
     nullptr,
     [](const Options& o) {
       return o.frames == 2u && o.ignored == std::vector<std::string>{"x", "-"};
     }},
    {{"--frames=1"}, nullptr, [](const Options& o) { return o.ignored.empty(); }},
    {{"foo", "--bogus"}, "unknown option '--bogus'", nullptr},
    {{"--ticks-per-frame=-1"}, "invalid value '-1' for --ticks-per-frame (T)", nullptr},
    {{"-h"}, nullptr, [](const Options& o) { return o.help && !o.version; }},
    {{"--help"}, nullptr, [](const Options& o) { return o.help; }},
    {{"-V"}, nullptr, [](const Options& o) { return o.version && !o.help; }},
    {{"--version"}, nullptr, [](const Options& o) { return o.version; }},
    // Help found first ends the parse: what follows it is not looked at.
    {{"--frames", "2", "-h", "--bogus"},
     nullptr,
     [](const Options& o) { return o.help && o.frames == 2u; }},
    {{"--bogus", "-h"}, "unknown option '--bogus'", nullptr},
    {{"-v"}, "unknown option '-v'", nullptr},
    {{"-hV"}, "unknown option '-hV'", nullptr},
    {{"--frames"}, "option '--frames' needs a value (N)", nullptr},
    // An option where the value should be is a forgotten value, not a file name.
    {{"--screenshot", "--frames=3"}, "option '--screenshot' needs a value (FILE.png)", nullptr},
    {{"--fullscreen=yes"}, "option '--fullscreen' takes no value", nullptr},
    {{"--help=me"}, "option '--help' takes no value", nullptr},
    {{"--scale", "0"}, "invalid value '0' for --scale (N)", nullptr},
    {{"--video=tv"}, "invalid value 'tv' for --video (auto|window|terminal|none)", nullptr},
    // The extension chooses the format: an unknown one is refused with the ones that work.
    {{"--record=x.png"}, "cannot record 'x.png': the file's extension chooses the format", nullptr},
    {{"--record", ".gif"}, "cannot record '.gif'", nullptr},
    {{"--record", "r.webm"}, nullptr, [](const Options& o) { return o.record == "r.webm"; }},
    {{"--colors=4"}, "invalid value '4' for --colors (2|8|16|256|truecolor)", nullptr},
    {{"--terminal-pixels=ascii"},
     "invalid value 'ascii' for --terminal-pixels (auto|kitty|sixel|iterm|symbols|halfblocks)",
     nullptr},
};

TEST(Options, BothValueFormsShortFormsAndTheirErrors) {
  for (const Case& c : kCases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(arg) + " ";
    SCOPED_TRACE(line);
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    Options parsed;
    const auto error = ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed);
    if (c.error == nullptr) {
      EXPECT_FALSE(error) << *error;
      EXPECT_TRUE(c.holds(parsed));
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

// Parses `args` after a program name.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& parsed) {
  std::vector<std::string> line = args;
  line.insert(line.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& arg : line) argv.push_back(arg.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed);
}

// Each bounded option at both ends of its range, and one step past each end. An off-by-one in a
// bounds check shows here and nowhere else: the values in between and far outside pass alike.
TEST(Options, EveryBoundedOptionTakesBothEndsOfItsRangeAndRefusesOneStepPast) {
  struct Bound {
    const char* option;
    const char* lowest;
    const char* highest;
    const char* belowLowest;  // the first value refused under the range
    const char* aboveHighest;
    long double (*read)(const Options& parsed);
    std::vector<std::string> with = {};  // other options on the line
    const char* refusal = nullptr;       // what the refusal says, when it is not the table's
    bool seconds = false;                // a number of seconds (a double), not a whole number
  };
  const Bound kBounds[] = {
      {"--frames", "1", "4294967295", "0", "4294967296",
       [](const Options& o) -> long double { return *o.frames; }},
      {"--ticks-per-frame", "0", "4294967295", "-1", "4294967296",
       [](const Options& o) -> long double { return *o.ticksPerFrame; }},
      // Bounded by its type alone: the heap's own check stops a program it cannot hold.
      {"--heap", "0", "18446744073709551615", "-1", "18446744073709551616",
       [](const Options& o) -> long double { return o.heapBytes; }},
      {"--scale", "1", "32", "0", "33", [](const Options& o) -> long double { return o.scale; }},
      {"--max-fps", "1", "100000", "0", "100001",
       [](const Options& o) -> long double { return o.maxFps; }},
      {"--record-fps", "1", "240", "0", "241",
       [](const Options& o) -> long double { return o.recordFps; }},
      {"--record-fps",
       "1",
       "50",
       "0",
       "51",
       [](const Options& o) -> long double { return o.recordFps; },
       {"--record-format=gif"},
       "a GIF plays at most 50 frames a second"},
      {"--record-scale", "1", "8", "0", "9",
       [](const Options& o) -> long double { return o.recordScale; }},
      {"--quit-code", "0", "255", "-1", "256",
       [](const Options& o) -> long double { return *o.quitCode; }},
      // Seconds: from 0 up to the largest finite double; an overflow to infinity is refused.
      {"--seconds",
       "0",
       "1.7976931348623157e308",
       "-1e-9",
       "1e309",
       [](const Options& o) -> long double { return *o.seconds; },
       {},
       nullptr,
       true},
      {"--enter-after",
       "0",
       "1.7976931348623157e308",
       "-1e-9",
       "1e309",
       [](const Options& o) -> long double { return *o.enterAfter; },
       {},
       nullptr,
       true},
  };
  for (const Bound& b : kBounds) {
    SCOPED_TRACE(std::string(b.option) + (b.with.empty() ? "" : " with " + b.with.front()));
    if (!b.with.empty() && !recording::Available(RecordingFormat::Gif)) {
      continue;  // a build without giflib refuses the GIF for that, whatever the rate
    }
    for (const char* value : {b.lowest, b.highest}) {
      SCOPED_TRACE(value);
      std::vector<std::string> args = b.with;
      args.push_back(std::string(b.option) + "=" + value);
      Options parsed;
      if (const auto error = Parse(args, parsed)) {
        ADD_FAILURE() << *error;
        continue;
      }
      // Seconds are the double the text names; whole numbers are exact in a long double.
      const long double expected =
          b.seconds ? std::strtod(value, nullptr) : std::strtold(value, nullptr);
      EXPECT_EQ(b.read(parsed), expected);
    }
    for (const char* value : {b.belowLowest, b.aboveHighest}) {
      SCOPED_TRACE(value);
      std::vector<std::string> args = b.with;
      args.push_back(std::string(b.option) + "=" + value);
      Options parsed;
      const auto error = Parse(args, parsed);
      if (!error) {
        ADD_FAILURE() << "accepted";
        continue;
      }
      const bool underRange = value == b.belowLowest;
      const std::string said = b.refusal != nullptr && !underRange
                                   ? std::string(b.refusal)
                                   : "invalid value '" + std::string(value) + "' for " + b.option;
      EXPECT_NE(error->find(said), std::string::npos) << *error;
    }
  }
}

// A program of one's own says its own version (vga_add_program's VERSION) and which suite it
// runs on; the suite's programs say the suite's version, as they always did.
TEST(Options, AProgramWithAVersionOfItsOwnSaysItWhereverItSaysItsName) {
  struct Case {
    ProgramInfo program;
    std::string versionLine, title, helpEnd;
  };
  const Case cases[] = {
      {{.name = "lens"}, "lens " VGA_VERSION, "lens", "\n\nlens " VGA_VERSION "\n"},
      {{.name = "plasma", .version = "1.2.0"},
       "plasma 1.2.0",
       "plasma 1.2.0",
       "\n\nplasma 1.2.0, on the VGA suite " VGA_VERSION "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.name);
    EXPECT_EQ(VersionLine(c.program), c.versionLine);
    EXPECT_EQ(ProgramTitle(c.program), c.title);
    const std::string help = Usage(c.program);
    ASSERT_GE(help.size(), c.helpEnd.size());
    EXPECT_EQ(help.substr(help.size() - c.helpEnd.size()), c.helpEnd);
  }
}

TEST(Options, HelpListsEveryOptionAndTheProgramsOwnSections) {
  const std::string bare = Usage({"tool", "Does one thing."});
  EXPECT_EQ(bare.rfind("Usage: tool [options]\nDoes one thing.\n", 0), 0u) << bare;
  for (const char* option :
       {"--video=auto|window|terminal|none", "--frames=N", "--seconds=S", "--ticks-per-frame=T",
        "--screenshot=FILE.png", "--heap=BYTES", "--scale=N", "--fullscreen", "--aspect=4:3|square",
        "--max-fps=N", "--colors=2|8|16|256|truecolor",
        "--terminal-pixels=auto|kitty|sixel|iterm|symbols|halfblocks", "--record=FILE.gif",
        "--help, -h", "--version, -V", "--name=VALUE or --name VALUE"}) {
    EXPECT_NE(bare.find(option), std::string::npos) << option;
  }
  // The window's keys and the common exit codes are in every program's help.
  for (const char* line :
       {"Alt+Enter, F11", "F12", "Ctrl-C", "Exit codes:\n  0 ", "\n  2 ", "\n  203 "}) {
    EXPECT_NE(bare.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(bare.find("Files"), std::string::npos);

  const std::string full = Usage({.name = "tool",
                                  .summary = "Does one thing.",
                                  .files = "a.pcx  the picture\nb.bla  the table",
                                  .keys = "Enter  starts",
                                  .exitCodes = "1  it failed"},
                                 "current folder  /here\nasset pack  /there");
  for (const char* line :
       {"Files:\n  a.pcx  the picture\n  b.bla  the table\n\nFolders (a file is read from the "
        "first that has it):\n  current folder  /here\n  asset pack      /there\n\nKeys:",
        "Keys:\n  Enter           starts\n  Alt+Enter, F11  window",
        "\n  0    a normal end\n  1    it failed\n  1    the screen",
        "\n  203  out of heap memory"}) {
    EXPECT_NE(full.find(line), std::string::npos) << line << "\n" << full;
  }
}

TEST(Options, ParsesTheCommonSpellings) {
  std::vector<const char*> argv = {"prog",
                                   "--video=none",
                                   "--frames=12",
                                   "--seconds=2.5",
                                   "--ticks-per-frame=4",
                                   "--screenshot=a.png",
                                   "--heap=4096",
                                   "--scale=3",
                                   "--fullscreen",
                                   "--aspect=square",
                                   "--max-fps=30",
                                   "--colors=256"};
  // A build without giflib refuses a GIF recording at once (the cross builds are such builds).
  if (VGA_HAVE_GIFLIB) argv.push_back("--record=r.gif");
  Options o;
  EXPECT_FALSE(ParseOptions(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), o));
  EXPECT_EQ(o.aspect, Aspect::Square);
  EXPECT_EQ(o.maxFps, 30);
  EXPECT_EQ(o.colours, TerminalColours::Palette256);
  EXPECT_EQ(o.record, VGA_HAVE_GIFLIB ? "r.gif" : "");
  EXPECT_EQ(o.video, VideoKind::None);
  EXPECT_EQ(o.frames, 12u);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_EQ(o.ticksPerFrame, 4u);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.heapBytes, 4096u);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
}

TEST(Options, DefaultsOfTheDisplayOptions) {
  const char* argv[] = {"prog", "--colors=truecolor", "--aspect=4:3"};
  Options o;
  EXPECT_EQ(o.video, VideoKind::Auto);
  EXPECT_EQ(o.aspect, Aspect::FourThree);
  EXPECT_EQ(o.colours, TerminalColours::FromEnvironment);
  EXPECT_EQ(o.maxFps, 0);
  EXPECT_FALSE(ParseOptions(3, const_cast<char**>(argv), o));
  EXPECT_EQ(o.colours, TerminalColours::TrueColour);
  EXPECT_EQ(o.aspect, Aspect::FourThree);
}

TEST(Options, RejectsWhatItDoesNotKnow) {
  for (const char* bad :
       {"--video=tv", "--frames=0", "--frames=x", "--heap=-1", "--colour", "--screenshot=", "-x",
        "--aspect=16:9", "--max-fps=0", "--colors=4", "--terminal-pixels=ascii", "--record="}) {
    SCOPED_TRACE(bad);
    const char* argv[] = {"prog", bad};
    Options o;
    EXPECT_TRUE(ParseOptions(2, const_cast<char**>(argv), o));
  }
}

}  // namespace
