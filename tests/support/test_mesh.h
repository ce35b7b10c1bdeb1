// Meshes for the engine tests, built in memory: an Object3D whose arrays are taken from the
// PC model's heap with the block sizes LoadObject uses, given back when the mesh goes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"

namespace testing_support {

struct MeshPoint {
  std::int16_t x, y, z;
  std::uint8_t nx = 128, ny = 128, nz = 128;  // biased normal; 128 is a zero component
};

struct MeshFace {
  std::uint16_t a, b, c;
};

// No faces gives an object of points alone, with one face slot of corners 0 (as a .cof file
// always has one).
class TestMesh {
 public:
  TestMesh(const std::vector<MeshPoint>& points, const std::vector<MeshFace>& faces);
  ~TestMesh();
  TestMesh(TestMesh&& other) noexcept = default;  // the arrays change hands
  TestMesh(const TestMesh&) = delete;
  TestMesh& operator=(const TestMesh&) = delete;

  engine::Object3D object;
};

// A cube of edge 2 * half about the origin, four points of its own for each of the six faces
// (24 points, 12 faces), every point carrying its face's outward normal scaled to 73 (biased:
// 55 or 201 in the normal's axis, 128 in the others). Each face is wound so that
// (P[a] - P[c]) x (P[b] - P[c]) points outwards. Faces 2s and 2s + 1 form side s, in the order
// -X, +X, -Y, +Y, -Z, +Z.
std::vector<MeshPoint> CubePoints(std::int16_t half);
std::vector<MeshFace> CubeFaces();

}  // namespace testing_support
