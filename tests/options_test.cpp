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

// Runs tables of argument lines and settings through ParseOptions and ApplySetting, and checks the
// texts of Usage, VersionLine, ProgramTitle and PrintedConfig. Both parsing calls fill an Options
// passed in and return an optional error text, empty on success; a table row therefore names
// either a part of the error or a small function that inspects the filled Options. The cases of a
// table don't share an Options, so none can lean on what an earlier one set.
struct Case {
  std::vector<const char*> args;
  const char* error;                     // a part of the error text, or null for a good line
  bool (*holds)(const Options& parsed);  // what a good line must have set
};

// A row has either an error or a holds function, and the other is null. The loop below picks by
// error alone and calls holds without a check, so a good line with no holds would crash.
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
       // The words on the command line map to enumerators, here "16" to Sixteen; the number itself
       // is not stored.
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
       // With neither option given, both fields keep values that leave the choice to be made
       // later, distinct from each value a user can name for a fixed protocol or palette.
       return o.terminalPixels == TerminalPixels::Auto &&
              o.colours == TerminalColours::FromEnvironment;
     }},
    {{"--ticks-per-frame=0"}, nullptr, [](const Options& o) { return o.ticksPerFrame == 0u; }},
    {{"--ticks-per-frame", "0"}, nullptr, [](const Options& o) { return o.ticksPerFrame == 0u; }},
    // Arguments that are no option are set aside, in order; the options around them still count.
    {{"foo", "--frames=2", "bar"},
     nullptr,
     [](const Options& o) {
       // "foo" does not end the options: --frames after it still counts, and both strays keep
       // their order.
       return o.frames == 2u && o.ignored == std::vector<std::string>{"foo", "bar"};
     }},
    {{"--frames", "2", "x", "-"},
     nullptr,
     [](const Options& o) {
       // The 2 is used up as the value of --frames and so is not set aside; a lone "-" is no
       // option and is.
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
    // "--" ends the options: what follows is set aside however it looks.
    {{"--frames=2", "--", "--frames=3", "-h", "x"},
     nullptr,
     [](const Options& o) {
       // --frames=3 and -h come after the "--", so frames stays 2 and no help is asked for. The
       // first "--" itself is not kept.
       return o.frames == 2u && !o.help &&
              o.ignored == std::vector<std::string>{"--frames=3", "-h", "x"};
     }},
    {{"--", "--"},
     nullptr,
     [](const Options& o) { return o.ignored == std::vector<std::string>{"--"}; }},
    {{"--bogus", "--", "x"}, "unknown option '--bogus'", nullptr},
    // A screenshot is a PNG: another kind of picture's name is refused, whatever its case.
    {{"--screenshot=x.jpg"}, "screenshots are PNG pictures", nullptr},
    {{"--screenshot=shots.png/x"}, "screenshots are PNG pictures", nullptr},
    {{"--screenshot=noextension"}, "the name must end in .png", nullptr},
    {{"--screenshot=A.PNG"}, nullptr, [](const Options& o) { return o.screenshot == "A.PNG"; }},
    {{"--screenshot=./.png"}, "screenshots are PNG pictures", nullptr},
    // The pace: unset, 0 (none) and a rate are three different things.
    {{}, nullptr, [](const Options& o) { return !o.maxFps; }},
    {{"--max-fps=0"}, nullptr, [](const Options& o) { return o.maxFps == 0; }},
    {{"--max-fps", "70"}, nullptr, [](const Options& o) { return o.maxFps == 70; }},
    {{"--max-fps=-1"}, "invalid value '-1' for --max-fps (N)", nullptr},
    {{"--capture-dir", "shots", "--frame-digest=d.txt"},
     nullptr,
     [](const Options& o) { return o.captureDir == "shots" && o.frameDigest == "d.txt"; }},
    {{"--capture-dir="}, "invalid value '' for --capture-dir (DIR)", nullptr},
    {{"--config=my.toml", "--print-config"},
     nullptr,
     [](const Options& o) { return o.config == "my.toml" && o.printConfig && !o.noConfig; }},
    {{"--no-config"}, nullptr, [](const Options& o) { return o.noConfig; }},
};

// An error row asks just for a part of the message, so the wording around it can change without
// touching the table.
TEST(Options, BothValueFormsShortFormsAndTheirErrors) {
  for (const Case& c : kCases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(arg) + " ";
    SCOPED_TRACE(line);
    // argv starts with the program name, as main gets it. The casts give the char* type that
    // ParseOptions takes, but the text is string literals, which must not be written to.
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    // Declared inside the loop, so each line starts from the defaults.
    Options parsed;
    const auto error = ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed);
    if (c.error == nullptr) {
      // The streamed part is evaluated just when the check fails, which is when there is an error
      // to dereference.
      EXPECT_FALSE(error) << *error;
      EXPECT_TRUE(c.holds(parsed));
    } else {
      // ASSERT rather than EXPECT: without an error the next line would dereference an empty
      // optional. A failure ends the whole test, with the rows after it not run.
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

// Parses `args` after a program name.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& parsed) {
  // A copy, so the pointers lead to writable strings. The program name goes in before any pointer
  // is taken, because an insertion moves the strings and would leave earlier pointers dangling.
  // They hold until the return.
  std::vector<std::string> line = args;
  line.insert(line.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& arg : line) argv.push_back(arg.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), parsed);
}

// Each bounded option at both ends of its range, and one step past each end. An off-by-one in a
// bounds check shows here and nowhere else: the values in between and far outside pass alike.
TEST(Options, EveryBoundedOptionTakesBothEndsOfItsRangeAndRefusesOneStepPast) {
  // The read functions return long double so that one comparison serves 32-bit counts, a 64-bit
  // heap size and seconds alike. Several of them dereference an optional, so they may be called
  // just after a successful parse.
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
  // --record-fps stands here twice: up to 240 by itself, and up to 50 once the format is GIF. Both
  // rows are needed, as the second limit depends on another option on the line.
  const Bound kBounds[] = {
      {"--frames", "1", "4294967295", "0", "4294967296",
       [](const Options& o) -> long double { return *o.frames; }},
      {"--ticks-per-frame", "0", "4294967295", "-1", "4294967296",
       [](const Options& o) -> long double { return *o.ticksPerFrame; }},
      // Bounded by its type alone: the heap's own check stops a program it cannot hold.
      {"--heap", "0", "18446744073709551615", "-1", "18446744073709551616",
       [](const Options& o) -> long double { return o.heapBytes; }},
      {"--scale", "1", "32", "0", "33", [](const Options& o) -> long double { return o.scale; }},
      {"--max-fps", "0", "100000", "-1", "100001",
       [](const Options& o) -> long double { return *o.maxFps; }},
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
    // Rows with other options on the line are the GIF ones, so an empty list means the row runs in
    // every build.
    if (!b.with.empty() && !recording::Available(RecordingFormat::Gif)) {
      continue;  // a build without giflib refuses the GIF for that, whatever the rate
    }
    for (const char* value : {b.lowest, b.highest}) {
      SCOPED_TRACE(value);
      std::vector<std::string> args = b.with;
      // The "=" form ties the value to its option even where it starts with a minus, as -1 and
      // -1e-9 do below.
      args.push_back(std::string(b.option) + "=" + value);
      Options parsed;
      // A refused value is recorded and skipped, so read never meets an unset optional and the
      // remaining bounds are still tried.
      if (const auto error = Parse(args, parsed)) {
        ADD_FAILURE() << *error;
        continue;
      }
      // Seconds are the double the text names; whole numbers are exact in a long double.
      const long double expected =
          b.seconds ? std::strtod(value, nullptr) : std::strtold(value, nullptr);
      // Exact equality is meant. Read by strtold, 1.7976931348623157e308 could carry more bits
      // than the stored double and differ from it, hence the separate conversion for seconds.
      EXPECT_EQ(b.read(parsed), expected);
    }
    // The same line as above with a value just outside; here the parse has to fail, and with the
    // right words.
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
      // Compares pointers, not text: value is a copy of one of the two pointers in the row, so
      // equality tells which end is being tried.
      const bool underRange = value == b.belowLowest;
      // A row's own refusal applies to the upper end alone. With GIF, 51 gets the sentence about
      // 50 frames a second, while 0 is below the option's general range and gets "invalid value
      // '0' for --record-fps".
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
  // The two rows differ in whether the program sets a version. Without one, the version line
  // carries the suite's and the title is the bare name; with one, the title carries it too and the
  // help ends by naming both versions.
  struct VersionCase {
    ProgramInfo program;
    std::string versionLine, title, helpEnd;
  };
  const VersionCase cases[] = {
      {{.name = "lens"}, "lens " VGA_VERSION, "lens", "\n\nlens " VGA_VERSION "\n"},
      {{.name = "plasma", .version = "1.2.0"},
       "plasma 1.2.0",
       "plasma 1.2.0",
       "\n\nplasma 1.2.0, on the VGA suite " VGA_VERSION "\n"}};
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.program.name);
    EXPECT_EQ(VersionLine(c.program), c.versionLine);
    EXPECT_EQ(ProgramTitle(c.program), c.title);
    const std::string help = Usage(c.program);
    // Guards the subtraction below, which would wrap around if the help were shorter than the
    // expected ending.
    ASSERT_GE(help.size(), c.helpEnd.size());
    // Compares the tail of the help, including the blank line before it and the final newline, so
    // nothing may follow the version.
    EXPECT_EQ(help.substr(help.size() - c.helpEnd.size()), c.helpEnd);
  }
}

