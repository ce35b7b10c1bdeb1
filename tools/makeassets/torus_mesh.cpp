// The torus mesh and its listing.
#include "tools/makeassets/torus_mesh.h"

#include <cmath>
#include <numbers>

namespace makeassets {

Mesh MakeTorus() {
  Mesh mesh;
  const auto index = [](int i, int j) {
    return (i % kRingSegments) * kTubeSegments + (j % kTubeSegments);
  };
  for (int i = 0; i < kRingSegments; ++i) {
    const double u = 2 * std::numbers::pi * i / kRingSegments;
    for (int j = 0; j < kTubeSegments; ++j) {
      const double v = 2 * std::numbers::pi * j / kTubeSegments;
      const double radius = kRingRadius + kTubeRadius * std::cos(v);
      mesh.points.push_back({static_cast<int>(std::lround(radius * std::cos(u))),
                             static_cast<int>(std::lround(radius * std::sin(u))),
                             static_cast<int>(std::lround(kTubeRadius * std::sin(v)))});
    }
  }
  // The surface derivatives along u (around the ring) and v (around the tube) have an outward
  // cross product, dP/du x dP/dv. Each quad p00 p10 p11 p01 splits into two triangles with
  // a - c along +u and b - c along +v (or both reversed), so the winding is outward.
  for (int i = 0; i < kRingSegments; ++i) {
    for (int j = 0; j < kTubeSegments; ++j) {
      const int p00 = index(i, j), p10 = index(i + 1, j);
      const int p01 = index(i, j + 1), p11 = index(i + 1, j + 1);
      mesh.faces.push_back({p10, p01, p00});
      mesh.faces.push_back({p01, p10, p11});
    }
  }
  return mesh;
}

std::string MeshListing(const Mesh& mesh) {
  constexpr const char* kLineEnd = "\r\n";
  std::string out;
  out += "Named object: \"torus\"";
  out += kLineEnd;
  out += "Tri-mesh, Vertices: " + std::to_string(mesh.points.size()) +
         "     Faces: " + std::to_string(mesh.faces.size()) + kLineEnd;
  out += "Vertex list:";
  out += kLineEnd;
  // One blank after each coordinate colon: the converter skips the one character there.
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const auto& p = mesh.points[i];
    out += "Vertex " + std::to_string(i) + ":  X: " + std::to_string(p[0]) +
           "     Y: " + std::to_string(p[1]) + "     Z: " + std::to_string(p[2]) + kLineEnd;
  }
  out += "Face list:";
  out += kLineEnd;
  // The C value must be followed by a blank, which the edge flags provide.
  for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
    const auto& f = mesh.faces[i];
    out += "Face " + std::to_string(i) + ":    A:" + std::to_string(f[0]) +
           " B:" + std::to_string(f[1]) + " C:" + std::to_string(f[2]) + " AB:1 BC:1 CA:1" +
           kLineEnd;
  }
  return out;
}

}  // namespace makeassets
