// The common options: the table that defines them, the parser, the --help text (laid out by
// help_text.h) and the text of --print-config; see options.h.
#include "host/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "host/help_text.h"
#include "host/recording/recording.h"

namespace host {
namespace {

// Accepts the text only when from_chars uses up all of it, so "12x", " 12" and "+12" are refused,
// as is a number too large for T. For "12x", `out` already holds 12 when false comes back, so a
// caller must go by the result and not by `out`.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

// A whole number from low to high, into a plain or an optional field.
template <class T, class Field>
bool ParseInRange(std::string_view text, T low, T high, Field& out) {
  // Parsing into a local keeps the field as it was when the value is refused, and gives from_chars
  // a plain number even where the field is an optional. For --quit-code, "256" parses but is above
  // 255, so quitCode stays unset.
  T n{};
  if (!ParseNumber(text, n) || n < low || n > high) return false;
  out = n;
  return true;
}

// A number of seconds, zero or more, with or without a fraction.
bool ParseSeconds(std::string_view text, std::optional<double>& out) {
  // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
  const std::string copy(text);
  char* end = nullptr;
  const double s = std::strtod(copy.c_str(), &end);
  // An empty text leaves `end` at the terminating zero, so it needs its own test. Writing !(s >=
  // 0) instead of s < 0 also refuses "nan", whose comparisons are all false. HUGE_VAL catches both
  // "inf" and an overflow such as "1e999"; "5s" fails because `end` stops at the "s".
  if (copy.empty() || *end != '\0' || !(s >= 0) || s == HUGE_VAL) return false;
  out = s;
  return true;
}

// One spelling and the value it stands for. The same array serves ParseChoice and ChoiceName, so
// what the parser accepts and what --print-config shows cannot drift apart.
template <class T>
using Choices = std::pair<std::string_view, T>;

// A value that names one of a few choices.
template <class T, std::size_t N>
bool ParseChoice(std::string_view text, const Choices<T> (&choices)[N], T& out) {
  // The match is exact and case-sensitive: "Auto" is not "auto". On no match `out` is left alone,
  // and ParseOptions or ApplySetting then quotes the row's value form in its error.
  for (const auto& [name, value] : choices) {
    if (text == name) {
      out = value;
      return true;
    }
  }
  return false;
}

// The reverse of ParseChoice. A value with no entry gives an empty text, so a row whose field can
// hold such a value has to test for it first, as --colors does. The result points at the array's
// literals and stays valid for the whole run.
template <class T, std::size_t N>
std::string_view ChoiceName(const Choices<T> (&choices)[N], T value) {
  for (const auto& [name, v] : choices) {
    if (v == value) return name;
  }
  return "";
}

// The spellings are repeated by hand in the value form of the --video row, which --help and the
// error messages show, so a new kind has to be added in both places. The same goes for the tables
// below.
constexpr Choices<VideoKind> kVideoKinds[] = {{"auto", VideoKind::Auto},
                                              {"window", VideoKind::Window},
                                              {"terminal", VideoKind::Terminal},
                                              {"none", VideoKind::None}};
constexpr Choices<Aspect> kShapes[] = {{"4:3", Aspect::FourThree}, {"square", Aspect::Square}};
// TerminalPixelsName reads this table too, so a change of spelling here also changes what it
// returns.
constexpr Choices<TerminalPixels> kTerminalWays[] = {
    {"auto", TerminalPixels::Auto},       {"kitty", TerminalPixels::Kitty},
    {"sixel", TerminalPixels::Sixel},     {"iterm", TerminalPixels::Iterm},
    {"symbols", TerminalPixels::Symbols}, {"halfblocks", TerminalPixels::HalfBlocks}};
// The terminal's own depth is what no --colors gives; it has no spelling of its own.
constexpr Choices<TerminalColours> kDepths[] = {{"2", TerminalColours::Two},
                                                {"8", TerminalColours::Eight},
                                                {"16", TerminalColours::Sixteen},
                                                {"256", TerminalColours::Palette256},
                                                {"truecolor", TerminalColours::TrueColour}};

// A file name: anything but nothing.
bool ParseName(std::string_view text, std::string& out) {
  // In the text fields of Options an empty string means "not set", so an empty name must be
  // refused here: "--record=" is an error and not a quiet way to record nothing.
  if (text.empty()) return false;
  out = std::string(text);
  return true;
}

// The value in force as the config file spells it (for --print-config); nothing for an option
// that is not set.
using Shown = std::optional<std::string>;

// A quote or backslash in the text gets a backslash before it, so a file called a"b is shown as
// "a\"b". The result is a Shown that always has a value, which lets the table's rows return it
// directly.
Shown Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Relies on ParseName never storing an empty text: empty can only mean that the option was not
// given.
Shown QuotedIfSet(const std::string& text) {
  return text.empty() ? Shown{} : Quoted(text);
}

// The test is whether the optional holds a value, not whether that value is zero: --max-fps=0 is
// shown as 0, while an absent --max-fps is shown as not set.
template <class T>
Shown NumberIfSet(const std::optional<T>& value) {
  return value ? Shown{std::to_string(*value)} : Shown{};
}

// The shortest text that reads back as `value` (the browser's library has no floating to_chars).
std::string ShortestText(double value) {
  char text[64];
  // Tries more and more significant digits until the text reads back exactly. For 2.5, one digit
  // gives "2", which fails, and two give "2.5". Seventeen are enough for any finite double, so the
  // loop does not end on an inexact text.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// A whole number gets a point only when %g has not already made it a float: 5 becomes "5.0", but
// 100 comes out of ShortestText as "1e+02" and is left so.
Shown Seconds(const std::optional<double>& value) {
  if (!value) return {};
  std::string shown = ShortestText(*value);
  // TOML tells a float from an integer by its point.
  if (shown.find_first_of(".e") == std::string::npos) shown += ".0";
  return shown;
}

// A switch is never "not set": it shows its state in the two words that ApplySetting accepts.
Shown Switch(bool on) {
  return on ? "true" : "false";
}

// The sections of --help the common options fall in, in order, after the program's own.
enum class Section { Running, Display, Terminal, Recording, Captures, Settings };

// Indexed by the numeric value of Section, so titles and enumerators must stay in the same order
// and number. Usage loops over this array, and a section without a title here would not be
// printed, nor would its options.
constexpr const char* kSectionTitles[] = {"Running",   "Display",  "Terminal",
                                          "Recording", "Captures", "Config file and help"};

// One common option. An option without a value form is a switch: "--name" alone.
struct OptionRow {
  std::string_view name;       // "--video"
  char letter;                 // the short form "-h", or 0
  std::string_view valueForm;  // how --help shows the value ("N", "FILE.png"); empty: a switch
  Section section;
  std::string help;  // what --help says of it
  // Stores the value; false when it is not one the option takes.
  bool (*apply)(std::string_view value, Options& options);
  // The value in force as the config file spells it; null for the options the config file
  // cannot set (--help, --config and their like).
  Shown (*shown)(const Options& options);
};

// Built on the first call and never changed afterwards, so the row pointers that FindOption hands
// out stay valid for the rest of the run. The order of the rows is the order within each section
// of --help and the order of --print-config. The functions are lambdas without captures because
// the row holds plain function pointers.
const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = {
      {"--frames", 0, "N", Section::Running, "end after N frames",
       [](std::string_view v, Options& o) {
         // The type is spelled out because 1 is an int and UINT32_MAX is unsigned, from which T
         // could not be deduced. The range starts at 1, so --frames=0 is refused; no limit is an
         // unset field.
         return ParseInRange<std::uint32_t>(v, 1, UINT32_MAX, o.frames);
       },
       [](const Options& o) { return NumberIfSet(o.frames); }},
      {"--seconds", 0, "S", Section::Running,
       "end after S seconds (counted afresh after each Enter waited for)",
       [](std::string_view v, Options& o) { return ParseSeconds(v, o.seconds); },
       [](const Options& o) { return Seconds(o.seconds); }},
      {"--ticks-per-frame", 0, "T", Section::Running,
       "virtual clock: the tick counter advances T per frame (0: it stands still)",
       [](std::string_view v, Options& o) {
         // Zero is a real setting here, a clock that stands still, and differs from an unset
         // field, which is why ticksPerFrame is an optional.
         return ParseInRange<std::uint32_t>(v, 0, UINT32_MAX, o.ticksPerFrame);
       },
       [](const Options& o) { return NumberIfSet(o.ticksPerFrame); }},
      {"--enter-after", 0, "S", Section::Running,
       "answer a wait for Enter after S seconds; any key answers it sooner",
       [](std::string_view v, Options& o) { return ParseSeconds(v, o.enterAfter); },
       [](const Options& o) { return Seconds(o.enterAfter); }},
      {"--quit-code", 0, "N", Section::Running,
       "q, Escape, Ctrl-C or closing the window end at once with exit code N",
       [](std::string_view v, Options& o) { return ParseInRange(v, 0, 255, o.quitCode); },
       [](const Options& o) { return NumberIfSet(o.quitCode); }},
      {"--heap", 0, "BYTES", Section::Running,
       "heap capacity (default " + std::to_string(pc::heap::kDefaultCapacity) + ")",
       [](std::string_view v, Options& o) { return ParseNumber(v, o.heapBytes); },
       [](const Options& o) { return Shown{std::to_string(o.heapBytes)}; }},
      {"--video", 0, "auto|window|terminal|none", Section::Display,
       "where to show the screen (default auto: a window when there is a display, else the "
       "terminal, else none)",
       [](std::string_view v, Options& o) { return ParseChoice(v, kVideoKinds, o.video); },
       [](const Options& o) { return Quoted(ChoiceName(kVideoKinds, o.video)); }},
      {"--max-fps", 0, "N", Section::Display,
       "at most N frames a second (default " + std::to_string(kWatchedFps) +
           " in a window, a terminal or the page, the VGA's refresh, which the programs were "
           "made to be seen at; no limit with --video=none); --max-fps=0 runs as fast as the "
           "machine draws",
       [](std::string_view v, Options& o) { return ParseInRange(v, 0, 100000, o.maxFps); },
       [](const Options& o) { return NumberIfSet(o.maxFps); }},
      {"--scale", 0, "N", Section::Display,
       "window: N times 320x200 (default: the largest that fits)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 32, o.scale); },
       [](const Options& o) { return o.scale == 0 ? Shown{} : Shown{std::to_string(o.scale)}; }},
      {"--fullscreen", 0, "", Section::Display, "window: start in fullscreen",
       [](std::string_view, Options& o) { return o.fullscreen = true; },
       [](const Options& o) { return Switch(o.fullscreen); }},
      {"--aspect", 0, "4:3|square", Section::Display,
       "window: stretch to 4:3 (default) or keep square pixels",
       [](std::string_view v, Options& o) { return ParseChoice(v, kShapes, o.aspect); },
       [](const Options& o) { return Quoted(ChoiceName(kShapes, o.aspect)); }},
      {"--terminal-pixels", 0, "auto|kitty|sixel|iterm|symbols|halfblocks", Section::Terminal,
       "a pixel protocol, symbol art or half blocks (default auto: the best the terminal shows)",
       [](std::string_view v, Options& o) {
         return ParseChoice(v, kTerminalWays, o.terminalPixels);
       },
       [](const Options& o) { return Quoted(ChoiceName(kTerminalWays, o.terminalPixels)); }},
      {"--colors", 0, "2|8|16|256|truecolor", Section::Terminal,
       "colours of symbols and half blocks (default: what the terminal has)",
       [](std::string_view v, Options& o) { return ParseChoice(v, kDepths, o.colours); },
       [](const Options& o) {
         // FromEnvironment is not in kDepths, so ChoiceName would return an empty text and the
         // option would be printed as "". Testing for it first shows the option as not set.
         return o.colours == TerminalColours::FromEnvironment
                    ? Shown{}
                    : Quoted(ChoiceName(kDepths, o.colours));
       }},
      {"--record", 0, "FILE", Section::Recording,
       "record the run: FILE.gif, FILE.mp4 (H.264) or FILE.webm (VP9)",
       [](std::string_view v, Options& o) { return ParseName(v, o.record); },
       [](const Options& o) { return QuotedIfSet(o.record); }},
      {"--record-fps", 0, "N", Section::Recording,
       "recording rate (default 50 for GIF, its most; 60 for video)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 240, o.recordFps); },
       [](const Options& o) {
         // Zero marks "not given" in this plain int. The parser's range starts at 1, so a user's
         // value is never mistaken for it; --scale and --record-scale work the same way.
         return o.recordFps == 0 ? Shown{} : Shown{std::to_string(o.recordFps)};
       }},
      {"--record-scale", 0, "N", Section::Recording,
       "record at N x 320x240, 4:3 (default: GIF 320x200, video 4 = 1280x960)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 8, o.recordScale); },
       [](const Options& o) {
         return o.recordScale == 0 ? Shown{} : Shown{std::to_string(o.recordScale)};
       }},
      {"--record-format", 0, "gif|mp4|webm", Section::Recording,
       "what F9 records in the window (default gif)",
       [](std::string_view v, Options& o) {
         // The names come from the recording module's own list rather than from a Choices table
         // here. The value form "gif|mp4|webm" above is separate text and has to be kept in step
         // with that list.
         for (const recording::FormatInfo& f : recording::Formats()) {
           if (v == f.name) {
             o.recordFormat = f.format;
             return true;
           }
         }
         return false;
       },
       [](const Options& o) {
         return o.recordFormat ? Quoted(recording::Info(*o.recordFormat).name) : Shown{};
       }},
      {"--screenshot", 0, "FILE.png", Section::Captures,
       "write the screen as PNG when the program leaves graphics",
       [](std::string_view v, Options& o) { return ParseName(v, o.screenshot); },
       [](const Options& o) { return QuotedIfSet(o.screenshot); }},
      {"--capture-dir", 0, "DIR", Section::Captures,
       "where F12's screenshots and F9's recordings go, created when first needed (default "
       "$XDG_PICTURES_DIR/vga-suite as user-dirs.dirs names it, else ~/Pictures/vga-suite)",
       [](std::string_view v, Options& o) { return ParseName(v, o.captureDir); },
       [](const Options& o) { return QuotedIfSet(o.captureDir); }},
      {"--frame-digest", 0, "FILE", Section::Captures,
       "write a line for each frame drawn: its number, the tick counter and the SHA-256 of its "
       "64000 screen bytes and 768 DAC bytes, to check a build bit for bit against another",
       [](std::string_view v, Options& o) { return ParseName(v, o.frameDigest); },
       [](const Options& o) { return QuotedIfSet(o.frameDigest); }},
      {"--config", 0, "FILE", Section::Settings,
       "read the options from FILE instead of $XDG_CONFIG_HOME/vga-suite/config.toml "
       "(~/.config/vga-suite/config.toml); the command line still wins",
       [](std::string_view v, Options& o) { return ParseName(v, o.config); }, nullptr},
      {"--no-config", 0, "", Section::Settings, "read no config file",
       [](std::string_view, Options& o) { return o.noConfig = true; }, nullptr},
      {"--print-config", 0, "", Section::Settings,
       "print the options in force and where each came from, and end",
       [](std::string_view, Options& o) { return o.printConfig = true; }, nullptr},
      {"--help", 'h', "", Section::Settings, "show this text",
       [](std::string_view, Options& o) { return o.help = true; }, nullptr},
      {"--version", 'V', "", Section::Settings, "show the version",
       [](std::string_view, Options& o) { return o.version = true; }, nullptr},
  };
  return rows;
}

// Looks for a whole argument without its "=value" part: a long name, or a dash and one letter.
// ParseOptions cuts the value off first. Long names are not abbreviated, so "--frame" finds
// nothing, and null means that no row matches.
const OptionRow* FindOption(std::string_view arg) {
  for (const OptionRow& row : OptionTable()) {
    if (arg == row.name) return &row;
    if (row.letter != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == row.letter) return &row;
  }
  return nullptr;
}

// "  --name=VALUE, -x", the left column of the option's --help line.
std::string OptionColumn(const OptionRow& row) {
  // Usage drops these two leading spaces with substr(2) before it hands the text to AppendRow, so
  // their number must match there. For --help the whole column reads "  --help, -h".
  std::string text = "  ";
  text.append(row.name);
  if (!row.valueForm.empty()) text.append("=").append(row.valueForm);
  if (row.letter != 0) text.append(", -").push_back(row.letter);
  return text;
}

// The keys of the host, which no program sees, in the lines of AppendSection. `name` is the
// program's, for the captures' names.
std::string HostKeys(const std::string& name) {
  // Each line is the key, two spaces and its meaning. The last line has no newline, while Usage
  // adds one after the program's own keys, so that this text starts on a fresh line.
  return "Pause, Ctrl-S  pause and go on; the program's clock stands still meanwhile\n"
         "F8  one frame at a time: it pauses, then each press draws the next frame\n"
         "Alt+Enter, F11  window and page: fullscreen on and off\n"
         "F12  window and page: the screen as " +
         name +
         "-NNNN.png in the capture folder\n"
         "F9  window: record " +
         name +
         "-NNNN.gif in the capture folder until F9 again\n"
         "Ctrl-C  end the program as a key would";
}

// Already indented and wrapped, because Usage appends it as it stands, right after the rows of the
// Recording section.
constexpr const char* kRecordingForTheWeb =
    "  For a web page: --record=FILE.mp4 plays in a <video> tag in every browser and\n"
    "  on phones, sharp at 1280x960 and 60 frames a second; --record=FILE.gif plays\n"
    "  in an <img> at true speed (50 frames a second); give the <img> a 4:3 size and\n"
    "  style=\"image-rendering:pixelated\" to keep its pixels sharp.\n";

// The recording options together: a format this build cannot write, or a rate a GIF cannot
// play, is a bad command line, found before the program starts.
std::optional<std::string> CheckRecording(const Options& parsed) {
  using namespace recording;
  // One use of a recording format to check: the file of --record, or the F9 key. An empty format
  // means there is nothing to check for that use.
  struct Use {
    std::optional<RecordingFormat> format;
    std::string what;  // for the message
  };
  Use record{std::nullopt, "'" + parsed.record + "'"};
  if (!parsed.record.empty()) {
    // The extension has to be settled before the loop, since the checks there need a format. A
    // name whose extension names none ends here with its own message.
    record.format = FormatOfPath(parsed.record);
    if (!record.format) {
      return "cannot record " + record.what + ": the file's extension chooses the format, and " +
             WorkingFormats();
    }
  }
  // Info needs some format even when --record-format was not given, so GIF stands in. The text is
  // then never shown, because f9 keeps the empty optional and the loop skips it.
  const char* f9Name = Info(parsed.recordFormat.value_or(RecordingFormat::Gif)).name;
  const Use f9{parsed.recordFormat, std::string("with --record-format ") + f9Name};
  // --record is checked first, so when both uses are bad its message is the one the user sees.
  for (const Use& use : {record, f9}) {
    if (!use.format) continue;
    std::string why;
    if (!Available(*use.format, &why))
      return "cannot record " + use.what + ": " + why + "; " + WorkingFormats();
    // A recordFps of 0, the format's default, always passes this test. With --record=a.gif a rate
    // of 60 is refused, while with a.mp4 it passes here; --record-format=gif brings the same limit
    // even without --record.
    if (*use.format == RecordingFormat::Gif && parsed.recordFps > kMaxGifFps) {
      return "a GIF plays at most " + std::to_string(kMaxGifFps) +
             " frames a second (browsers show shorter frames as a tenth of a second): " +
             "--record-fps " + std::to_string(parsed.recordFps) + " is too high for GIF";
    }
  }
  return std::nullopt;
}

// A screenshot is an indexed PNG whatever its name says; a name that says otherwise would be a
// PNG that viewers open as the wrong kind of picture, or refuse.
std::optional<std::string> CheckScreenshot(const Options& parsed) {
  if (parsed.screenshot.empty()) return std::nullopt;
  const std::string_view name = parsed.screenshot;
  const auto dot = name.rfind('.');
  const auto slash = name.rfind('/');
  std::string extension;
  // The point must belong to the file's own name. In "out.d/shot" the point is at 3 and the slash
  // at 5, so there is no extension; in "shots/.png" the point directly follows the slash and only
  // starts a hidden file's name. Both are refused.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1)) {
    // The extension keeps its point and is lowered before the comparison, so "shot.PNG" is
    // accepted as it is.
    for (const char c : name.substr(dot)) extension += static_cast<char>(std::tolower(c));
  }
  if (extension == ".png") return std::nullopt;
  return "cannot write the screenshot as '" + parsed.screenshot +
         "': screenshots are PNG pictures (indexed, the screen's bytes and its 256 colours), so "
         "the name must end in .png";
}

constexpr const char* kCommonExitCodes =
    "1  the screen asked for cannot be shown, or an output file cannot be written\n"
    "2  bad command line, or a bad config file\n"
    "203  out of heap memory (see --heap)\n"
    "A file that cannot be read ends the program with \"Runtime error N: ...\" and\n"
    "code N: 2 not found, 3 path not found, 5 access denied, 100 read error, 101\n"
    "write error.";

}  // namespace

