// Normals: the worked examples, the capacity checks, the progress log, and the one-pass point
// phase held against the plain double loop over points and faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/normals.h"
#include "engine/state.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;

// An object on the heap as LoadObject would take it, every point and face 0 until set.
struct Mesh : testing_support::TestMesh {
  Mesh(std::size_t points, std::size_t faces)
      : TestMesh(std::vector<testing_support::MeshPoint>(points, {0, 0, 0, 0, 0, 0}),
                 std::vector<testing_support::MeshFace>(faces, {0, 0, 0})) {}
  void SetPoint(int i, int px, int py, int pz) {
    object.PointX[i] = static_cast<std::int16_t>(px),
    object.PointY[i] = static_cast<std::int16_t>(py);
    object.PointZ[i] = static_cast<std::int16_t>(pz);
  }
  void SetFace(int f, int pa, int pb, int pc) {
    object.VertexA[f] = static_cast<std::uint16_t>(pa),
    object.VertexB[f] = static_cast<std::uint16_t>(pb);
    object.VertexC[f] = static_cast<std::uint16_t>(pc);
  }
  // One axis of every point's normal bytes.
  std::vector<std::uint8_t> Normals(const platform::heap::Array<std::uint8_t>& axis) const {
    return {axis.data(), axis.data() + object.PointHigh + 1};
  }
};

struct Bytes {
  int x, y, z;
};

void ExpectNormal(const Mesh& m, int i, Bytes expected) {
  SCOPED_TRACE("point " + std::to_string(i));
  EXPECT_EQ(m.object.NormalX[i], expected.x);
  EXPECT_EQ(m.object.NormalY[i], expected.y);
  EXPECT_EQ(m.object.NormalZ[i], expected.z);
}

class Normals : public testing::Test {
 protected:
  void SetUp() override { StartUp(); }
  void TearDown() override { RemoveEngine(); }
};

// The right-angled face in the xy plane of the worked example: (0, 0, 10000) rescaled twice.
Mesh ExampleMesh() {
  Mesh m(5, 3);
  m.SetPoint(0, 100, 0, 0);
  m.SetPoint(1, 0, 100, 0);
  m.SetPoint(2, 0, 0, 0);
  m.SetPoint(3, 7, 7, 7);  // used by no face
  m.SetPoint(4, 1, 0, 0);
  m.SetFace(0, 0, 1, 2);
  m.SetFace(1, 2, 2, 2);  // corners coincide
  m.SetFace(2, 4, 1, 2);  // a tall thin face whose cross product is (0, 0, 100)
  return m;
}

TEST_F(Normals, WorkedExamples) {
  InstallEngine(2, 4);  // capacities equal to the high indices are enough
  Mesh m = ExampleMesh();
  Calcnormals(m.object);
  EXPECT_EQ(static_cast<std::int16_t>(FaceA[0]), 0);
  EXPECT_EQ(static_cast<std::int16_t>(FaceB[0]), 0);
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), 124);
  EXPECT_EQ(FaceA[1] | FaceB[1] | FaceC[1], 0);  // degenerate face: no direction
  // |n| = 100: 100 / 103 * 127 rounds to 123; 123 + 3 is below 128, so one pass only.
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[2]), 123);
  ExpectNormal(m, 0, {128, 128, 252});  // one face: k = 1, len 127
  ExpectNormal(m, 3, {128, 128, 128});  // no face
  ExpectNormal(m, 4, {128, 128, 252});  // 123 * 128 / 126 = 124
  // Point 1: two faces, sum 247, k 2, z 123.
  ExpectNormal(m, 1, {128, 128, 252});
  // Point 2: faces 0 and 2 once, the degenerate face three times: k = 5, sum 247, z = 49,
  // len 52, 49 * 128 / 52 = 120.
  ExpectNormal(m, 2, {128, 128, 248});
}

TEST_F(Normals, SmallFacesKeepShortNormals) {
  InstallEngine(0, 2);
  Mesh m(3, 1);
  m.SetPoint(0, 1, 0, 0);
  m.SetPoint(1, 0, 1, 0);
  m.SetFace(0, 0, 1, 2);
  ComputeFaceNormals(m.object);
  // A cross product of length 1: 1 / 4 * 127 = 31.75.
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), 32);
  // The opposite winding points the other way.
  m.SetFace(0, 1, 0, 2);
  ComputeFaceNormals(m.object);
  EXPECT_EQ(static_cast<std::int16_t>(FaceC[0]), -32);
}

