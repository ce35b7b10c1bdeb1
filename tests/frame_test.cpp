// DrawFrame and SetObjectMap: entries, kinds, draw modes, face displacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/support.h"
#include "engine/addobject.h"
#include "engine/frame.h"
#include "engine/line.h"
#include "engine/raster.h"
#include "engine/raster_walk.h"
#include "engine/rotation.h"
#include "engine/sort.h"
#include "engine/state.h"
#include "engine/texture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;
using testing_support::BlankPicture;
using testing_support::Bytes;
using testing_support::MeshPoint;
using testing_support::Painted;
using testing_support::PictureOf;
using testing_support::TestMesh;

// Every texel a function of its column and row that is never 0 (the background).
std::uint8_t TexelOf(int column, int row) {
  // The remainder is 0 to 254, so adding 1 gives 1 to 255. For column 40, row 210: 280 + 2730 =
  // 3010, remainder 205, texel 206.
  return static_cast<std::uint8_t>(1 + (column * 7 + row * 13) % 255);
}
Bytes PatternSource() {
  Bytes source = BlankPicture();
  // Pictures are 256 by 256 with the column in the low byte of the index and the row in the high
  // byte.
  for (int i = 0; i < 65536; ++i) source[i] = TexelOf(i & 0xFF, i >> 8);
  return source;
}

// A square of two faces towards the viewer, corners (0, 0), (s, 0), (0, s), (s, s), every
// point with the normal bytes given.
TestMesh Square(std::int16_t s, std::uint8_t nx = 128, std::uint8_t ny = 128) {
  // Both faces share the edge between points 0 and 3 and run along it in opposite directions, so
  // they wind the same way and face the same side.
  return TestMesh({{0, 0, 0, nx, ny, 128},
                   {s, 0, 0, nx, ny, 128},
                   {0, s, 0, nx, ny, 128},
                   {s, s, 0, nx, ny, 128}},
                  {{1, 3, 0}, {3, 2, 0}});
}

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    StartUp();
    InstallEngine(200, 200);
    NewFrame();
  }
  // These settings are globals, and the maps, second target and shifts refer to buffers local to a
  // test. They are cleared here so that the next test neither inherits a mode nor reads a buffer
  // that is gone.
  void TearDown() override {
    RemoveEngine();
    DrawMode = FillMode::Textured;
    DisplaceFaces = false;
    SetOffsetMaps({}, {});
    SetSecondTarget({});
    SetFaceShift(nullptr, nullptr, 0, 0);
  }

  // Adds an unrotated object at a fixed depth. The entry refers to the caller's buffers, so source
  // and target must live until DrawFrame has run.
  static void Add(const Object3D& o, Bytes& source, Bytes& target,
                  ObjectKind kind = ObjectKind::ViewerMapped, std::int16_t centreX = 160,
                  std::int16_t centreY = 100, std::uint8_t colour = 0) {
    ADDOBJECT(o, 0, 0, 0, colour, centreX, centreY, -200, kind, PictureOf(source),
              PictureOf(target));
  }
};

TEST_F(Frame, AnEmptyFrameDrawsNothing) {
  Bytes target = BlankPicture();
  TestMesh square = Square(50);
  Bytes source = PatternSource();
  Add(square.object, source, target);
  NewFrame();
  DrawMode = FillMode::Displaced;  // nothing is drawn, so the missing maps are never needed
  DrawFrame();
  EXPECT_EQ(Painted(target), 0);
}

TEST_F(Frame, EachFaceUsesTheEntryWhoseRangeHoldsIt) {
  TestMesh near = Square(40), far = Square(60);
  // Each source is a single value, so any pixel in a target tells which entry's source it was
  // drawn from.
  Bytes sourceA = BlankPicture(11), sourceB = BlankPicture(22);
  Bytes targetA = BlankPicture(), targetB = BlankPicture();
  Add(near.object, sourceA, targetA, ObjectKind::ViewerMapped, 100, 120);
  ADDOBJECT(far.object, 0, 0, 0, 0, 220, 90, -300, ObjectKind::ViewerMapped, PictureOf(sourceB),
            PictureOf(targetB));
  // Entries count from 1 and FaceEnd is one past the last face: the first object has faces 0 and
  // 1, the second 2 and 3.
  ASSERT_EQ(ObjectTable[1].FaceEnd, 2);
  SortFaces();  // the far object's faces come first now
  // Drawing now starts with a face of the second entry. Stepping through the table along with the
  // faces would pick the wrong pictures; the entry has to be found from the face's number.
  ASSERT_GE(FaceOrder[0], 2);
  DrawFrame();
  EXPECT_GT(Painted(targetA), 0);
  EXPECT_GT(Painted(targetB), 0);
  for (int i = 0; i < 65536; ++i) {
    ASSERT_TRUE(targetA[i] == 0 || targetA[i] == 11) << i;
    ASSERT_TRUE(targetB[i] == 0 || targetB[i] == 22) << i;
  }
}

