// The common options: the table that defines them, the parser and the --help text; see
// options.h.
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "host/recording/recording.h"

namespace host {
namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

// A whole number from low to high, into a plain or an optional field.
template <class T, class Field>
bool ParseInRange(std::string_view text, T low, T high, Field& out) {
  T n{};
  if (!ParseNumber(text, n) || n < low || n > high) return false;
  out = n;
  return true;
}

// A number of seconds, zero or more, with or without a fraction.
bool ParseSeconds(std::string_view text, std::optional<double>& out) {
  const std::string copy(text);
  char* end = nullptr;
  const double s = std::strtod(copy.c_str(), &end);
  if (copy.empty() || *end != '\0' || !(s >= 0) || s == HUGE_VAL) return false;
  out = s;
  return true;
}

// A value that names one of a few choices.
template <class T, std::size_t N>
bool ParseChoice(std::string_view text, const std::pair<std::string_view, T> (&choices)[N],
                 T& out) {
  for (const auto& [name, value] : choices) {
    if (text == name) {
      out = value;
      return true;
    }
  }
  return false;
}

// One common option. An option without a value form is a switch: "--name" alone.
struct OptionRow {
  std::string_view name;       // "--video"
  char letter;                 // the short form "-h", or 0
  std::string_view valueForm;  // how --help shows the value ("N", "FILE.png"); empty: a switch
  std::string help;            // one line of --help
  // Stores the value; false when it is not one the option takes.
  bool (*apply)(std::string_view value, Options& options);
};

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = {
      {"--video", 0, "auto|window|terminal|none", "where to show the screen (default auto)",
       [](std::string_view v, Options& o) {
         static constexpr std::pair<std::string_view, VideoKind> kKinds[] = {
             {"auto", VideoKind::Auto},
             {"window", VideoKind::Window},
             {"terminal", VideoKind::Terminal},
             {"none", VideoKind::None}};
         return ParseChoice(v, kKinds, o.video);
       }},
      {"--frames", 0, "N", "end after N frames",
       [](std::string_view v, Options& o) {
         return ParseInRange<std::uint32_t>(v, 1, UINT32_MAX, o.frames);
       }},
      {"--seconds", 0, "S", "end after S seconds (counted afresh after each Enter waited for)",
       [](std::string_view v, Options& o) { return ParseSeconds(v, o.seconds); }},
      {"--ticks-per-frame", 0, "T",
       "virtual clock: the tick counter advances T per frame (0: it stands still)",
       [](std::string_view v, Options& o) {
         return ParseInRange<std::uint32_t>(v, 0, UINT32_MAX, o.ticksPerFrame);
       }},
      {"--screenshot", 0, "FILE.png", "write the screen as PNG when the program leaves graphics",
       [](std::string_view v, Options& o) {
         if (v.empty()) return false;
         o.screenshot = std::string(v);
         return true;
       }},
      {"--heap", 0, "BYTES",
       "heap capacity (default " + std::to_string(pc::heap::kDefaultCapacity) + ")",
       [](std::string_view v, Options& o) { return ParseNumber(v, o.heapBytes); }},
      {"--scale", 0, "N", "window: N times 320x200 (default: the largest that fits)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 32, o.scale); }},
      {"--fullscreen", 0, "", "window: start in fullscreen",
       [](std::string_view, Options& o) { return o.fullscreen = true; }},
      {"--aspect", 0, "4:3|square", "window: stretch to 4:3 (default) or keep square pixels",
       [](std::string_view v, Options& o) {
         static constexpr std::pair<std::string_view, Aspect> kShapes[] = {
             {"4:3", Aspect::FourThree}, {"square", Aspect::Square}};
         return ParseChoice(v, kShapes, o.aspect);
       }},
      {"--max-fps", 0, "N", "sleep so the frame loop runs at most N frames a second",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 100000, o.maxFps); }},
      {"--terminal-pixels", 0, "auto|kitty|sixel|iterm|symbols|halfblocks",
       "terminal: a pixel protocol, symbol art or half blocks (default auto: the best the "
       "terminal shows)",
       [](std::string_view v, Options& o) {
         static constexpr std::pair<std::string_view, TerminalPixels> kWays[] = {
             {"auto", TerminalPixels::Auto},       {"kitty", TerminalPixels::Kitty},
             {"sixel", TerminalPixels::Sixel},     {"iterm", TerminalPixels::Iterm},
             {"symbols", TerminalPixels::Symbols}, {"halfblocks", TerminalPixels::HalfBlocks}};
         return ParseChoice(v, kWays, o.terminalPixels);
       }},
      {"--colors", 0, "2|8|16|256|truecolor",
       "terminal: colours of symbols and half blocks (default: what the terminal has)",
       [](std::string_view v, Options& o) {
         static constexpr std::pair<std::string_view, TerminalColours> kDepths[] = {
             {"2", TerminalColours::Two},
             {"8", TerminalColours::Eight},
             {"16", TerminalColours::Sixteen},
             {"256", TerminalColours::Palette256},
             {"truecolor", TerminalColours::TrueColour}};
         return ParseChoice(v, kDepths, o.colours);
       }},
      {"--record", 0, "FILE", "record the run: FILE.gif, FILE.mp4 (H.264) or FILE.webm (VP9)",
       [](std::string_view v, Options& o) {
         if (v.empty()) return false;
         o.record = std::string(v);
         return true;
       }},
      {"--record-fps", 0, "N", "recording rate (default 50 for GIF, its most; 60 for video)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 240, o.recordFps); }},
      {"--record-scale", 0, "N",
       "record at N x 320x240, 4:3 (default: GIF 320x200, video 4 = 1280x960)",
       [](std::string_view v, Options& o) { return ParseInRange(v, 1, 8, o.recordScale); }},
      {"--record-format", 0, "gif|mp4|webm", "what F9 records in the window (default gif)",
       [](std::string_view v, Options& o) {
         for (const recording::FormatInfo& f : recording::Formats()) {
           if (v == f.name) {
             o.recordFormat = f.format;
             return true;
           }
         }
         return false;
       }},
      {"--enter-after", 0, "S",
       "answer a wait for Enter after S seconds; any key answers it sooner",
       [](std::string_view v, Options& o) { return ParseSeconds(v, o.enterAfter); }},
      {"--quit-code", 0, "N",
       "q, Escape, Ctrl-C or closing the window end at once with exit code N",
       [](std::string_view v, Options& o) { return ParseInRange(v, 0, 255, o.quitCode); }},
      {"--help", 'h', "", "show this text",
       [](std::string_view, Options& o) { return o.help = true; }},
      {"--version", 'V', "", "show the version",
       [](std::string_view, Options& o) { return o.version = true; }},
  };
  return rows;
}

