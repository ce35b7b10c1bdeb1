// The common options: their parser and the usage text; see options.h.
#include "platform/options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Succeeds only when the whole text is one number that fits T. from_chars skips no spaces and
// takes no plus sign, and it reports a value too large for T as an error. It stops at the first
// character it can't use, so "12x" parses 12 but leaves end at the x and is refused.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string Usage(const ProgramInfo& program) {
  std::string text = std::string("Usage: ") + program.name + " [options]\n";
  // An empty summary adds no line. The pointer is dereferenced, so it must not be null.
  if (*program.summary) text += std::string(program.summary) + "\n";
  text +=
      "\nOptions:\n"
      "  --video=auto|window|terminal|none  where to show the screen (default auto)\n"
      "  --frames=N             end after N frames\n"
      "  --seconds=S            end after S seconds\n"
      "  --ticks-per-frame=T    virtual clock: the tick counter advances T per frame\n"
      "  --screenshot=FILE.png  write the screen as PNG when the program leaves graphics\n"
      "  --heap=BYTES           heap capacity (default " +
      std::to_string(heap::kDefaultCapacity) +
      ")\n"
      "  --scale=N              window: N times 320x200 (default: the largest that fits)\n"
      "  --fullscreen           window: start in fullscreen\n"
      "  --aspect=4:3|square    window: stretch to 4:3 (default) or keep square pixels\n"
      "  --max-fps=N            sleep so the frame loop runs at most N frames a second\n"
      "  --colors=256|truecolor terminal: colour depth (default from COLORTERM)\n"
      "  --record=FILE.gif      record every frame as an animated GIF\n"
      "  --help, --version      show this text or the version\n";
  return text;
}

// Returns nullopt when every argument was taken, else the error text for the first one refused.
// Values go into parsed as they are read, so options before a bad one stay set, and a repeated
// option keeps its last value.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& parsed) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    // Only the first '=' splits: "--record=a=b.gif" gives the value "a=b.gif". Without one, eq is
    // npos and the name is the whole argument.
    const std::string_view name = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    // Tells "--frames" from "--frames=", as value is empty for both.
    const bool hasValue = eq != std::string_view::npos;
    const std::string bad = "invalid option '" + std::string(arg) + "'";

    if (name == "--video" && hasValue) {
      if (value == "auto")
        parsed.video = VideoKind::Auto;
      else if (value == "window")
        parsed.video = VideoKind::Window;
      else if (value == "terminal")
        parsed.video = VideoKind::Terminal;
      else if (value == "none")
        parsed.video = VideoKind::None;
      else
        return bad;
    } else if (name == "--frames" && hasValue) {
      std::uint32_t n = 0;
      // The unsigned type makes from_chars refuse "-5", and 4294967296 is out of range for 32
      // bits.
      if (!ParseNumber(value, n) || n == 0) return bad;
      parsed.frames = n;
    } else if (name == "--seconds" && hasValue) {
      char* end = nullptr;
      // strtod reads up to a terminating null, which a string_view does not promise.
      const std::string copy(value);
      const double s = std::strtod(copy.c_str(), &end);
      // Written as !(s >= 0) so that NaN, which fails every comparison, is refused with the
      // negatives. Zero is accepted here, unlike for --frames.
      if (copy.empty() || *end != '\0' || !(s >= 0)) return bad;
      parsed.seconds = s;
    } else if (name == "--ticks-per-frame" && hasValue) {
      std::uint32_t t = 0;
      if (!ParseNumber(value, t) || t == 0) return bad;
      parsed.ticksPerFrame = t;
    } else if (name == "--screenshot" && hasValue && !value.empty()) {
      // An empty file name fails the condition above and ends in the unknown-option branch.
      parsed.screenshot = std::string(value);
    } else if (name == "--heap" && hasValue) {
      std::size_t bytes = 0;
      // Zero passes too; no range is checked here.
      if (!ParseNumber(value, bytes)) return bad;
      parsed.heapBytes = bytes;
    } else if (name == "--scale" && hasValue) {
      int scale = 0;
      if (!ParseNumber(value, scale) || scale < 1 || scale > 32) return bad;
      parsed.scale = scale;
    } else if (arg == "--fullscreen") {
      // The whole argument is compared, so "--fullscreen=1" does not match.
      parsed.fullscreen = true;
    } else if (name == "--aspect" && hasValue) {
      if (value == "4:3")
        parsed.aspect = Aspect::FourThree;
      else if (value == "square")
        parsed.aspect = Aspect::Square;
      else
        return bad;
    } else if (name == "--max-fps" && hasValue) {
      int fps = 0;
      if (!ParseNumber(value, fps) || fps < 1 || fps > 100000) return bad;
      parsed.maxFps = fps;
    } else if (name == "--colors" && hasValue) {
      if (value == "256")
        parsed.colours = TerminalColours::Palette256;
      else if (value == "truecolor")
        parsed.colours = TerminalColours::TrueColour;
      else
        return bad;
    } else if (name == "--record" && hasValue && !value.empty()) {
      parsed.record = std::string(value);
    } else {
      // Also reached by a known name that lacks its value, such as a bare "--frames".
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  return std::nullopt;
}

}  // namespace platform
