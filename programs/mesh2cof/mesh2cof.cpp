// The converter from any mesh to .cof; see mesh2cof.h.
#include "programs/mesh2cof/mesh2cof.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "host/help_text.h"
#include "host/options.h"
#include "pc/console.h"
#include "pc/files.h"
#include "programs/meshimport/import.h"
#include "programs/torus/torus.h"

namespace mesh2cof {
namespace {

using pc::console::Stream;

constexpr const char* kUsageLine =
    "Usage: mesh2cof IN OUT.cof [--radius=R] [--faces=N] [--for=torus]\n";

// What leaftorus and stonetorus hold: a mesh with more points or faces ends them with the
// engine's fatal message at start.
const meshimport::Holder kTorusPrograms{"leaftorus and stonetorus", torus::kPointCapacity,
                                        torus::kFaceCapacity};

// Built at run time because the point and face limits come from kTorusPrograms, so the text
// follows the torus programs' capacities when those change.
std::string Help() {
  std::string text = kUsageLine;
  text +=
      "Reads a mesh (OBJ, STL, PLY, glTF, 3DS, OFF and every other format Assimp reads, the\n"
      "engine's .cof and asc2cof's listings), fits it and writes it as a .cof object file that\n"
      "meshview shows as it is and leaftorus and stonetorus show in place of torus.cof (a mesh\n"
      "larger than theirs made to fit them with --for=torus).\n";
  host::AppendSection(text, "Options (--name=VALUE or --name VALUE)",
                      std::string(meshimport::kSettingsHelp) +
                          "\n--for=torus  simplify to what leaftorus and stonetorus hold, " +
                          std::to_string(kTorusPrograms.points) + " points and " +
                          std::to_string(kTorusPrograms.faces) + " faces" +
                          "\n--help, -h  show this text\n--version, -V  show the version");
  host::AppendSection(text, "Exit codes",
                      "0  written\n"
                      "1  the mesh cannot be read, holds no triangles or cannot be brought "
                      "within the limits,\n"
                      "  or the output cannot be written\n"
                      "2  bad command line");
  return text;
}

// Returns the exit code 2 that the help text lists for a bad command line, so Run can report and
// leave in one statement.
int BadCommandLine(const std::string& why) {
  pc::console::Write(Stream::Err,
                     "mesh2cof: " + why + "\n" + kUsageLine + "'mesh2cof --help' says more.\n");
  return 2;
}

bool EndsWithCof(std::string_view name) {
  // At least one character must precede the ending: "a.cof" passes, ".cof" alone does not. The
  // test also keeps size() - 4 below from wrapping around on shorter names.
  if (name.size() < 5) return false;
  std::string ending(name.substr(name.size() - 4));
  // Only A to Z are lowered, whatever the locale, so "TORUS.COF" is accepted too.
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".cof";
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, so
// 200.0 becomes "200". That fits in 32 characters for every double. No terminating zero is
// written, hence the length taken from result.ptr.
std::string Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// --for=PROGRAMS or --for PROGRAMS: true when argv[i] is it, and i moves past it; a value other
// than "torus" sets `error`.
bool TakeFor(int argc, char** argv, int& i, meshimport::Settings& settings, std::string& error) {
  const std::string_view arg = argv[i];
  std::string_view value;
  if (arg.starts_with("--for=")) {
    value = arg.substr(6);
  } else if (arg == "--for") {
    // Leaves i on the value, so the loop in Run steps past both arguments. When "--for" comes
    // last, value stays empty and is refused below.
    if (i + 1 < argc) value = argv[++i];
  } else {
    return false;
  }
  if (value == "torus") {
    settings.holder = kTorusPrograms;
  } else {
    error =
        "invalid value '" + std::string(value) + "' for --for (torus: leaftorus and stonetorus)";
  }
  // True also for a refused value, since the argument was recognised; the caller has to look at
  // error to tell the two apart.
  return true;
}

// A mesh beyond what the torus programs hold is fine for meshview, but not in place of
// torus.cof.
std::optional<std::string> BeyondTheTorusPrograms(const std::string& out,
                                                  const meshimport::FittedMesh& mesh) {
  // A mesh exactly at both capacities still fits; one count above its limit is enough for the
  // notice.
  if (mesh.points.size() <= kTorusPrograms.points && mesh.faces.size() <= kTorusPrograms.faces) {
    return std::nullopt;
  }
  return out + ": " + std::to_string(mesh.points.size()) + " points and " +
         std::to_string(mesh.faces.size()) + " faces, more than leaftorus and stonetorus hold (" +
         std::to_string(kTorusPrograms.points) + " points, " +
         std::to_string(kTorusPrograms.faces) +
         " faces): meshview shows it, and --for=torus makes it fit them";
}

}  // namespace

// Reads the whole command line first, then imports, encodes and writes the mesh. Messages and
// notes go to standard error, and standard output gets only the closing summary, or the help or
// version text. Returns 0, 1 or 2 as the help text lists them.
int Run(int argc, char** argv) {
  meshimport::Settings settings;
  std::vector<std::string> operands;
  // Arguments are handled from left to right and the first one that ends the run wins: "--help"
  // before a bad option shows the help, after it the error is reported.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string error;
    if (arg == "--help" || arg == "-h") {
      pc::console::Write(Stream::Out, Help());
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      pc::console::WriteLine(Stream::Out, std::string("mesh2cof ") + host::Version());
      return 0;
    }
    // Either call may move i on to a value given as a separate argument. TakeFor is asked only
    // when TakeSetting did not take the argument.
    if (meshimport::TakeSetting(argc, argv, i, settings, error) ||
        TakeFor(argc, argv, i, settings, error)) {
      if (!error.empty()) return BadCommandLine(error);
    } else if (arg.starts_with("-") && arg.size() > 1) {
      // A lone "-" does not come here but counts as an operand.
      return BadCommandLine("unknown option '" + std::string(arg) + "'");
    } else {
      operands.emplace_back(arg);
    }
  }
  if (operands.size() != 2) return BadCommandLine("an input and an output file are needed");
  const std::string& in = operands[0];
  const std::string& out = operands[1];
  // Tested before the import, so a wrong name is refused before the input is read.
  if (!EndsWithCof(out)) return BadCommandLine("the output's name must end in .cof: " + out);

