// One whole frame through the engine: NewFrame, ADDOBJECT, SortFaces, DrawFrame, SetObjectMap,
// DrawFrame. First on a cube held in memory with exactly known outward point normals (one set of
// four points per side, so every side carries its own normal); then on a cube .cof of eight
// shared corners, loaded with LoadObject and given its normals by Calcnormals.
//
// The cube (edge 100) is turned a quarter about y at distance -200, which brings its -x side
// to face the viewer, square-on, at depth -150: a 171-pixel square about (160, 100).
#include <gtest/gtest.h>

#include <vector>

#include "engine/normals.h"
#include "engine/objects.h"
#include "engine/pipeline.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;
using testing_support::CubeFaces;
using testing_support::CubePoints;
using testing_support::PictureOf;
using testing_support::TestMesh;

using Bytes = std::vector<std::uint8_t>;

// Two 256x256 pictures whose texels are distinct functions of column and row, never 0.
std::uint8_t LightAt(int column, int row) {
  return static_cast<std::uint8_t>(1 + (column * 7 + row * 13) % 255);
}
std::uint8_t TextureAt(int column, int row) {
  return static_cast<std::uint8_t>(1 + (column * 11 + row * 5) % 254);
}
template <class F>
Bytes Make(F texel) {
  Bytes picture(65536);
  for (int i = 0; i < 65536; ++i) picture[i] = texel(i & 0xFF, i >> 8);
  return picture;
}

constexpr std::uint16_t kQuarterTurn = 16384;
constexpr int kMinusXSide = 0;  // faces 0 and 1, points 0..3
constexpr std::uint8_t kMinusXNormal = 128 - 73;

class Pipeline : public testing::Test {
 protected:
  void SetUp() override {
    StartUp();
    InstallEngine(2000, 1000);
  }
  void TearDown() override { RemoveEngine(); }

  TestMesh cube{CubePoints(50), CubeFaces()};
  Bytes light = Make(LightAt), texture = Make(TextureAt);
  Bytes levels = Bytes(65536), colours = Bytes(65536);

  // The frame of a torus program: light levels first, then the texture through the normals.
  void DrawBothPasses() {
    NewFrame();
    ADDOBJECT(cube.object, 0, kQuarterTurn, 0, 0, 160, 100, -200, ObjectKind::ViewerMapped,
              PictureOf(light), PictureOf(levels));
    SortFaces();
    DrawFrame();
    SetObjectMap(cube.object, 1);
    ObjectTable[1].Source = PictureOf(texture);
    ObjectTable[1].Target = PictureOf(colours);
    DrawFrame();
  }

  // Pixels inside the front square, three pixels clear of its edges.
  template <class F>
  static void ForInterior(F check) {
    for (int y = 18; y <= 182; ++y) {
      for (int x = 78; x <= 241; ++x) check(x, y);
    }
  }
};

// Only the side facing the viewer passes the winding test: a reversed test would keep the five
// sides facing away instead.
TEST_F(Pipeline, OnlyTheSideFacingTheViewerIsKept) {
  DrawBothPasses();
  ASSERT_EQ(FrameFaces, 2);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(FaceDepth[f], -150);
    for (std::uint16_t corner : {FaceA[f], FaceB[f], FaceC[f]}) {
      EXPECT_GE(corner, 4 * kMinusXSide);
      EXPECT_LT(corner, 4 * kMinusXSide + 4);
    }
  }
  // The square spans columns 75..245 and rows 15..185 in coordinates.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 73 && x <= 245 && y >= 14 && y <= 186;
      if (!inside) {
        ASSERT_EQ(levels[y * 320 + x], 0) << x << "," << y;
      }
    }
  }
  ForInterior([&](int x, int y) { ASSERT_NE(levels[y * 320 + x], 0) << x << "," << y; });
}

// The light pass maps by the turned normal: the side facing the viewer has the normal (0, 0, 73)
// after the turn, the centre of the light map. The texture pass maps by the unturned normal:
// (-73, 0, 0), column 55 and row 128.
TEST_F(Pipeline, LightFollowsTheTurnedNormalAndTextureTheUnturnedOne) {
  DrawBothPasses();
  int painted = 0;
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(levels[i] != 0, colours[i] != 0) << i;  // the same faces, the same pixels
    if (levels[i] == 0) continue;
    ++painted;
    ASSERT_EQ(levels[i], LightAt(128, 128)) << i;
    ASSERT_EQ(colours[i], TextureAt(kMinusXNormal, 128)) << i;
  }
  EXPECT_GT(painted, 160 * 160);
}

// With both windings drawn, the far sides are collected too; sorted far to near they are all
// painted over by the near side. The far side (+x) would show through in the middle if the
// sort ran the other way.
TEST_F(Pipeline, FarSidesAreDrawnFirst) {
  DrawNegativeFaces = true;
  DrawBothPasses();
  ASSERT_EQ(FrameFaces, 12);
  for (int p = 1; p < 12; ++p) EXPECT_LE(FaceDepth[FaceOrder[p - 1]], FaceDepth[FaceOrder[p]]);
  EXPECT_EQ(FaceDepth[FaceOrder[0]], -250);
  EXPECT_EQ(FaceDepth[FaceOrder[11]], -150);
  ForInterior([&](int x, int y) {
    ASSERT_EQ(colours[y * 320 + x], TextureAt(kMinusXNormal, 128)) << x << "," << y;
  });
}

