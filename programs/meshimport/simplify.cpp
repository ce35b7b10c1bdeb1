// Simplification; see simplify.h. Only this file knows meshoptimizer.
#include "programs/meshimport/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <vector>

#include "programs/meshimport/cleanup.h"

namespace meshimport {
namespace {

constexpr float kAnyError = 1.0f;  // relative to the mesh's size: collapse as far as needed
constexpr int kAttempts = 8;

std::vector<unsigned int> Indices(const SourceMesh& mesh) {
  std::vector<unsigned int> indices;
  indices.reserve(mesh.faces.size() * 3);
  for (const auto& f : mesh.faces) indices.insert(indices.end(), f.begin(), f.end());
  return indices;
}

// Edge collapse costs about a second a million faces, grid clustering a twentieth of that. A mesh
// many times larger than wanted is first clustered to this many times the target, which keeps
// detail finer than the result will have, and then collapsed.
constexpr std::size_t kClusterAbove = 4;

// One reduction of `source` towards `targetFaces`, into `mesh` (its points stay, unused ones
// included).
void Reduce(const std::vector<unsigned int>& source, std::size_t targetFaces, SourceMesh& mesh) {
  const float* positions = mesh.points.front().data();
  const std::size_t stride = sizeof mesh.points.front();
  const auto cluster = [&](const std::vector<unsigned int>& from, std::size_t faces) {
    std::vector<unsigned int> to(from.size());
    to.resize(meshopt_simplifySloppy(to.data(), from.data(), from.size(), positions,
                                     mesh.points.size(), stride, faces * 3, kAnyError, nullptr));
    return to;
  };
  const std::vector<unsigned int> reduced = source.size() / 3 > kClusterAbove * targetFaces
                                                ? cluster(source, kClusterAbove * targetFaces)
                                                : source;
  std::vector<unsigned int> collapsed(reduced.size());
  collapsed.resize(meshopt_simplify(collapsed.data(), reduced.data(), reduced.size(), positions,
                                    mesh.points.size(), stride, targetFaces * 3, kAnyError, 0,
                                    nullptr));
  if (collapsed.size() > targetFaces * 3) collapsed = cluster(reduced, targetFaces);
  mesh.faces.resize(collapsed.size() / 3);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f)
    for (int k = 0; k < 3; ++k) mesh.faces[f][k] = collapsed[3 * f + k];
}

}  // namespace

bool Simplify(SourceMesh& mesh, std::size_t maxFaces, std::size_t maxPoints) {
  if (mesh.faces.size() <= maxFaces && mesh.points.size() <= maxPoints) return true;
  const std::vector<unsigned int> source = Indices(mesh);
  const SourceMesh original = mesh;
  std::size_t target = std::min(maxFaces, mesh.faces.size());
  for (int attempt = 0; attempt < kAttempts && target > 0; ++attempt) {
    mesh = original;
    Reduce(source, target, mesh);
    DropDegenerateFaces(mesh);
    DropUnusedPoints(mesh);
    if (mesh.faces.size() <= maxFaces && mesh.points.size() <= maxPoints) return true;
    // Too many points for the faces kept (a mesh of separate triangles): ask for fewer faces, in
    // proportion, with a margin.
    const double ratio = std::min(static_cast<double>(maxFaces) / mesh.faces.size(),
                                  static_cast<double>(maxPoints) / mesh.points.size());
    target = static_cast<std::size_t>(static_cast<double>(std::min(target, mesh.faces.size())) *
                                      ratio * 0.95);
  }
  mesh = original;
  return false;
}

}  // namespace meshimport
