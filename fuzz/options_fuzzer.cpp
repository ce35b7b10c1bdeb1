// The common command line of the graphics programs: any list of arguments (the input's bytes,
// each argument ended by a NUL as a process's arguments are laid out) through ParseOptions.
//
// Promised: a refusal names what it refuses (an argument, or the option or value in one);
// every option taken is one the usage text lists; what was parsed, written back as the
// canonical command line, parses to the same options; giving the same arguments twice changes
// nothing (a later option overrides an earlier one, and --help or --version ends the parse).
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/harness.h"
#include "platform/host/recording.h"
#include "platform/options.h"

namespace {

constexpr const char* kReader = "ParseOptions";
constexpr std::size_t kMostArguments = 256;

// Each argument ends with a NUL, as in /proc/PID/cmdline; a last one may go without.
std::vector<std::string> Split(fuzz::Input input) {
  std::vector<std::string> arguments;
  std::string current;
  for (const std::uint8_t byte : input) {
    if (byte != 0) {
      current += static_cast<char>(byte);
    } else if (arguments.size() < kMostArguments) {
      arguments.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty() && arguments.size() < kMostArguments) arguments.push_back(current);
  return arguments;
}

std::optional<std::string> Parse(const std::vector<std::string>& arguments,
                                 platform::Options& options) {
  std::vector<char*> argv;
  std::string program = "fuzz";
  argv.push_back(program.data());
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return platform::ParseOptions(static_cast<int>(argv.size() - 1), argv.data(), options);
}

std::string Shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The options as the command line that sets each of them explicitly. An option added to the
// parser needs its line here, or the round trip below reports it.
std::vector<std::string> Canonical(const platform::Options& o) {
  using platform::Aspect;
  using platform::TerminalColours;
  using platform::VideoKind;
  std::vector<std::string> a;
  const char* video = o.video == VideoKind::Window     ? "window"
                      : o.video == VideoKind::Terminal ? "terminal"
                      : o.video == VideoKind::None     ? "none"
                                                       : "auto";
  a.push_back(std::string("--video=") + video);
  if (o.frames) a.push_back("--frames=" + std::to_string(*o.frames));
  if (o.seconds) a.push_back("--seconds=" + Shortest(*o.seconds));
  if (o.ticksPerFrame) a.push_back("--ticks-per-frame=" + std::to_string(*o.ticksPerFrame));
  if (!o.screenshot.empty()) a.push_back("--screenshot=" + o.screenshot);
  a.push_back("--heap=" + std::to_string(o.heapBytes));
  if (o.scale != 0) a.push_back("--scale=" + std::to_string(o.scale));
  if (o.fullscreen) a.push_back("--fullscreen");
  a.push_back(o.aspect == Aspect::Square ? "--aspect=square" : "--aspect=4:3");
  if (o.maxFps != 0) a.push_back("--max-fps=" + std::to_string(o.maxFps));
  if (o.colours == TerminalColours::Palette256) a.push_back("--colors=256");
  if (o.colours == TerminalColours::TrueColour) a.push_back("--colors=truecolor");
  if (!o.record.empty()) a.push_back("--record=" + o.record);
  if (o.recordFps != 0) a.push_back("--record-fps=" + std::to_string(o.recordFps));
  if (o.recordScale != 0) a.push_back("--record-scale=" + std::to_string(o.recordScale));
  if (o.recordFormat) {
    a.push_back(std::string("--record-format=") + platform::recording::Info(*o.recordFormat).name);
  }
  if (o.enterAfter) a.push_back("--enter-after=" + Shortest(*o.enterAfter));
  if (o.quitCode) a.push_back("--quit-code=" + std::to_string(*o.quitCode));
  a.insert(a.end(), o.ignored.begin(), o.ignored.end());  // the arguments that are no option
  if (o.help) a.push_back("--help");  // the parse stops at either, so they come last
  if (o.version) a.push_back("--version");
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  const std::vector<std::string> arguments = Split({data, size});

  platform::Options parsed;
  const std::optional<std::string> error = Parse(arguments, parsed);
  if (error) {
    bool named = false;
    for (const std::string& a : arguments) {
      named = named || error->find("'" + a + "'") != std::string::npos;  // also an empty one
      const std::size_t eq = a.find('=');
      for (const std::string& part :
           {a, a.substr(0, eq), eq == std::string::npos ? std::string() : a.substr(eq + 1)}) {
        named = named || (!part.empty() && error->find(part) != std::string::npos);
      }
    }
    fuzz::Require(named, kReader, "the refusal \"" + *error + "\" names no argument");
    return 0;
  }

  const std::string usage = platform::Usage({"fuzz", ""});
  for (const std::string& a : arguments) {
    if (a == "--help" || a == "-h" || a == "--version" || a == "-V") break;  // the parse ends
    if (!a.starts_with("--")) continue;
    const std::string name = a.substr(0, a.find('='));
    fuzz::Require(usage.find(name) != std::string::npos, kReader,
                  "the usage text does not list " + name);
  }

  platform::Options again;
  const auto againError = Parse(Canonical(parsed), again);
  fuzz::Require(!againError && again == parsed, kReader,
                "the canonical command line of what was parsed parses to other options");

  std::vector<std::string> twice = arguments;
  twice.insert(twice.end(), arguments.begin(), arguments.end());
  platform::Options doubled;
  platform::Options expected = parsed;  // the arguments that are no option twice over
  if (!parsed.help && !parsed.version)
    expected.ignored.insert(expected.ignored.end(), parsed.ignored.begin(), parsed.ignored.end());
  fuzz::Require(!Parse(twice, doubled) && doubled == expected, kReader,
                "giving the arguments twice changed the options");
  return 0;
}