TEST(Options, HelpListsEveryOptionAndTheProgramsOwnSections) {
  // A program with just a name and a summary: whatever this text holds comes from the common part
  // that each program gets.
  const std::string bare = Usage({"tool", "Does one thing."});
  // rfind with position 0 can match at the start alone, so this asks whether the text begins with
  // these two lines.
  EXPECT_EQ(bare.rfind("Usage: tool [options]\nDoes one thing.\n", 0), 0u) << bare;
  for (const char* option : {"--video=auto|window|terminal|none",
                             "--frames=N",
                             "--seconds=S",
                             "--ticks-per-frame=T",
                             "--screenshot=FILE.png",
                             "--heap=BYTES",
                             "--scale=N",
                             "--fullscreen",
                             "--aspect=4:3|square",
                             "--max-fps=N",
                             "--colors=2|8|16|256|truecolor",
                             "--terminal-pixels=auto|kitty|sixel|iterm|symbols|halfblocks",
                             "--record=FILE.gif",
                             "--capture-dir=DIR",
                             "--frame-digest=FILE",
                             "--config=FILE",
                             "--no-config",
                             "--print-config",
                             "--help, -h",
                             "--version, -V",
                             "--name=VALUE or --name VALUE",
                             "\"--\" ends the options",
                             "--max-fps=0 runs as fast as the"}) {
    // EXPECT, so one run reports all the missing entries.
    EXPECT_NE(bare.find(option), std::string::npos) << option;
  }
  // The host's keys and the common exit codes are in every program's help, the captures named
  // after the program.
  for (const char* line : {"Pause, Ctrl-S", "F8 ", "Alt+Enter, F11", "F12", "tool-NNNN.png",
                           "tool-NNNN.gif", "Ctrl-C", "Exit codes:\n  0 ", "\n  2 ", "\n  203 "}) {
    EXPECT_NE(bare.find(line), std::string::npos) << line;
  }
  // The program names no files, so the heading must be left out altogether and not printed over an
  // empty list.
  EXPECT_EQ(bare.find("Files"), std::string::npos);

  // The common options in their sections, in this order, each option in the one it belongs to.
  struct Placed {
    const char* section;
    std::vector<const char*> options;
  };
  // The order of the rows is the order demanded of the help. Exit codes lists no options: it is
  // here to mark where the section before it ends.
  const Placed kSections[] = {
      {"\nRunning:\n",
       {"--frames=", "--seconds=", "--ticks-per-frame=", "--enter-after=", "--quit-code=",
        "--heap="}},
      {"\nDisplay:\n", {"--video=", "--max-fps=", "--scale=", "--fullscreen", "--aspect="}},
      {"\nTerminal:\n", {"--terminal-pixels=", "--colors="}},
      {"\nRecording:\n", {"--record=", "--record-fps=", "--record-scale=", "--record-format="}},
      {"\nCaptures:\n", {"--screenshot=", "--capture-dir=", "--frame-digest="}},
      {"\nConfig file and help:\n", {"--config=", "--no-config", "--print-config", "--help"}},
      {"\nExit codes:\n", {}},
  };
  // Position of the heading checked last. Starting from 0 works because the usage line comes
  // first, so the first heading lies beyond 0.
  std::size_t previous = 0;
  // Stops one short of the end, as each pass also looks at the row after it.
  for (std::size_t i = 0; i + 1 < std::size(kSections); ++i) {
    SCOPED_TRACE(kSections[i].section);
    // The headings carry a newline on both sides, so a word like "Recording" inside a sentence is
    // not taken for one.
    const std::size_t begin = bare.find(kSections[i].section);
    const std::size_t end = bare.find(kSections[i + 1].section);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_LT(previous, begin);
    ASSERT_LT(begin, end);
    previous = begin;
    for (const char* option : kSections[i].options) {
      // The line break and two spaces find the option's own entry and not a mention in another
      // option's description. The "=" in the table keeps --record from matching --record-fps.
      const std::size_t at = bare.find(std::string("\n  ") + option);
      // A missing option gives npos, which is greater than any end found, so it fails here as well
      // as one in the wrong section.
      EXPECT_TRUE(at > begin && at < end) << option;
    }
  }
  // Wrapped to the width of a terminal, the continued lines under their column.
  const std::string meshviewLike =
      Usage({.name = "tool",
             .summary = "A summary that is longer than one line of a terminal can hold, so that "
                        "it has to be wrapped somewhere.",
             .keys = "a key with a long name  what it does, at such length that the line needs "
                     "to be wrapped at least once",
             .options = "--own=X  the program's own option"});
  for (const std::string& text : {bare, meshviewLike}) {
    std::size_t lineStart = 0;
    // Goes from newline to newline; end is assigned in the condition and the loop stops when no
    // further newline is found.
    for (std::size_t end; (end = text.find('\n', lineStart)) != std::string::npos;
         lineStart = end + 1) {
      // The difference leaves the newline itself out, so a line of exactly 80 passes.
      EXPECT_LE(end - lineStart, 80u) << text.substr(lineStart, end - lineStart);
    }
  }
  // The first summary line, up to "has to", is 80 characters long, so the wrap must use the full
  // width and move "be" down.
  EXPECT_NE(meshviewLike.find("Usage: tool [options]\nA summary that is longer than one line of a "
                              "terminal can hold, so that it has to\nbe wrapped somewhere.\n"),
            std::string::npos)
      << meshviewLike;
  // The continuation is indented by 26: two spaces, the 22 characters of the key's name, and the
  // two spaces that separate it from its description.
  EXPECT_NE(
      meshviewLike.find("  a key with a long name  what it does, at such length that the "
                        "line needs to be\n                          wrapped at least once\n"),
      std::string::npos)
      << meshviewLike;
  // The program's own options stand under a heading with its name, apart from the common sections.
  EXPECT_NE(meshviewLike.find("\nOptions of tool:\n  --own=X  the program's own option\n"),
            std::string::npos)
      << meshviewLike;

  // In these texts a newline separates entries and two spaces separate a name from what is said of
  // it. The second argument is the list of folders, which the help shows beneath the files.
  const std::string full = Usage({.name = "tool",
                                  .summary = "Does one thing.",
                                  .files = "a.pcx  the picture\nb.bla  the table",
                                  .keys = "Enter  starts",
                                  .exitCodes = "1  it failed"},
                                 "current folder  /here\nasset pack  /there");
  // Checks order and alignment together. "asset pack" is padded to the width of "current folder",
  // and "Enter" to the column of the host's keys, which follow it. The program's exit code 1 comes
  // after the common 0 and before the common 1.
  for (const char* line :
       {"Files:\n  a.pcx  the picture\n  b.bla  the table\n\nFolders (a file is read from the "
        "first that has it):\n  current folder  /here\n  asset pack      /there\n\nKeys:",
        "Keys:\n  Enter           starts\n  Pause, Ctrl-S   pause",
        "\n  0    a normal end\n  1    it failed\n  1    the screen",
        "\n  203  out of heap memory"}) {
    EXPECT_NE(full.find(line), std::string::npos) << line << "\n" << full;
  }
}