const char* Version() {
  return VGA_VERSION;
}

std::string VersionLine(const ProgramInfo& program) {
  // A null version means the program has none of its own, and the suite's is used. ProgramTitle
  // makes the same test but then leaves the version out.
  return std::string(program.name) + " " + (program.version ? program.version : Version());
}

std::string ProgramTitle(const ProgramInfo& program) {
  return program.version ? VersionLine(program) : program.name;
}

std::string UsageLine(const ProgramInfo& program) {
  std::string line = std::string("Usage: ") + program.name + " [options]";
  // The operands are read without a null test: a program that takes none must give an empty
  // string. Usage treats `keys` and `exitCodes` in the same way.
  if (*program.operands) line += std::string(" ") + program.operands;
  return line + "\n";
}

std::string Usage(const ProgramInfo& program, std::string_view folders) {
  std::string text = UsageLine(program);
  // The summary is one paragraph, however its lines were broken.
  std::string summary = program.summary;
  // A line break becomes a space, so the summary's words stay apart when AppendWrapped breaks the
  // lines anew.
  std::replace(summary.begin(), summary.end(), '\n', ' ');
  if (!summary.empty()) AppendWrapped(text, "", summary, 0);
  AppendSection(text, "Files", program.files);
  AppendSection(text, "Folders (a file is read from the first that has it)", folders);
  AppendSection(text, "Keys",
                std::string(program.keys) + (*program.keys ? "\n" : "") + HostKeys(program.name));

  AppendSection(text, (std::string("Options of ") + program.name).c_str(), program.options);
  text += "\nCommon options, as --name=VALUE or --name VALUE; \"--\" ends the options.\n";
  // The help starts in one column; an option too long for it has its help on the next line,
  // so one long option does not push every line to the right.
  constexpr std::size_t kHelpColumn = 26;
  // Goes through the whole table once for each section, so rows of one section need not stand
  // together in the table; they keep their table order under their title.
  for (std::size_t s = 0; s < std::size(kSectionTitles); ++s) {
    text += std::string("\n") + kSectionTitles[s] + ":\n";
    for (const OptionRow& row : OptionTable()) {
      if (static_cast<std::size_t>(row.section) == s)
        AppendRow(text, OptionColumn(row).substr(2), row.help, kHelpColumn);
    }
    if (static_cast<Section>(s) == Section::Recording) text += kRecordingForTheWeb;
  }
  AppendSection(text, "Exit codes",
                std::string("0  a normal end\n") + program.exitCodes +
                    (*program.exitCodes ? "\n" : "") + kCommonExitCodes);
  text += '\n';
  // A program with a version of its own gets the suite's named after it; without one, VersionLine
  // has already printed the suite's.
  text += VersionLine(program);
  if (program.version) text += std::string(", on the VGA suite ") + Version();
  return text + '\n';
}