const OptionRow* FindOption(std::string_view arg) {
  for (const OptionRow& row : OptionTable()) {
    if (arg == row.name) return &row;
    if (row.letter != 0 && arg.size() == 2 && arg[0] == '-' && arg[1] == row.letter) return &row;
  }
  return nullptr;
}

// "  --name=VALUE, -x", the left column of the option's --help line.
std::string OptionColumn(const OptionRow& row) {
  std::string text = "  ";
  text.append(row.name);
  if (!row.valueForm.empty()) text.append("=").append(row.valueForm);
  if (row.letter != 0) text.append(", -").push_back(row.letter);
  return text;
}

constexpr const char* kWindowKeys =
    "Alt+Enter, F11  window: fullscreen on and off\n"
    "F12  window: save the screen as screenshot-NNNN.png in the current folder\n"
    "F9  window: start and stop recording-NNNN.gif in the current folder\n"
    "Ctrl-C  end the program as a key would";

constexpr const char* kRecordingForTheWeb =
    "\nFor a web page: --record=FILE.mp4 plays in a <video> tag in every browser and on\n"
    "phones, sharp at 1280x960 and 60 frames a second; --record=FILE.gif plays in an <img>\n"
    "at true speed (50 frames a second); give the <img> a 4:3 size and\n"
    "style=\"image-rendering:pixelated\" to keep its pixels sharp.\n";

// The recording options together: a format this build cannot write, or a rate a GIF cannot
// play, is a bad command line, found before the program starts.
std::optional<std::string> CheckRecording(const Options& parsed) {
  using namespace recording;
  struct Use {
    std::optional<RecordingFormat> format;
    std::string what;  // for the message
  };
  Use record{std::nullopt, "'" + parsed.record + "'"};
  if (!parsed.record.empty()) {
    record.format = FormatOfPath(parsed.record);
    if (!record.format) {
      return "cannot record " + record.what + ": the file's extension chooses the format, and " +
             WorkingFormats();
    }
  }
  const char* f9Name = Info(parsed.recordFormat.value_or(RecordingFormat::Gif)).name;
  const Use f9{parsed.recordFormat, std::string("with --record-format ") + f9Name};
  for (const Use& use : {record, f9}) {
    if (!use.format) continue;
    std::string why;
    if (!Available(*use.format, &why))
      return "cannot record " + use.what + ": " + why + "; " + WorkingFormats();
    if (*use.format == RecordingFormat::Gif && parsed.recordFps > kMaxGifFps) {
      return "a GIF plays at most " + std::to_string(kMaxGifFps) +
             " frames a second (browsers show shorter frames as a tenth of a second): " +
             "--record-fps " + std::to_string(parsed.recordFps) + " is too high for GIF";
    }
  }
  return std::nullopt;
}