  meshimport::Imported imported;
  if (auto error = meshimport::Import(in, settings, imported)) {
    pc::console::WriteLine(Stream::Err, "mesh2cof: " + *error);
    return 1;
  }
  if (!imported.note.empty()) pc::console::WriteLine(Stream::Err, "mesh2cof: " + imported.note);
  if (imported.simplified) {
    pc::console::WriteLine(Stream::Err,
                           "mesh2cof: " + meshimport::SimplificationNote(in, imported));
  }
  const std::vector<std::uint8_t> bytes = meshimport::ObjectFileBytes(imported.mesh);
  // The bytes are complete in memory by now, so a failed import has returned without touching the
  // output.
  if (auto error = pc::WriteFileAtomically(out, bytes.data(), bytes.size())) {
    pc::console::WriteLine(Stream::Err, "mesh2cof: " + *error);
    return 1;
  }
  // Comes after the write and leaves the exit code at 0, because the file is still good for
  // meshview.
  if (auto beyond = BeyondTheTorusPrograms(out, imported.mesh)) {
    pc::console::WriteLine(Stream::Err, "mesh2cof: " + *beyond);
  }
  // The radius shown is the one from the settings, not one measured on the mesh.
  pc::console::WriteLine(
      Stream::Out, out + ": " + std::to_string(imported.mesh.points.size()) + " points, " +
                       std::to_string(imported.mesh.faces.size()) + " faces, radius " +
                       Number(settings.radius) +
                       (imported.simplified
                            ? ", simplified from " + std::to_string(imported.readFaces) + " faces"
                            : ", not simplified"));
  return 0;
}

}  // namespace mesh2cof
