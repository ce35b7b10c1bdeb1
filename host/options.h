// The command-line options every graphics program shares: what they are, their defaults, the
// --help text that lists them, and the parser. Applying them (heap, clock, backend) is the
// session's work.
//
// Each option is one row of the table in options.cpp: its name, the form of its value, its section
// of --help, one line of help, how the value is applied to Options and how the value in force is
// written back (for --print-config). Adding an option is adding a field here and a row there; the
// parser, the --help text and the config file (config_file.h) follow from the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/program.h"
#include "pc/heap.h"

namespace host {

enum class VideoKind { Auto, Window, Terminal, None };
enum class Aspect { FourThree, Square };  // window: how 320x200 is shaped
// terminal: how the picture is drawn (a pixel protocol, symbol art, or half blocks by hand) and
// with how many colours; auto asks the environment and the terminal.
enum class TerminalPixels { Auto, Kitty, Sixel, Iterm, Symbols, HalfBlocks };
enum class TerminalColours { FromEnvironment, Two, Eight, Sixteen, Palette256, TrueColour };
enum class RecordingFormat { Gif, Mp4, WebM };

struct Options {
  VideoKind video = VideoKind::Auto;
  std::optional<std::uint32_t> frames;         // the key test of frame N answers "key waiting"
  std::optional<double> seconds;               // the same after S seconds of real time
  std::optional<std::uint32_t> ticksPerFrame;  // virtual clock
  std::string screenshot;                      // PNG written when leaving mode 13h or at the end
  std::size_t heapBytes = pc::heap::kDefaultCapacity;
  int scale = 0;  // window: 0 = largest that fits
  bool fullscreen = false;
  Aspect aspect = Aspect::FourThree;
  // At most this many frames a second; 0: as fast as the program draws. Unset: kWatchedFps where
  // a person watches (a window, a terminal, the page), no limit headless.
  std::optional<int> maxFps;
  TerminalPixels terminalPixels = TerminalPixels::Auto;
  TerminalColours colours = TerminalColours::FromEnvironment;
  std::string record;   // a recording of the run; its extension chooses the format
  int recordFps = 0;    // 0: the format's default
  int recordScale = 0;  // 0: the format's default; N: N x 320x240
  std::optional<RecordingFormat> recordFormat;  // what F9 records in the window (GIF unless given)
  std::optional<double> enterAfter;  // a wait for Enter answers itself after this many seconds
  std::optional<int> quitCode;       // q, Escape, Ctrl-C or a closed window end with this code
  std::string captureDir;            // where F12 and F9 save; empty: captures::Folder's default
  std::string frameDigest;   // a line for each frame drawn: its number, the clock, its digest
  std::string config;        // the config file to read instead of the usual one
  bool noConfig = false;     // --no-config: read none
  bool printConfig = false;  // print the options in force and where each came from, and end
  bool help = false;         // -h, --help: print the --help text and end
  bool version = false;      // -V, --version: print the version and end
  // Arguments that are no option (and no option's value): a program that names operands takes
  // them (Operands in program.h); the others ignore them.
  std::vector<std::string> ignored;

  friend bool operator==(const Options&, const Options&) = default;
};

// The frame rate a person watching gets unless --max-fps says otherwise: the refresh of the VGA's
// mode 13h, the speed the programs were made to be seen at.
constexpr int kWatchedFps = 70;

// The --help text of a program; `folders` is the body of its "Folders" section (host/folders.h).
std::string Usage(const ProgramInfo& program, std::string_view folders = "");

// What --version prints: the name and the program's own version, or the suite's for a program
// with none ("leaftorus 1.0.0").
std::string VersionLine(const ProgramInfo& program);
// The window's title before any prompt: the name, and the version of a program with its own
// (so a user's program is told from the suite's by it).
std::string ProgramTitle(const ProgramInfo& program);

// Parses without applying. An option's value is given as --name=value or as the next argument
// (--name value); -h and -V are --help and --version. Any other argument that does not begin with
// "-", and every argument after "--", goes to `ignored`. Returns an error text for a bad command
// line; --help and --version found before any error set `help` and `version`, and the parse
// stops there. `given`, when there, gets the long name of each option the line gave ("scale").
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options,
                                        std::vector<std::string>* given = nullptr);

// One option set outside the command line (a line of the config file): its long name without the
// dashes ("record-fps"), its value as the command line would spell it ("30"; "true" or "false"
// for a switch), and where it came from, for --print-config ("FILE:LINE [tunnel]").
struct Setting {
  std::string option;
  std::string value;
  std::string source;
};

// Applies a setting. The error names the option and the value: not an option, one the config
// file cannot set (--help, --config and their like), or a value the option does not take.
std::optional<std::string> ApplySetting(const Setting& setting, Options& options);

// The text of --print-config: every option a config file can set, with the value in force as
// the config file spells it, and where it came from: `sources` by long name ("command line",
// "FILE:LINE [all]"); any other is a default. `configFile` says which file was read, or why none.
std::string PrintedConfig(const ProgramInfo& program, const Options& options,
                          const std::map<std::string, std::string>& sources,
                          const std::string& configFile);

// The value of --terminal-pixels that chooses `way` ("sixel"), for messages about it.
std::string_view TerminalPixelsName(TerminalPixels way);

// True when `arg` is a common option that takes a value without giving it after "=": the next
// argument is its value. For a program that picks out its own arguments before the common parse.
bool TakesNextValue(std::string_view arg);

}  // namespace host
