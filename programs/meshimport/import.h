// The mesh import that meshview and mesh2cof share: any mesh a user has (the formats Assimp
// reads, the engine's .cof files and the converter's ASCII listings) made into one the engine can
// draw. On the way: triangles only, identical points joined, faces without area dropped; above
// the engine's limits (65535 points, 65535 faces) or the faces asked for, simplified; fitted in
// floating point to a radius and rounded into 16-bit coordinates; one consistent winding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
// Beside this header in the tree and where it is installed (include/vga-suite/meshimport/).
#include "mesh.h"

namespace meshimport {

// The pack's torus reaches 59 units from its centre (ring 40 plus tube 19): a mesh fitted to it
// fills the screen as the torus does at the torus's distance.
constexpr double kDefaultRadius = 59;
// Large enough for fine detail, small enough that a viewer's depths stay within 16 bits.
constexpr double kMaxRadius = 4000;
constexpr std::size_t kMaxPoints = 65535;  // the .cof words count to 65535
constexpr std::size_t kMaxFaces = 65535;

struct Settings {
  double radius = kDefaultRadius;
  std::optional<std::size_t> faces;  // at most this many faces, simplifying if needed
};

// When argv[i] is --radius or --faces (as --name=VALUE or --name VALUE), takes it into `settings`
// and moves i past it: true. A value it does not take sets `error`.
bool TakeSetting(int argc, char** argv, int& i, Settings& settings, std::string& error);

// The --help lines of the two settings.
extern const char* const kSettingsHelp;

struct Imported {
  FittedMesh mesh;
  std::size_t readFaces = 0;  // triangles read, before simplification
  bool simplified = false;
};

// Reads, cleans, simplifies and fits the file. Returns one line naming the file and the reason
// when it cannot be read, holds no triangles, or cannot be brought within the limits.
std::optional<std::string> Import(const std::string& path, const Settings& settings,
                                  Imported& imported);

// The line a simplification is reported with: "FILE: simplified from N to M faces".
std::string SimplificationNote(const std::string& path, const Imported& imported);

// The .cof file of a fitted mesh: the highest point and face indices, the points, the faces, each
// a little-endian word.
std::vector<std::uint8_t> ObjectFileBytes(const FittedMesh& mesh);

// The mesh as an engine object, its arrays taken from the heap (FreeObject gives them back).
void MakeObject(const FittedMesh& mesh, engine::Object3D& object);

}  // namespace meshimport