// The cube helper's winding: (P[a] - P[c]) x (P[b] - P[c]) points away from the centre.
TEST_F(Pipeline, TheCubesFacesAreWoundOutwards) {
  const Object3D& o = cube.object;
  for (int f = 0; f <= o.FaceHigh; ++f) {
    SCOPED_TRACE(f);
    const int a = o.VertexA[f], b = o.VertexB[f], c = o.VertexC[f];
    const long ux = o.PointX[a] - o.PointX[c], uy = o.PointY[a] - o.PointY[c],
               uz = o.PointZ[a] - o.PointZ[c];
    const long vx = o.PointX[b] - o.PointX[c], vy = o.PointY[b] - o.PointY[c],
               vz = o.PointZ[b] - o.PointZ[c];
    const long nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const long cx = o.PointX[a] + o.PointX[b] + o.PointX[c];
    const long cy = o.PointY[a] + o.PointY[b] + o.PointY[c];
    const long cz = o.PointZ[a] + o.PointZ[b] + o.PointZ[c];
    EXPECT_GT(nx * cx + ny * cy + nz * cz, 0);
    // And the stored normal points the same way.
    EXPECT_GT(nx * (o.NormalX[a] - 128) + ny * (o.NormalY[a] - 128) + nz * (o.NormalZ[a] - 128), 0);
  }
}

// The cube of eight shared corners as a .cof: corner i has x > 0 for bit 0, y > 0 for bit 1 and
// z > 0 for bit 2; the faces are the in-memory cube's, wound the same way.
std::vector<std::uint8_t> CubeCof(std::int16_t half) {
  std::vector<std::uint8_t> bytes;
  const auto word = [&](unsigned w) { testing_support::AppendWord(bytes, w); };
  word(7);
  word(11);
  for (int i = 0; i < 8; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      word(static_cast<std::uint16_t>((i >> axis & 1) != 0 ? half : -half));
    }
  }
  const std::vector<testing_support::MeshPoint> points = CubePoints(half);
  const auto corner = [&](std::uint16_t p) {
    return (points[p].x > 0 ? 1u : 0u) | (points[p].y > 0 ? 2u : 0u) | (points[p].z > 0 ? 4u : 0u);
  };
  for (const testing_support::MeshFace& f : CubeFaces()) {
    word(corner(f.a)), word(corner(f.b)), word(corner(f.c));
  }
  return bytes;
}

// The loaded cube's corners carry the averaged normals of the triangles that use them, so they
// differ from corner to corner, but the sign of each component is the corner's side. The light
// pass (a light map whose texels are their columns, so the pixel is the interpolated u, the
// turned normal's x + 128) shades across the near side from high u at its left edge (the
// viewer's +x is screen left) to low u at its right. In the texture pass every corner of the
// near (-x) side has NormalX below 128 and every corner of the far side above, so with a
// column-valued texture the near side must win the middle of the picture.
TEST_F(Pipeline, ACubeFileThroughTheWholeFrame) {
  testing_support::TempDir dir;
  const std::string name = dir.File("cube.cof");
  testing_support::WriteBytes(name, CubeCof(50));
  Object3D loaded;
  LoadObject(name, loaded);
  Calcnormals(loaded);
  const Bytes columns = Make([](int column, int) { return static_cast<std::uint8_t>(column); });

  NewFrame();
  ADDOBJECT(loaded, 0, kQuarterTurn, 0, 0, 160, 100, -200, ObjectKind::ViewerMapped,
            PictureOf(columns), PictureOf(levels));
  ASSERT_EQ(FrameFaces, 2);  // the near side only
  for (int f = 0; f < 2; ++f) {
    for (std::uint16_t corner : {FaceA[f], FaceB[f], FaceC[f]}) EXPECT_EQ(corner & 1, 0);  // x < 0
  }
  SortFaces();
  DrawFrame();
  const auto at = [](const Bytes& b, int x, int y) { return int{b[y * 320 + x]}; };
  EXPECT_GT(at(levels, 80, 100), 160);
  EXPECT_LT(at(levels, 239, 100), 96);
  for (int x = 81; x <= 239; ++x) ASSERT_LE(at(levels, x, 100), at(levels, x - 1, 100)) << x;

  DrawNegativeFaces = true;  // the far sides as well, so the sort decides what shows
  NewFrame();
  ADDOBJECT(loaded, 0, kQuarterTurn, 0, 0, 160, 100, -200, ObjectKind::ViewerMapped,
            PictureOf(columns), PictureOf(levels));
  ASSERT_EQ(FrameFaces, 12);
  SortFaces();
  SetObjectMap(loaded, 1);
  ObjectTable[1].Target = PictureOf(colours);
  DrawFrame();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(loaded.NormalX[i] < 128, (i & 1) == 0) << i;
  ForInterior([&](int x, int y) { ASSERT_LT(at(colours, x, y), 128) << x << "," << y; });
  FreeObject(loaded);
}

}  // namespace
