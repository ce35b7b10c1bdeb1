// One run of a graphics program on the emulated PC: the common command-line options, the backend
// that shows the screen, the key test that marks each frame, line input, signals, the screenshot,
// and the restoration of the user's display on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class VideoKind { Auto, Window, Terminal, None };
enum class Aspect { FourThree, Square };  // window: how 320x200 is shaped
enum class TerminalColours { FromEnvironment, Palette256, TrueColour };

struct Options {
  VideoKind video = VideoKind::Auto;
  std::optional<std::uint32_t> frames;         // the key test of frame N answers "key waiting"
  std::optional<double> seconds;               // the same after S seconds of real time
  std::optional<std::uint32_t> ticksPerFrame;  // virtual clock
  std::string screenshot;                      // PNG written when leaving mode 13h or at the end
  std::size_t heapBytes = 16u * 1024u * 1024u;
  int scale = 0;  // window: 0 = largest that fits
  bool fullscreen = false;
  Aspect aspect = Aspect::FourThree;
  int maxFps = 0;  // 0: the frame loop runs as fast as the program draws
  TerminalColours colours = TerminalColours::FromEnvironment;
  std::string record;  // animated GIF of every frame
};

struct ProgramInfo {
  const char* name;
  const char* summary;  // one line for --help
};

// Parses the common options (an unknown one prints the usage on standard error and exits with
// code 2; --help and --version print and exit 0), applies them to the heap and the clock, opens
// the backend, and arranges for the display to be restored on every way out.
void Start(int argc, char** argv, const ProgramInfo& info);

const Options& CurrentOptions();
const char* BackendName();

// Parse without applying; returns an error text for a bad command line.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options);

}  // namespace platform
