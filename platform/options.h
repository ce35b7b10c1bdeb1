// The command-line options every graphics program shares: what they are, their defaults, the
// usage text that lists them, and the parser. Applying them (heap, clock, backend) is the
// session's work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/heap.h"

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
  std::size_t heapBytes = heap::kDefaultCapacity;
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

// The --help text of a program.
std::string Usage(const ProgramInfo& program);

// Parse without applying; returns an error text for a bad command line.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options);

}  // namespace platform