TEST_F(Normals, FailureMessages) {
  Mesh m = ExampleMesh();  // FaceHigh 2, PointHigh 4
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!!\n-Engine- was not installed!!! Exiting procedure "
              "Calcnormals\n$");
  InstallEngine(1, 3);
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*FACES\\*- installed to calculate "
              "normals!\nCurrent engine faces : 1\nDemanded amount      : 2\n$");
  RemoveEngine();
  InstallEngine(2, 3);
  EXPECT_EXIT(Calcnormals(m.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*POINTS\\*- installed to calculate "
              "normals!\nCurrent engine points : 3\nDemanded amount       : 4\n$");
}

TEST_F(Normals, ConsoleUntouchedWithoutReportAndOneLinePerPhaseInALog) {
  InstallEngine(2, 4);
  Mesh m = ExampleMesh();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  Calcnormals(m.object);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  MemoryReport = true;
  const std::vector<std::uint8_t> quiet = m.Normals(m.object.NormalZ);
  testing::internal::CaptureStderr();
  Calcnormals(m.object);
  // Standard error is not a terminal here: each phase's last number, once.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nCalculating object normals\n"
            "Faces: 2     Points: 4\n"
            "\n"
            "Calc face norms (0..2)\n2\n"
            "Face norms -> Pnt norms (0..4)  zzzZZ\n4\n"
            "Pnt norms length (0..4)\n4\n");
  EXPECT_EQ(m.Normals(m.object.NormalZ), quiet);  // the report changes nothing else
}

// The point phase as a plain search: every point against every face corner.
struct Sums {
  std::vector<std::int16_t> x, y, z;
  std::vector<std::uint8_t> count;
};

Sums ReferenceSums(const Object3D& o) {
  Sums s;
  for (std::uint32_t i = 0; i <= o.PointHigh; ++i) {
    std::int32_t sx = 0, sy = 0, sz = 0, k = 0;
    for (std::uint32_t f = 0; f <= o.FaceHigh; ++f) {
      for (const std::uint16_t corner : {o.VertexA[f], o.VertexB[f], o.VertexC[f]}) {
        if (corner != i) continue;
        sx += static_cast<std::int16_t>(FaceA[f]);
        sy += static_cast<std::int16_t>(FaceB[f]);
        sz += static_cast<std::int16_t>(FaceC[f]);
        ++k;
      }
    }
    s.x.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(sx)));
    s.y.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(sy)));
    s.z.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(sz)));
    s.count.push_back(static_cast<std::uint8_t>(k));
  }
  return s;
}

Mesh RandomMesh(std::size_t points, std::size_t faces, int extent, unsigned seed) {
  Mesh m(points, faces);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> coordinate(-extent, extent);
  std::uniform_int_distribution<int> point(0, static_cast<int>(points) - 1);
  for (std::size_t i = 0; i < points; ++i)
    m.SetPoint(static_cast<int>(i), coordinate(random), coordinate(random), coordinate(random));
  for (std::size_t f = 0; f < faces; ++f) {
    const int pa = point(random);
    // Some faces name a point twice, which counts twice.
    const int pb = f % 7 == 0 ? pa : point(random);
    m.SetFace(static_cast<int>(f), pa, pb, point(random));
  }
  return m;
}

TEST_F(Normals, OnePassPointSumsEqualTheDoubleLoop) {
  struct Case {
    const char* what;
    std::size_t points, faces;
    int extent;
  };
  // Few points and many faces: counts pass 255 and sums pass 16 bits, so both must wrap alike.
  constexpr Case kCases[] = {{"crowded points", 40, 12000, 200},
                             {"sparse faces", 3000, 500, 3000},
                             {"one point", 1, 300, 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    InstallEngine(20000, 5000);
    Mesh m = RandomMesh(c.points, c.faces, c.extent, 1234);
    ComputeFaceNormals(m.object);
    const Sums expected = ReferenceSums(m.object);
    SumPointNormals(m.object);
    for (std::size_t i = 0; i < c.points; ++i) {
      ASSERT_EQ(PointScreenX[i], expected.x[i]) << i;
      ASSERT_EQ(PointScreenY[i], expected.y[i]) << i;
      ASSERT_EQ(PointDepth[i], expected.z[i]) << i;
      ASSERT_EQ(m.object.NormalX[i], expected.count[i]) << i;
    }
    // The whole of Calcnormals ends where the reference sums, rescaled, end.
    ScalePointNormals(m.object);
    const std::vector<std::uint8_t> x = m.Normals(m.object.NormalX),
                                    y = m.Normals(m.object.NormalY),
                                    z = m.Normals(m.object.NormalZ);
    std::fill_n(m.object.NormalX.data(), c.points, 0);
    Calcnormals(m.object);
    EXPECT_EQ(m.Normals(m.object.NormalX), x);
    EXPECT_EQ(m.Normals(m.object.NormalY), y);
    EXPECT_EQ(m.Normals(m.object.NormalZ), z);
    RemoveEngine();
  }
}

}  // namespace
