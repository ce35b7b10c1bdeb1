// The converter from any mesh to .cof; see mesh2cof.h.
#include "programs/mesh2cof/mesh2cof.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "pc/console.h"
#include "pc/files.h"
#include "programs/meshimport/import.h"

namespace mesh2cof {
namespace {

using pc::console::Stream;

constexpr const char* kUsageLine = "Usage: mesh2cof IN OUT.cof [--radius=R] [--faces=N]\n";

std::string Help() {
  std::string text = kUsageLine;
  text +=
      "Reads a mesh (OBJ, STL, PLY, glTF, 3DS, OFF and every other format Assimp reads, the\n"
      "engine's .cof and asc2cof's listings), fits it and writes it as a .cof object file that\n"
      "leaftorus and stonetorus show in place of torus.cof and meshview shows as it is.\n";
  host::AppendSection(text, "Options (--name=VALUE or --name VALUE)",
                      std::string(meshimport::kSettingsHelp) +
                          "\n--help, -h  show this text\n--version, -V  show the version");
  host::AppendSection(text, "Exit codes",
                      "0  written\n"
                      "1  the mesh cannot be read, holds no triangles or cannot be brought "
                      "within the limits,\n"
                      "  or the output cannot be written\n"
                      "2  bad command line");
  return text;
}

int BadCommandLine(const std::string& why) {
  pc::console::Write(Stream::Err,
                     "mesh2cof: " + why + "\n" + kUsageLine + "'mesh2cof --help' says more.\n");
  return 2;
}

bool EndsWithCof(std::string_view name) {
  if (name.size() < 5) return false;
  std::string ending(name.substr(name.size() - 4));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".cof";
}

std::string Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

int Run(int argc, char** argv) {
  meshimport::Settings settings;
  std::vector<std::string> operands;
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
    if (meshimport::TakeSetting(argc, argv, i, settings, error)) {
      if (!error.empty()) return BadCommandLine(error);
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return BadCommandLine("unknown option '" + std::string(arg) + "'");
    } else {
      operands.emplace_back(arg);
    }
  }
  if (operands.size() != 2) return BadCommandLine("an input and an output file are needed");
  const std::string& in = operands[0];
  const std::string& out = operands[1];
  if (!EndsWithCof(out)) return BadCommandLine("the output's name must end in .cof: " + out);

  meshimport::Imported imported;
  if (auto error = meshimport::Import(in, settings, imported)) {
    pc::console::WriteLine(Stream::Err, "mesh2cof: " + *error);
    return 1;
  }
  if (imported.simplified) {
    pc::console::WriteLine(Stream::Err,
                           "mesh2cof: " + meshimport::SimplificationNote(in, imported));
  }
  const std::vector<std::uint8_t> bytes = meshimport::ObjectFileBytes(imported.mesh);
  if (auto error = pc::WriteFileAtomically(out, bytes.data(), bytes.size())) {
    pc::console::WriteLine(Stream::Err, "mesh2cof: " + *error);
    return 1;
  }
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
