// The fit into 16-bit coordinates; see fit.h.
#include "programs/meshimport/fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace meshimport {
namespace {

// Centres a mesh's bounding box on the origin, scales it evenly until its farthest point lies at
// the asked radius, and rounds it to 16-bit coordinates. Fit measures the box first, because both
// the test for an already fitted mesh and the new centre need it. When that test passes, centre 0
// and scale 1 carry the points over unchanged.
struct Box {
  double low[3], high[3];
  double Centre(int k) const { return (low[k] + high[k]) / 2; }
};

Box BoundingBox(const SourceMesh& mesh) {
  Box box{};
  for (int k = 0; k < 3; ++k) {
    // Starting inside out lets the first point set both ends.
    box.low[k] = std::numeric_limits<double>::infinity();
    box.high[k] = -std::numeric_limits<double>::infinity();
  }
  for (const auto& p : mesh.points) {
    for (int k = 0; k < 3; ++k) {
      box.low[k] = std::min(box.low[k], double{p[k]});
      box.high[k] = std::max(box.high[k], double{p[k]});
    }
  }
  return box;
}

double Farthest(const SourceMesh& mesh, const double (&centre)[3]) {
  double farthest = 0;
  for (const auto& p : mesh.points) {
    const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
    farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
  }
  return std::sqrt(farthest);
}

bool WholeNumbers(const SourceMesh& mesh) {
  return std::all_of(mesh.points.begin(), mesh.points.end(), [](const auto& p) {
    return std::all_of(p.begin(), p.end(), [](float v) { return std::nearbyint(v) == v; });
  });
}

// The slack allows for rounding: extents of -100 and 101 give centre 0.5, and a farthest point at
// 101 still passes for radius 100.
bool FittedAlready(const SourceMesh& mesh, const Box& box, double radius) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(box.Centre(k)) > 0.5) return false;
  }
  const double origin[3] = {0, 0, 0};
  return std::abs(Farthest(mesh, origin) - radius) <= 1 && WholeNumbers(mesh);
}

}  // namespace

FittedMesh Fit(const SourceMesh& mesh, double radius) {
  assert(!mesh.points.empty() && radius >= 1 && radius <= 32766);
  const Box box = BoundingBox(mesh);
  double centre[3] = {0, 0, 0};
  double scale = 1;
  if (!FittedAlready(mesh, box, radius)) {
    for (int k = 0; k < 3; ++k) centre[k] = box.Centre(k);
    const double farthest = Farthest(mesh, centre);
    // Points at 0 and 10 on one axis with radius 100 give centre 5, farthest 5 and scale 20, so
    // they land on -100 and 100. If all points coincide, scale stays 1 and avoids a division by
    // zero.
    if (farthest > 0) scale = radius / farthest;
  }
  FittedMesh fitted;
  fitted.points.reserve(mesh.points.size());
  for (const auto& p : mesh.points) {
    std::array<std::int16_t, 3> q;
    for (int k = 0; k < 3; ++k) {
      // Float to 16 bits: |value| <= radius + 0.5 after rounding, inside the signed range.
      q[k] = static_cast<std::int16_t>(std::nearbyint((p[k] - centre[k]) * scale));
    }
    fitted.points.push_back(q);
  }
  fitted.faces.reserve(mesh.faces.size());
  for (const auto& f : mesh.faces) {
    // The casts keep only the low 16 bits, so the caller must pass indices below 65536.
    fitted.faces.push_back({static_cast<std::uint16_t>(f[0]), static_cast<std::uint16_t>(f[1]),
                            static_cast<std::uint16_t>(f[2])});
  }
  return fitted;
}

}  // namespace meshimport
