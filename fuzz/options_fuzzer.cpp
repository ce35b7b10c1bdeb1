// The common command line of the graphics programs: any list of arguments (the input's bytes,
// each argument ended by a NUL as a process's arguments are laid out) through ParseOptions.
//
// Promised: a refusal names what it refuses (an argument, or the option or value in one);
// every option taken is one the usage text lists; what was parsed, written back as the
// canonical command line, parses to the same options; giving the same arguments twice changes
// nothing (a later option overrides an earlier one, and --help or --version ends the parse).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/harness.h"
#include "host/options.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr const char* kReader = "ParseOptions";
constexpr std::size_t kMostArguments = 256;

// Each argument ends with a NUL, as in /proc/PID/cmdline; a last one may go without.
Arguments Split(fuzz::Input input) {
  Arguments arguments;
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

std::optional<std::string> Parse(const Arguments& arguments, host::Options& options) {
  std::vector<char*> argv;
  std::string program = "fuzz";
  argv.push_back(program.data());
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return host::ParseOptions(static_cast<int>(argv.size() - 1), argv.data(), options);
}

bool EndsTheParse(std::string_view a) {
  return a == "--help" || a == "-h" || a == "--version" || a == "-V";
}

// Where the options end: the parse's end, or "--", after which every argument is no option.
bool EndsTheOptions(std::string_view a) {
  return EndsTheParse(a) || a == "--";
}

// The options the usage text lists: "  --name=FORM, -x  what it does", FORM empty for a switch
// and a choice of values when it holds a "|".
struct Listed {
  std::string name, form;
  bool Choice() const { return form.find('|') != std::string::npos; }
};
const std::vector<Listed>& ListedOptions() {
  static const std::vector<Listed> listed = [] {
    std::vector<Listed> rows;
    const std::string usage = host::Usage({"fuzz", ""});
    for (std::size_t at = 0; at < usage.size();) {
      const std::size_t end = std::min(usage.find('\n', at), usage.size());
      const std::string_view line = std::string_view(usage).substr(at, end - at);
      at = end + 1;
      if (!line.starts_with("  --")) continue;
      const std::string_view column = line.substr(2, line.find("  ", 2) - 2);
      const std::string_view option = column.substr(0, column.find(','));
      const std::size_t eq = option.find('=');
      rows.push_back({std::string(option.substr(0, eq)),
                      eq == std::string_view::npos ? "" : std::string(option.substr(eq + 1))});
    }
    return rows;
  }();
  return listed;
}

std::string Shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The options that Canonical writes back from their fields. The choices need no line: their
// spellings come from the usage text.
constexpr std::string_view kWrittenFromFields[] = {
    "--frames",       "--seconds",     "--ticks-per-frame", "--screenshot",  "--heap",
    "--scale",        "--fullscreen",  "--max-fps",         "--record",      "--record-fps",
    "--record-scale", "--enter-after", "--quit-code",       "--capture-dir", "--frame-digest",
    "--config",       "--no-config",   "--print-config",    "--help",        "--version"};

// What `arguments` parsed to (`o`), as the command line that sets each option once, in the
// --name=VALUE form. A choice is spelled with the listed value that, given after the arguments,
// changes nothing.
Arguments Canonical(const host::Options& o, const Arguments& arguments) {
  Arguments a;
  if (o.frames) a.push_back("--frames=" + std::to_string(*o.frames));
  if (o.seconds) a.push_back("--seconds=" + Shortest(*o.seconds));
  if (o.ticksPerFrame) a.push_back("--ticks-per-frame=" + std::to_string(*o.ticksPerFrame));
  if (!o.screenshot.empty()) a.push_back("--screenshot=" + o.screenshot);
  a.push_back("--heap=" + std::to_string(o.heapBytes));
  if (o.scale != 0) a.push_back("--scale=" + std::to_string(o.scale));
  if (o.fullscreen) a.push_back("--fullscreen");
  if (o.maxFps) a.push_back("--max-fps=" + std::to_string(*o.maxFps));
  if (!o.record.empty()) a.push_back("--record=" + o.record);
  if (o.recordFps != 0) a.push_back("--record-fps=" + std::to_string(o.recordFps));
  if (o.recordScale != 0) a.push_back("--record-scale=" + std::to_string(o.recordScale));
  if (o.enterAfter) a.push_back("--enter-after=" + Shortest(*o.enterAfter));
  if (o.quitCode) a.push_back("--quit-code=" + std::to_string(*o.quitCode));
  if (!o.captureDir.empty()) a.push_back("--capture-dir=" + o.captureDir);
  if (!o.frameDigest.empty()) a.push_back("--frame-digest=" + o.frameDigest);
  if (!o.config.empty()) a.push_back("--config=" + o.config);
  if (o.noConfig) a.push_back("--no-config");
  if (o.printConfig) a.push_back("--print-config");

  // Where --help or --version ends the parse, the probe goes before it (nor is what came before
  // checked as a whole then); so it does before "--".
  const auto stop = std::find_if(arguments.begin(), arguments.end(), EndsTheOptions);
  for (const Listed& option : ListedOptions()) {
    if (!option.Choice()) continue;
    std::string_view choices = option.form;
    while (!choices.empty()) {
      const std::string value(choices.substr(0, choices.find('|')));
      choices.remove_prefix(std::min(choices.size(), value.size() + 1));
      Arguments probe(arguments.begin(), stop);
      probe.push_back(option.name + "=" + value);
      probe.insert(probe.end(), stop, arguments.end());
      host::Options probed;
      if (!Parse(probe, probed) && probed == o) {
        a.push_back(option.name + "=" + value);
        break;
      }
    }
  }
  // The arguments that are no option; after "--" when one of them looks like an option.
  if (std::any_of(o.ignored.begin(), o.ignored.end(),
                  [](const std::string& i) { return i.starts_with("-") && i != "-"; })) {
    a.push_back("--");
  }
  a.insert(a.end(), o.ignored.begin(), o.ignored.end());
  if (o.help) a.push_back("--help");  // the parse stops at either, so they come last
  if (o.version) a.push_back("--version");
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  for (const Listed& option : ListedOptions()) {
    const bool written =
        option.Choice() || std::find(std::begin(kWrittenFromFields), std::end(kWrittenFromFields),
                                     option.name) != std::end(kWrittenFromFields);
    if (!written) {
      fuzz::Broken("the options' fuzz target",
                   option.name + " is new to it: Canonical must write it back");
    }
  }
  const Arguments arguments = Split({data, size});

  host::Options parsed;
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

  for (const std::string& a : arguments) {
    if (EndsTheOptions(a)) break;
    if (!a.starts_with("--")) continue;
    const std::string name = a.substr(0, a.find('='));
    const bool listed = std::any_of(ListedOptions().begin(), ListedOptions().end(),
                                    [&](const Listed& option) { return option.name == name; });
    fuzz::Require(listed, kReader, "the usage text does not list " + name);
  }

  host::Options again;
  const Arguments canonical = Canonical(parsed, arguments);
  const auto againError = Parse(canonical, again);
  if (againError || again != parsed) {
    std::string line;
    for (const std::string& a : canonical) line += " '" + a + "'";
    fuzz::Broken(kReader, "the canonical command line of what was parsed parses to other options:" +
                              line + (againError ? " (" + *againError + ")" : ""));
  }

  Arguments twice = arguments;
  twice.insert(twice.end(), arguments.begin(), arguments.end());
  host::Options doubled;
  host::Options expected = parsed;  // the arguments that are no option twice over
  const auto stop = std::find_if(arguments.begin(), arguments.end(), EndsTheOptions);
  const bool ended = stop != arguments.end() && *stop == "--";
  if (ended) {
    // After "--" the second copy is no options at all, every argument of it kept as it is.
    expected.ignored.insert(expected.ignored.end(), arguments.begin(), arguments.end());
  } else if (!parsed.help && !parsed.version) {
    expected.ignored.insert(expected.ignored.end(), parsed.ignored.begin(), parsed.ignored.end());
  }
  fuzz::Require(!Parse(twice, doubled) && doubled == expected, kReader,
                "giving the arguments twice changed the options");
  return 0;
}
