// In-memory test meshes; see test_mesh.h.
#include "tests/support/test_mesh.h"

#include <array>

#include "engine/objects.h"

namespace testing_support {

TestMesh::TestMesh(const std::vector<MeshPoint>& points, const std::vector<MeshFace>& faces) {
  // PointHigh and FaceHigh hold the highest index, not a count, so 24 points give 23. The list of
  // points must not be empty, because 0 - 1 would wrap to 65535.
  object.PointHigh = static_cast<std::uint16_t>(points.size() - 1);
  object.FaceHigh = static_cast<std::uint16_t>(faces.empty() ? 0 : faces.size() - 1);
  // Both high indices have to be set before this call, since they are all the object tells about
  // its size; the arrays filled below exist only after it.
  engine::TakeObjectArrays(object);
  for (std::size_t i = 0; i < points.size(); ++i) {
    object.PointX[i] = points[i].x, object.PointY[i] = points[i].y, object.PointZ[i] = points[i].z;
    object.NormalX[i] = points[i].nx, object.NormalY[i] = points[i].ny;
    object.NormalZ[i] = points[i].nz;
  }
  // With no faces nothing is written here, and the one face slot keeps what TakeObjectArrays left
  // in it.
  for (std::size_t j = 0; j < faces.size(); ++j) {
    object.VertexA[j] = faces[j].a, object.VertexB[j] = faces[j].b, object.VertexC[j] = faces[j].c;
  }
}

TestMesh::~TestMesh() {
  if (object.PointX) engine::FreeObject(object);  // not when moved away
}

std::vector<MeshPoint> CubePoints(std::int16_t half) {
  std::vector<MeshPoint> points;
  for (int axis = 0; axis < 3; ++axis) {
    // The negative side comes first, so side s is 2 * axis for -1 and 2 * axis + 1 for +1;
    // CubeFaces relies on this when it tests s % 2.
    for (int side : {-1, 1}) {
      // Two in-plane axes (p, q) with p x q along +axis; corners counter-clockwise about it.
      const int p = (axis + 1) % 3, q = (axis + 2) % 3;
      constexpr std::array<std::array<int, 2>, 4> kCorners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
      for (const auto& corner : kCorners) {
        std::array<int, 3> c{};
        c[axis] = side * half;
        c[p] = corner[0] * half;
        c[q] = corner[1] * half;
        std::array<std::uint8_t, 3> n{128, 128, 128};
        n[axis] = static_cast<std::uint8_t>(128 + side * 73);
        points.push_back({static_cast<std::int16_t>(c[0]), static_cast<std::int16_t>(c[1]),
                          static_cast<std::int16_t>(c[2]), n[0], n[1], n[2]});
      }
    }
  }
  return points;
}

std::vector<MeshFace> CubeFaces() {
  std::vector<MeshFace> faces;
  for (std::uint16_t s = 0; s < 6; ++s) {
    // Side s owns points 4s to 4s + 3, so the last side, 5, uses 20 to 23.
    const auto base = static_cast<std::uint16_t>(4 * s);
    // With corners 0..3 counter-clockwise about +axis, (P[a]-P[c]) x (P[b]-P[c]) for the order
    // (1, 2, 0) points along +axis; the -axis side takes the reverse order.
    if (s % 2 == 1) {
      // The two triangles split the square along its diagonal from corner 0 to corner 2.
      faces.push_back(
          {static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), base});
      faces.push_back(
          {static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3), base});
    } else {
      // Swapping a and b negates the cross product, which turns the normal towards -axis.
      faces.push_back(
          {static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1), base});
      faces.push_back(
          {static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2), base});
    }
  }
  return faces;
}

}  // namespace testing_support
