// A mesh file of one format (MESH_EXTENSION, e.g. ".obj") through the import meshview and
// mesh2cof share: read (Assimp, in a child process), cleaned, simplified when needed, fitted to
// the default radius; then the fitted mesh as the .cof file mesh2cof writes, loaded by
// LoadObject and imported again.
//
// Promised: the import ends within its time limit, and either names the file and the reason in
// one line, or gives a mesh the engine takes: 1 to 65535 points, 1 to 65535 faces (or to the
// limit it was given), every corner a point of the mesh, no face with a corner twice, no point
// twice, none unused, none farther from the centre than the radius and the rounding (one unit);
// LoadObject reads the .cof file into exactly that mesh and gives every block back; and a mesh
// that is fitted already (box centred within half a unit, farthest point within one unit of the
// radius) reads back from its .cof file unchanged.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects.h"
#include "engine/state.h"
#include "fuzz/harness.h"
#include "programs/meshimport/import.h"

namespace {

using meshimport::FittedMesh;

constexpr const char* kReader = "the mesh import";
const std::string kModel = std::string("model") + MESH_EXTENSION;
const std::string kObject = "model.cof";
constexpr std::size_t kFewFaces = 16;
constexpr std::string_view kNoLargeEnoughTriangles =
    " (every face lost its area in whole units; a larger --radius keeps them)";

void CheckMesh(const FittedMesh& mesh, const meshimport::Settings& settings) {
  const std::size_t points = mesh.points.size(), faces = mesh.faces.size();
  fuzz::Require(
      points >= 1 && points <= meshimport::kMaxPoints && faces >= 1 &&
          faces <= settings.faces.value_or(meshimport::kMaxFaces),
      kReader,
      "a mesh of " + std::to_string(points) + " points and " + std::to_string(faces) + " faces");
  std::vector<bool> used(points);
  for (const auto& f : mesh.faces) {
    for (const std::uint16_t corner : f) {
      fuzz::Require(corner < points, kReader, "a corner beyond the points");
      used[corner] = true;
    }
    fuzz::Require(f[0] != f[1] && f[1] != f[2] && f[0] != f[2], kReader,
                  "a face with a corner twice");
  }
  fuzz::Require(std::all_of(used.begin(), used.end(), [](bool u) { return u; }), kReader,
                "a point no face uses");
  fuzz::Require(std::set(mesh.points.begin(), mesh.points.end()).size() == points, kReader,
                "a point given twice");
  for (const auto& p : mesh.points) {
    fuzz::Require(std::hypot(p[0], p[1], p[2]) <= settings.radius + 1, kReader,
                  "a point farther out than the radius");
  }
}

// As the fit tells it: nothing to do for a mesh centred and sized already.
bool FittedAlready(const FittedMesh& mesh, double radius) {
  for (int k = 0; k < 3; ++k) {
    const auto [low, high] =
        std::minmax_element(mesh.points.begin(), mesh.points.end(),
                            [k](const auto& a, const auto& b) { return a[k] < b[k]; });
    if (std::abs(((*low)[k] + (*high)[k]) / 2.0) > 0.5) return false;
  }
  double farthest = 0;
  for (const auto& p : mesh.points) farthest = std::max(farthest, std::hypot(p[0], p[1], p[2]));
  return std::abs(farthest - radius) <= 1;
}

void WriteObjectFile(const FittedMesh& mesh) {
  const std::vector<std::uint8_t> bytes = meshimport::ObjectFileBytes(mesh);
  std::ofstream out(kObject, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void LoadBack(const FittedMesh& mesh) {
  engine::StartUp();
  engine::Object3D object;
  engine::LoadObject(kObject, object);
  bool same =
      object.PointHigh + 1u == mesh.points.size() && object.FaceHigh + 1u == mesh.faces.size();
  for (std::size_t i = 0; same && i < mesh.points.size(); ++i) {
    same = object.PointX[i] == mesh.points[i][0] && object.PointY[i] == mesh.points[i][1] &&
           object.PointZ[i] == mesh.points[i][2];
  }
  for (std::size_t f = 0; same && f < mesh.faces.size(); ++f) {
    same = object.VertexA[f] == mesh.faces[f][0] && object.VertexB[f] == mesh.faces[f][1] &&
           object.VertexC[f] == mesh.faces[f][2];
  }
  fuzz::Require(same, "LoadObject", "the .cof file of the mesh loads as another object");
  engine::FreeObject(object);
  fuzz::RequireHeapEmpty("LoadObject");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  // A reader caught in a loop must give up within the unit's second, not the users' minute.
  meshimport::SetTimeLimit(0.5);
  fuzz::WriteInput(kModel, {data, size});
  // The import's own limit (65535 faces) is beyond what an input of max_len holds, so inputs of
  // odd length are imported with a limit of a few faces, as --faces sets it: the simplification
  // then runs on what the fuzzer makes too.
  meshimport::Settings settings;
  if (size % 2 == 1) settings.faces = kFewFaces;
  const auto stop = fuzz::RunToEnd([&] {
    std::filesystem::remove(kObject);
    meshimport::Imported imported;
    if (auto error = meshimport::Import(kModel, settings, imported)) {
      fuzz::Require(error->starts_with(kModel) && error->find('\n') == std::string::npos, kReader,
                    "the refusal \"" + *error + "\" is not one line naming the file");
      return;
    }
    CheckMesh(imported.mesh, settings);
    WriteObjectFile(imported.mesh);
    LoadBack(imported.mesh);

    meshimport::Imported again;
    const auto error = meshimport::Import(kObject, settings, again);
    // A mesh the clean-up after the fit has moved off the centre (its outer faces lost their
    // area there) is fitted again, and faces one unit thin may lose theirs then: that refusal,
    // which names the remedy, is the only one its own .cof file may get.
    fuzz::Require(!error || error->ends_with(kNoLargeEnoughTriangles), kReader,
                  "its own .cof file was refused: " + error.value_or(""));
    if (FittedAlready(imported.mesh, settings.radius)) {
      fuzz::Require(
          again.mesh.points == imported.mesh.points && again.mesh.faces == imported.mesh.faces,
          kReader, "a fitted mesh read back from its .cof file changed");
    }
    fuzz::RequireHeapEmpty(kReader);
  });
  fuzz::RequireStop(stop, {}, kReader);
  return 0;
}
