// Simplification; see simplify.h. Only this file knows meshoptimizer.
#include "programs/meshimport/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// Edge collapse tries each edge in turn, and each try looks at every face around the point it
// would move: a point on k faces costs about k * k a pass, which a fan of 200,000 faces round
// one point makes 4 * 10^10. A mesh whose points together cost more than this many times its
// corners is clustered on the grid alone (linear whatever the mesh); a well-formed mesh, six
// faces round each point, costs about six times its corners.
constexpr std::uint64_t kCollapseWorkPerCorner = 32;
constexpr std::uint64_t kCollapseWorkAlways = 1'000'000;

bool CollapseAffordable(const std::vector<unsigned int>& indices, std::size_t pointCount) {
  std::vector<std::uint32_t> faces(pointCount);
  for (const unsigned int corner : indices) ++faces[corner];
  std::uint64_t work = 0;
  for (const std::uint32_t k : faces) work += std::uint64_t{k} * k;
  return work <= kCollapseWorkAlways + kCollapseWorkPerCorner * indices.size();
}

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
  // For a target of a few faces the grid can come out so coarse that nothing is left: then the
  // step is passed over.
  std::vector<unsigned int> reduced = source;
  if (source.size() / 3 > kClusterAbove * targetFaces) {
    std::vector<unsigned int> clustered = cluster(source, kClusterAbove * targetFaces);
    if (!clustered.empty()) reduced = std::move(clustered);
  }
  // meshoptimizer takes no target above the faces it is given, and clustering may have left
  // fewer than the target.
  std::vector<unsigned int> collapsed = reduced;
  if (CollapseAffordable(reduced, mesh.points.size())) {
    collapsed.resize(meshopt_simplify(
        collapsed.data(), reduced.data(), reduced.size(), positions, mesh.points.size(), stride,
        std::min(targetFaces * 3, reduced.size()), kAnyError, 0, nullptr));
  }
  if (collapsed.size() > targetFaces * 3) {
    std::vector<unsigned int> clustered = cluster(reduced, targetFaces);
    if (!clustered.empty()) collapsed = std::move(clustered);
  }
  mesh.faces.resize(collapsed.size() / 3);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f)
    for (int k = 0; k < 3; ++k) mesh.faces[f][k] = collapsed[3 * f + k];
}

}  // namespace

bool Simplify(SourceMesh& mesh, std::size_t maxFaces, std::size_t maxPoints,
              const Deadline& deadline) {
  if (mesh.faces.size() <= maxFaces && mesh.points.size() <= maxPoints) return true;
  const std::vector<unsigned int> source = Indices(mesh);
  const SourceMesh original = mesh;
  std::size_t target = std::min(maxFaces, mesh.faces.size());
  for (int attempt = 0; attempt < kAttempts && target > 0 && !deadline.Passed(); ++attempt) {
    mesh = original;
    Reduce(source, target, mesh);
    DropDegenerateFaces(mesh);
    DropUnusedPoints(mesh);
    if (mesh.faces.empty()) break;  // a smaller target leaves nothing either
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