TEST(Options, ParsesTheCommonSpellings) {
  // One line with many options at once, so that no option disturbs what another has set; the table
  // above mostly tries them singly or in small groups.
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
  // Without giflib the option was not on the line, and a recording that was not asked for is an
  // empty name.
  EXPECT_EQ(o.record, VGA_HAVE_GIFLIB ? "r.gif" : "");
  EXPECT_EQ(o.video, VideoKind::None);
  EXPECT_EQ(o.frames, 12u);
  // Dereferenced because EXPECT_DOUBLE_EQ takes plain doubles. The checks on the other optionals
  // compare them directly, and an unset one would simply be unequal.
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_EQ(o.ticksPerFrame, 4u);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.heapBytes, 4096u);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
}

TEST(Options, DefaultsOfTheDisplayOptions) {
  const char* argv[] = {"prog", "--colors=truecolor", "--aspect=4:3"};
  // The first four checks look at a freshly made Options, before any parsing: the defaults belong
  // to the type and are not filled in by ParseOptions.
  Options o;
  EXPECT_EQ(o.video, VideoKind::Auto);
  EXPECT_EQ(o.aspect, Aspect::FourThree);
  EXPECT_EQ(o.colours, TerminalColours::FromEnvironment);
  EXPECT_FALSE(o.maxFps);
  // --aspect=4:3 names the default, so that check shows the spelling is accepted and leaves the
  // value as it was, while the colours do change.
  EXPECT_FALSE(ParseOptions(3, const_cast<char**>(argv), o));
  EXPECT_EQ(o.colours, TerminalColours::TrueColour);
  // Still FourThree, now because the line said so.
  EXPECT_EQ(o.aspect, Aspect::FourThree);
}