TEST_F(Frame, KindOneDrawsTheThreeEdgesAndKindsZeroAndTwoNothing) {
  // A triangle reaching past the left edge, so the outline is clipped.
  TestMesh tri({{0, 0, 0}, {200, 0, 0}, {0, 60, 0}}, {{1, 2, 0}});
  Bytes source = PatternSource();
  for (ObjectKind kind : {ObjectKind{0}, ObjectKind::Outline, ObjectKind{2}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Bytes target = BlankPicture();
    NewFrame();
    Add(tri.object, source, target, kind, 160, 100, 9);
    // The face is in the frame for every kind, so a blank picture below comes from the kind and
    // not from a face that was dropped.
    ASSERT_EQ(FrameFaces, 1);
    DrawFrame();
    Bytes expected = BlankPicture();
    if (kind == ObjectKind::Outline) {
      // The expected outline is drawn from the projected corners the frame itself holds, so the
      // comparison tests which edges are drawn and not the projection.
      const std::uint16_t a = FaceA[0], b = FaceB[0], c = FaceC[0];
      const auto line = [&](std::uint16_t p, std::uint16_t q) {
        DrawLine(PointScreenX[p], PointScreenY[p], PointScreenX[q], PointScreenY[q], 9,
                 PictureOf(expected));
      };
      line(a, b), line(c, b), line(a, c);
      // Point 1 has x = 200 and yet lands left of column 0: with no rotation, screen columns fall
      // as the model's x grows.
      ASSERT_LT(PointScreenX[1], 0);  // clipped indeed
    }
    EXPECT_EQ(target, expected);
  }
}

TEST_F(Frame, ChangingTheEntryRedrawsTheSameFacesElsewhere) {
  TestMesh square = Square(50);
  Bytes source = PatternSource(), first = BlankPicture(), second = BlankPicture();
  Add(square.object, source, first);
  SortFaces();
  DrawFrame();
  Bytes other = BlankPicture(77);
  // Only the entry changes, with no new ADDOBJECT or sort, so DrawFrame must read the pictures
  // from the table each time it draws.
  ObjectTable[1].Source = PictureOf(other);
  ObjectTable[1].Target = PictureOf(second);
  DrawFrame();
  ASSERT_GT(Painted(first), 0);
  // The pattern is never 0, so a nonzero pixel in the first picture marks exactly what the faces
  // cover, and the second must cover the same.
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(second[i], first[i] != 0 ? 77 : 0) << i;
}

TEST_F(Frame, SetObjectMapGivesEveryPointItsUnrotatedNormal) {
  TestMesh square = Square(50, 40, 210);
  Bytes source = PatternSource(), target = BlankPicture();
  // The angles are far from zero, so a normal taken after rotation would not match the plain bytes
  // expected below.
  ADDOBJECT(square.object, 3000, 9000, 20000, 0, 160, 100, -200, ObjectKind::ViewerMapped,
            PictureOf(source), PictureOf(target));
  DrawNegativeFaces = true;
  TestMesh other = Square(30, 90, 20);
  ADDOBJECT(other.object, 3000, 9000, 20000, 0, 160, 100, -200, ObjectKind::ViewerMapped,
            PictureOf(source), PictureOf(target));
  ASSERT_EQ(FrameObjects, 2);
  // Points are stored object after object, four for each square: entry 1 has slots 0 to 3 and
  // entry 2 slots 4 to 7. Filling the second entry first shows that the slots are found from the
  // entry number and not from the order of calls.
  SetObjectMap(other.object, 2);
  for (int i = 4; i < 8; ++i) {
    EXPECT_EQ(PointU[i], 90);
    EXPECT_EQ(PointV[i], 20);
  }
  SetObjectMap(square.object, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(PointU[i], 40);
    EXPECT_EQ(PointV[i], 210);
  }
  DrawFrame();
  ASSERT_GT(Painted(target), 0);
  for (std::uint8_t pixel : target) {
    if (pixel != 0) {
      // All corners of a face have the same map position, so each object reads a single texel: 206
      // for (40, 210) and 126 for (90, 20).
      ASSERT_TRUE(pixel == TexelOf(40, 210) || pixel == TexelOf(90, 20));
    }
  }
}

TEST_F(Frame, SetObjectMapOutsideTheTableStops) {
  TestMesh square = Square(50);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. Entry
  // 101 is refused although the engine was installed with 200 and 200, so those sizes do not set
  // the table's limit. The message gives 3 for a mesh of four points, the index of the last one.
  EXPECT_EXIT(SetObjectMap(square.object, 101), testing::ExitedWithCode(1),
              "Mega fatal error!!!!!\nObject entry out of range to SetObjectMap!\n"
              "Object entry  :  101\nObject points :  3\n");
}

struct ModeCheck {
  const char* name;
  FillMode mode;
  // Whether the offset maps and the second target are provided in this case.
  bool maps, second;
  const char* message;
};

TEST_F(Frame, ModesStopWhenWhatTheyReadIsMissing) {
  // Each case leaves out one thing only, so the message can come from no other check.
  const ModeCheck kCases[] = {
      {"mode 1 without maps", FillMode::Displaced, false, true, "-Offset maps- were not provided"},
      {"mode 2 without maps", FillMode::OffsetMaps, false, true, "-Offset maps- were not provided"},
      {"mode 2 without second target", FillMode::OffsetMaps, true, false,
       "-Second target- was not provided"},
  };
  TestMesh square = Square(50);
  Bytes source = PatternSource(), target = BlankPicture(), map = BlankPicture(63),
        second = BlankPicture();
  for (const ModeCheck& c : kCases) {
    SCOPED_TRACE(c.name);
    // The frame needs faces here, since an empty one returns without asking for the maps.
    NewFrame();
    Add(square.object, source, target);
    DrawMode = c.mode;
    // A default Picture counts as not provided. Both settings are made anew in each pass, so
    // nothing is left over from the case before.
    SetOffsetMaps(c.maps ? PictureOf(map) : display::Picture(),
                  c.maps ? PictureOf(map) : display::Picture());
    SetSecondTarget(c.second ? PictureOf(second) : display::Picture());
    EXPECT_EXIT(
        DrawFrame(), testing::ExitedWithCode(1),
        std::string("Mega fatal error!!!!!\n") + c.message + "!!! Exiting procedure DrawFrame\n");
  }
}

TEST_F(Frame, ModeOneWithNeutralMapsIsModeZeroAndOtherModesDrawNothing) {
  TestMesh square = Square(60);
  // A map filled with 63 displaces nothing, which is why mode 1 must then give the very picture of
  // mode 0.
  Bytes source = PatternSource(), map = BlankPicture(63);
  SetOffsetMaps(PictureOf(map), PictureOf(map));
  std::vector<Bytes> pictures;
  // The results are kept in this order, so index 2 below is the mode that has no name and draws
  // nothing.
  for (FillMode mode : {FillMode::Textured, FillMode::Displaced, FillMode{3}}) {
    Bytes target = BlankPicture();
    NewFrame();
    Add(square.object, source, target);
    DrawMode = mode;
    DrawFrame();
    pictures.push_back(target);
  }
  EXPECT_GT(Painted(pictures[0]), 0);
  EXPECT_EQ(pictures[1], pictures[0]);
  EXPECT_EQ(Painted(pictures[2]), 0);
}

TEST_F(Frame, ModeTwoTexturesTheTwoMapsIntoTwoPictures) {
  TestMesh square = Square(60, 50, 180);
  Bytes source = PatternSource(), target = BlankPicture(), second = BlankPicture();
  Bytes mapU = BlankPicture(), mapV = BlankPicture();
  // The cast keeps the low 8 bits, and the two maps differ at the texel that is read: at column 50
  // of row 180 mapU holds 151 and mapV 252. Neither is 0, so drawn pixels can be told from the
  // background.
  for (int i = 0; i < 65536; ++i) {
    mapU[i] = static_cast<std::uint8_t>(i * 3 + 1);
    mapV[i] = static_cast<std::uint8_t>(i * 5 + 2);
  }
  SetOffsetMaps(PictureOf(mapU), PictureOf(mapV));
  SetSecondTarget(PictureOf(second));
  DrawMode = FillMode::OffsetMaps;
  Add(square.object, source, target);
  // Gives all four corners the position (50, 180), so the whole square reads one texel from each
  // map.
  SetObjectMap(square.object, 1);
  DrawFrame();
  EXPECT_GT(Painted(target), 0);
  for (int i = 0; i < 65536; ++i) {
    if (target[i] != 0) {
      ASSERT_EQ(target[i], mapU[(180 << 8) + 50]) << i;
    }
    if (second[i] != 0) {
      ASSERT_EQ(second[i], mapV[(180 << 8) + 50]) << i;
    }
    // Both pictures must be covered at the same pixels, since one pass over the faces fills the
    // two.
    ASSERT_EQ(target[i] != 0, second[i] != 0) << i;
  }
}

// Shifts of (2, -1) with a factor of 65000: the products keep their low 16 bits, -1072 and 536,
// so the face moves by Div128 of those, (-8, 4), exactly as if the projection centre had moved.
TEST_F(Frame, DisplacementMovesEachFaceByItsScaledShift) {
  TestMesh square = Square(60);
  Bytes source = PatternSource(), shifted = BlankPicture(), moved = BlankPicture();
  // One shift for each of the square's two faces. The quotients are -8.375 and 4.1875, and -8
  // shows that the negative one is not rounded down to -9.
  const std::vector<std::int16_t> shiftX(2, 2), shiftY(2, -1);
  SetFaceShift(shiftX.data(), shiftY.data(), 2, 65000);
  DisplaceFaces = true;
  Add(square.object, source, shifted);
  DrawFrame();
  DisplaceFaces = false;
  NewFrame();
  // The reference is drawn without displacement around (152, 104). The two pictures match only if
  // the shift acts on screen positions, after projection.
  Add(square.object, source, moved, ObjectKind::ViewerMapped, 160 - 8, 100 + 4);
  DrawFrame();
  EXPECT_GT(Painted(moved), 0);
  EXPECT_EQ(shifted, moved);
}

TEST_F(Frame, DisplacementStopsWithoutEnoughShifts) {
  TestMesh square = Square(60);
  Bytes source = PatternSource(), target = BlankPicture();
  const std::vector<std::int16_t> shifts(1, 0);
  Add(square.object, source, target);
  // No shifts have been set yet, so the first stop is about their absence. It happens in a child
  // process, which leaves the frame intact for the second check.
  DisplaceFaces = true;
  EXPECT_EXIT(DrawFrame(), testing::ExitedWithCode(1),
              "-Face shifts- were not provided!!! Exiting procedure DrawFrame");
  // One shift for a frame of two faces: the count is compared with FrameFaces before a shift
  // beyond the end could be read.
  SetFaceShift(shifts.data(), shifts.data(), 1, 1);
  EXPECT_EXIT(DrawFrame(), testing::ExitedWithCode(1),
              "Not enough -Face shifts- provided to DrawFrame!\nFace shifts :  1\n"
              "Frame faces :  2\n");
}

// The worst a frame can cost: as many faces as the torus scene's engine takes (2001), each
// covering the whole screen with its corners far outside it (16000 rows above, at the
// projection limit), and each face draws no more than the screen's 200 rows of 319 columns (column
// 319 is never written), wherever its corners lie. The object fuzz target's seed
// engine-capacity-of-screen-covering-faces.cof is this frame, and must be drawn within the
// fuzzer's second.
TEST(FrameCost, TheWorstFrameIsAScreenPerFaceOfTheEngine) {
  constexpr int kFaces = 2001;
  // 63800 pixels for one face, so 2001 faces come to 127,663,800.
  constexpr long long kScreenOfOneFace = 200 * 319;
  StartUp();
  // The first argument is one less than the number of faces that fit, as the check of FrameFaces
  // below confirms.
  InstallEngine(kFaces - 1, 1000);
  // All the faces use the same three points, so the cost grows with the faces alone and three
  // points are enough.
  std::vector<testing_support::MeshFace> faces(kFaces, {0, 1, 2});
  const TestMesh mesh({{-20000, -20000, 0}, {20000, -20000, 0}, {0, 20000, 0}}, faces);
  Bytes source = PatternSource(), target = BlankPicture();
  NewFrame();
  ADDOBJECT(mesh.object, 0, 0, 0, 0, 160, 100, -250, ObjectKind::ViewerMapped, PictureOf(source),
            PictureOf(target));
  SortFaces();
  ASSERT_EQ(FrameFaces, kFaces);
  long long pixels = 0, spans = 0;
  // Walk calls this once for each span it would draw. With no values interpolated along the edges,
  // the last two arguments carry nothing and are ignored.
  auto count = [&](int row, int column, int n, const SpanValues<0>&, const SpanValues<0>&) {
    EXPECT_TRUE(row >= 0 && row < 200 && column >= 0 && column + n <= 319) << row << " " << column;
    pixels += n;
    ++spans;
  };
  const auto corner = [](std::uint16_t slot) {
    return WalkCorner<0>{PointScreenX[slot], PointScreenY[slot], {}};
  };
  // The top really lies far above the screen.
  EXPECT_LT(std::min({PointScreenY[FaceA[0]], PointScreenY[FaceB[0]], PointScreenY[FaceC[0]]}),
            -15000);
  for (std::uint32_t f = 0; f < FrameFaces; ++f) {
    // The walk is run directly with the counter in place of a pixel writer, so the work is
    // measured and not timed.
    Walk<0>(corner(FaceA[f]), corner(FaceB[f]), corner(FaceC[f]), count);
  }
  // Exact equality and not just an upper bound: each face gives one span on each of the 200 rows,
  // 400,200 in all, so the frame really is the worst case.
  EXPECT_EQ(spans, kFaces * 200LL);
  EXPECT_EQ(pixels, kFaces * kScreenOfOneFace);
  // This test is outside the Frame fixture, so it has to remove the engine it installed.
  RemoveEngine();
}

}  // namespace