std::string_view TerminalPixelsName(TerminalPixels way) {
  return ChoiceName(kTerminalWays, way);
}

// Compares the whole argument, so "--scale" gives true but "--scale=2" gives false: its value is
// already there. An unknown option and a switch give false too.
bool TakesNextValue(std::string_view arg) {
  const OptionRow* row = FindOption(arg);
  return row != nullptr && !row->valueForm.empty();
}

std::optional<std::string> ParseOptions(int argc, char** argv, Options& parsed,
                                        std::vector<std::string>* given) {
  // Options are stored as they are met, so a repeated option keeps its last value, and fields the
  // line does not mention keep what `parsed` held on entry. After an error `parsed` holds the
  // options read up to that point.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      // The "--" itself is dropped; everything after it is kept as it stands, even "--help".
      for (++i; i < argc; ++i) parsed.ignored.emplace_back(argv[i]);
      break;
    }
    // A lone "-" is an operand, not an option.
    if (!arg.starts_with("-") || arg == "-") {
      parsed.ignored.emplace_back(arg);
      continue;
    }
    const bool longForm = arg.starts_with("--");
    // Only long options can carry "=". "-h=1" is looked up whole and is therefore unknown. Without
    // "=", eq is npos and substr below takes the entire argument as the name.
    const auto eq = longForm ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, eq);
    const OptionRow* row = FindOption(name);
    if (row == nullptr) return "unknown option '" + std::string(arg) + "'";

    std::string_view value;
    if (row->valueForm.empty()) {
      // Even an empty value is refused for a switch: "--fullscreen=" is an error.
      if (eq != std::string_view::npos) {
        return "option '" + std::string(row->name) + "' takes no value";
      }
    } else if (eq != std::string_view::npos) {
      // Only the first "=" separates name and value, so "--record=a=b.gif" records to "a=b.gif".
      // This is also the way to give a value that begins with a dash.
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc && argv[i + 1][0] != '-') {
      // A next argument that looks like an option is not taken as the value: the value was
      // forgotten, and "--screenshot --frames=3" would otherwise write a file "--frames=3".
      value = argv[++i];
    } else {
      return "option '" + std::string(row->name) + "' needs a value (" +
             std::string(row->valueForm) + ")";
    }
    if (!row->apply(value, parsed)) {
      return "invalid value '" + std::string(value) + "' for " + std::string(row->name) + " (" +
             std::string(row->valueForm) + ")";
    }
    // Records the long name without its dashes, even for a short form: "-h" gives "help".
    // PrintedConfig looks up its sources by names of this form.
    if (given != nullptr) given->emplace_back(row->name.substr(2));
    // Leaves before the checks below, so a request for help or the version is answered even when
    // the recording or screenshot options would be refused.
    if (parsed.help || parsed.version) return std::nullopt;
  }
  // These checks wait for the end of the line because they depend on final values: --record-fps
  // may come before or after --record.
  if (auto error = CheckScreenshot(parsed)) return error;
  return CheckRecording(parsed);
}