// Each spelling is alone on its line, so the error can come from nothing else. That there is one
// is all this asks; unknown names, empty values, numbers out of range and words that are no number
// are all represented.
TEST(Options, RejectsWhatItDoesNotKnow) {
  for (const char* bad :
       {"--video=tv", "--frames=0", "--frames=x", "--heap=-1", "--colour", "--screenshot=", "-x",
        "--aspect=16:9", "--max-fps=-1", "--colors=4", "--terminal-pixels=ascii",
        "--record=", "--screenshot=shot.jpg", "--frame-digest=", "--config="}) {
    SCOPED_TRACE(bad);
    const char* argv[] = {"prog", bad};
    Options o;
    // The count of 2 covers the program name and the one argument.
    EXPECT_TRUE(ParseOptions(2, const_cast<char**>(argv), o));
  }
}

// A setting goes by the option's name without its dashes, and the messages show it the same way:
// "invalid value '500' for record-fps", not "--record-fps".
TEST(Options, SettingsFromOutsideTheCommandLine) {
  struct SettingCase {
    Setting setting;
    const char* error;  // a part of it, or null
    bool (*holds)(const Options& o);
  };
  // Refusals come in three kinds: a value the option does not take, a name that is no common
  // option ("-scale" with its dash included), and options such as help or config that are known
  // but not accepted from a setting. A switch needs the word true or false here, where the command
  // line takes no value for it.
  const SettingCase kSettings[] = {
      {{"scale", "3", ""}, nullptr, [](const Options& o) { return o.scale == 3; }},
      {{"terminal-pixels", "sixel", ""},
       nullptr,
       [](const Options& o) { return o.terminalPixels == TerminalPixels::Sixel; }},
      {{"fullscreen", "true", ""}, nullptr, [](const Options& o) { return o.fullscreen; }},
      {{"fullscreen", "false", ""}, nullptr, [](const Options& o) { return !o.fullscreen; }},
      {{"max-fps", "0", ""}, nullptr, [](const Options& o) { return o.maxFps == 0; }},
      {{"seconds", "2.5", ""}, nullptr, [](const Options& o) { return o.seconds == 2.5; }},
      {{"fullscreen", "yes", ""}, "fullscreen is a switch: true or false, not 'yes'", nullptr},
      {{"record-fps", "500", ""}, "invalid value '500' for record-fps (N)", nullptr},
      {{"scael", "3", ""}, "unknown option 'scael'", nullptr},
      {{"-scale", "3", ""}, "unknown option '-scale'", nullptr},
      {{"texture", "stein.pcx", ""}, "unknown option 'texture'", nullptr},
      {{"help", "true", ""}, "'help' is for the command line only", nullptr},
      {{"config", "other.toml", ""}, "'config' is for the command line only", nullptr},
      {{"print-config", "true", ""}, "'print-config' is for the command line only", nullptr},
      {{"version", "true", ""}, "'version' is for the command line only", nullptr},
      {{"no-config", "true", ""}, "'no-config' is for the command line only", nullptr},
  };
  for (const SettingCase& c : kSettings) {
    SCOPED_TRACE(c.setting.option + " = " + c.setting.value);
    // A new Options for each setting, so what is seen afterwards is due to this one alone.
    Options o;
    const auto error = ApplySetting(c.setting, o);
    if (c.error == nullptr) {
      EXPECT_FALSE(error) << *error;
      EXPECT_TRUE(c.holds(o));
    } else {
      // Ends the test before the empty optional would be dereferenced.
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

TEST(Options, PrintedConfigSaysEachValueAndWhereItCameFrom) {
  Options o;
  o.scale = 3;
  o.frames = 5;
  o.terminalPixels = TerminalPixels::Sixel;
  // Given a value here but no entry in the list of sources below, as is captureDir. Both are
  // expected with "default" behind them: the source comes from that list and not from comparing a
  // value with its default.
  o.seconds = 2;
  // The quotes inside the name make the printer escape them, so that the line stays a valid TOML
  // string.
  o.captureDir = "my \"shots\"";
  // The sources are keyed by option name without dashes; an option absent from them is printed as
  // "default".
  const std::string text = PrintedConfig({"tool", ""}, o,
                                         {{"scale", "c.toml:2 [all]"},
                                          {"terminal-pixels", "c.toml:7 [tool]"},
                                          {"frames", "command line"}},
                                         "c.toml");
  // One line an option, the value as the config file writes it and its source after a "#".
  const auto lineOf = [&text](const std::string& start) {
    // The newline in front keeps the search to the beginnings of lines; at is the position of that
    // newline, so the line itself starts one further on. No match gives an empty string, which the
    // last checks of this test rely on.
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return std::string();
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  const auto expectLine = [&](const std::string& setting, const std::string& source) {
    // The caller passes the start of the line, which both finds it and says what it must contain.
    const std::string line = lineOf(setting);
    EXPECT_EQ(line.rfind(setting, 0), 0u) << setting << "\n" << text;
    // The last "# " in the line introduces the source. Searching from the end matters for lines
    // such as "# record is not set", which begin with one of their own.
    EXPECT_EQ(line.substr(line.rfind("# ") + 2), source) << line;
  };
  expectLine("scale = 3", "c.toml:2 [all]");
  expectLine("terminal-pixels = \"sixel\"", "c.toml:7 [tool]");
  expectLine("frames = 5", "command line");
  // Options nobody touched are printed too, with the value they would run with.
  expectLine("video = \"auto\"", "default");
  expectLine("heap = 16777216", "default");
  expectLine("fullscreen = false", "default");
  expectLine("seconds = 2.0", "default");  // a float, as TOML tells one
  expectLine("capture-dir = \"my \\\"shots\\\"\"", "default");
  // TOML has no way to write a missing value, so an unset option appears as a comment and the text
  // can still be read as a config file.
  expectLine("# record is not set", "default");
  expectLine("# max-fps is not set", "default");
  EXPECT_NE(text.find("c.toml"), std::string::npos);
  // These belong to the command line and are refused as settings, so they must be absent both as a
  // value and as a "not set" comment; printed, they would make the output unusable as a config
  // file.
  for (const char* commandLineOnly : {"help", "version", "config", "no-config", "print-config"}) {
    EXPECT_EQ(lineOf(commandLineOnly), "") << commandLineOnly;
    EXPECT_EQ(lineOf(std::string("# ") + commandLineOnly), "") << commandLineOnly;
  }
}

}  // namespace