constexpr const char* kCommonExitCodes =
    "1  the screen asked for cannot be shown, or an output file cannot be written\n"
    "2  bad command line\n"
    "203  out of heap memory (see --heap)\n"
    "A file that cannot be read ends the program with \"Runtime error N: ...\" and code N:\n"
    "2 not found, 3 path not found, 5 access denied, 100 read error, 101 write error.";

}  // namespace

void AppendSection(std::string& text, const char* title, std::string_view body) {
  if (body.empty()) return;
  std::vector<std::pair<std::string_view, std::string_view>> rows;
  std::size_t column = 0;
  while (!body.empty()) {
    const auto end = body.find('\n');
    const std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? "" : body.substr(end + 1);
    const auto gap = line.find("  ");
    std::string_view left = line.substr(0, gap), right;
    if (gap != std::string_view::npos) {
      right = line.substr(line.find_first_not_of(' ', gap));
      column = std::max(column, left.size());
    }
    rows.emplace_back(left, right);
  }
  text += "\n";
  text += title;
  text += ":\n";
  for (const auto& [left, right] : rows) {
    std::string line = "  " + std::string(left);
    if (!right.empty()) line += std::string(column + 2 - left.size(), ' ') + std::string(right);
    text += line + "\n";
  }
}

const char* Version() {
  return VGA_VERSION;
}

std::string VersionLine(const ProgramInfo& program) {
  return std::string(program.name) + " " + (program.version ? program.version : Version());
}

std::string ProgramTitle(const ProgramInfo& program) {
  return program.version ? VersionLine(program) : program.name;
}

std::string UsageLine(const ProgramInfo& program) {
  std::string line = std::string("Usage: ") + program.name + " [options]";
  if (*program.operands) line += std::string(" ") + program.operands;
  return line + "\n";
}

std::string Usage(const ProgramInfo& program, std::string_view folders) {
  std::string text = UsageLine(program);
  if (*program.summary) text += std::string(program.summary) + "\n";
  AppendSection(text, "Files", program.files);
  AppendSection(text, "Folders (a file is read from the first that has it)", folders);
  AppendSection(text, "Keys",
                std::string(program.keys) + (*program.keys ? "\n" : "") + kWindowKeys);

  AppendSection(text, (std::string("Options of ") + program.name).c_str(), program.options);
  text += "\nOptions (--name=VALUE or --name VALUE):\n";
  // The help starts in one column; an option too long for it has its help on the next line,
  // so one long option does not push every line past the width of a terminal.
  constexpr std::size_t kHelpColumn = 26;
  for (const OptionRow& row : OptionTable()) {
    std::string line = OptionColumn(row);
    if (line.size() + 2 > kHelpColumn) {
      text += line + "\n";
      line.clear();
    }
    line.resize(kHelpColumn, ' ');
    text += line + row.help + "\n";
  }
  text += kRecordingForTheWeb;
  AppendSection(text, "Exit codes",
                std::string("0  a normal end\n") + program.exitCodes +
                    (*program.exitCodes ? "\n" : "") + kCommonExitCodes);
  text += '\n';
  text += VersionLine(program);
  if (program.version) text += std::string(", on the VGA suite ") + Version();
  return text + '\n';
}

bool TakesNextValue(std::string_view arg) {
  const OptionRow* row = FindOption(arg);
  return row != nullptr && !row->valueForm.empty();
}

std::optional<std::string> ParseOptions(int argc, char** argv, Options& parsed) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("-") || arg == "-") {
      parsed.ignored.emplace_back(arg);
      continue;
    }
    const bool longForm = arg.starts_with("--");
    const auto eq = longForm ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, eq);
    const OptionRow* row = FindOption(name);
    if (row == nullptr) return "unknown option '" + std::string(arg) + "'";

    std::string_view value;
    if (row->valueForm.empty()) {
      if (eq != std::string_view::npos) {
        return "option '" + std::string(row->name) + "' takes no value";
      }
    } else if (eq != std::string_view::npos) {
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
    if (parsed.help || parsed.version) return std::nullopt;
  }
  return CheckRecording(parsed);
}

}  // namespace host