std::optional<std::string> ApplySetting(const Setting& setting, Options& options) {
  // The dashes are added here, so a setting is matched by its long name only; "h" becomes "--h",
  // which is no option.
  const OptionRow* row = FindOption("--" + setting.option);
  if (row == nullptr || setting.option.starts_with("-")) {
    return "unknown option '" + setting.option + "'";
  }
  // A row without a `shown` function is one that a config file may not set. PrintedConfig skips
  // the same rows, so this one field decides both.
  if (row->shown == nullptr) {
    return "'" + setting.option + "' is for the command line only, not for a config file";
  }
  if (row->valueForm.empty()) {
    // A switch's apply function can only turn it on, so "false" is accepted but leaves the field
    // untouched. The other spellings, such as "yes" or "1", are errors.
    if (setting.value == "true") row->apply("", options);
    if (setting.value == "true" || setting.value == "false") return std::nullopt;  // off: default
    return setting.option + " is a switch: true or false, not '" + setting.value + "'";
  }
  if (!row->apply(setting.value, options)) {
    return "invalid value '" + setting.value + "' for " + setting.option + " (" +
           std::string(row->valueForm) + ")";
  }
  return std::nullopt;
}

std::string PrintedConfig(const ProgramInfo& program, const Options& options,
                          const std::map<std::string, std::string>& sources,
                          const std::string& configFile) {
  std::string text = std::string("# The options in force for ") + program.name +
                     " and where each came from:\n# the command line, then the config file, "
                     "then the defaults.\n# Config file: " +
                     configFile + "\n";
  constexpr std::size_t kSourceColumn = 34;
  for (const OptionRow& row : OptionTable()) {
    if (row.shown == nullptr) continue;
    const std::string name(row.name.substr(2));
    const Shown value = row.shown(options);
    // An option without a value becomes a comment line, since there is no spelling for "not set"
    // that could be given back as a setting.
    std::string line = value ? name + " = " + *value : "# " + name + " is not set";
    // Pads the line so that the sources line up: "scale = 2" is filled with spaces to 34
    // characters. A line of 34 or more gets one space instead, so its text is never cut off or
    // joined to the "#".
    line.resize(std::max(kSourceColumn, line.size() + 1), ' ');
    const auto source = sources.find(name);
    text += line + "# " + (source != sources.end() ? source->second : "default") + "\n";
  }
  return text;
}

}  // namespace host
