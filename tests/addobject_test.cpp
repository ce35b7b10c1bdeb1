// ADDOBJECT: checks, projection, culling, depth limits, mapping and the ObjectTable entry.
#include <gtest/gtest.h>

#include <vector>

#include "engine/addobject.h"
#include "engine/state.h"
#include "tests/support/pictures.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;
using testing_support::MeshFace;
using testing_support::MeshPoint;
using testing_support::PictureOf;
using testing_support::TestMesh;

// Identities only: ADDOBJECT stores the pictures, never reads them.
testing_support::Bytes gSourceBytes = testing_support::BlankPicture(),
                       gTargetBytes = testing_support::BlankPicture();
// Two separate pictures, so that a source stored in place of a target, or the reverse, shows up in
// the comparisons. They stand after the byte blocks they are made from, because objects at
// namespace scope in one file are initialised in the order of their definition.
const display::Picture gSource = testing_support::PictureOf(gSourceBytes),
                       gTarget = testing_support::PictureOf(gTargetBytes);

// The engine keeps its frame in global arrays and counters, which the tests read directly after a
// call. The fixture therefore installs a small engine and opens a new frame before a test body
// runs, so that the first object's points and faces land in slots from 0.
class AddObject : public testing::Test {
 protected:
  void SetUp() override {
    StartUp();
    InstallEngine(120, 400);
    NewFrame();
  }
  void TearDown() override { RemoveEngine(); }

  // Add does not open a frame: repeated calls collect into the same one until the test calls
  // NewFrame. At the default distance of -200 a point with z = 0 is scaled by 256 / 200 = 1.28 on
  // its way to the screen, measured from the centre (160, 100).
  static void Add(const Object3D& o, std::uint16_t ax = 0, std::uint16_t ay = 0,
                  std::uint16_t az = 0, std::int16_t distance = -200,
                  ObjectKind kind = ObjectKind::ViewerMapped) {
    ADDOBJECT(o, ax, ay, az, 7, 160, 100, distance, kind, gSource, gTarget);
  }
};

// One face towards the viewer: (P[a] - P[c]) x (P[b] - P[c]) = (s, 0, 0) x (0, s, 0) is +z.
TestMesh FrontFace(std::int16_t s) {
  // The corners are listed as a = 1, b = 2, c = 0, so the first kept face has FaceA 1. With no
  // turn the two edges from the origin stay perpendicular on the screen, and at distance -200 both
  // are s * 1.28 long, cut to a whole number.
  return TestMesh({{0, 0, 0}, {s, 0, 0}, {0, s, 0}}, {{1, 2, 0}});
}

TEST_F(AddObject, ProjectionExamples) {
  struct Case {
    MeshPoint p;
    std::int16_t distance;
    int x, y, depth;
  };
  // The offset from the centre is coordinate * 256 / -depth, subtracted on both axes: 100 * 256 /
  // 200 = 128 gives x = 160 - 128 = 32. Depth is z plus distance, held at -3 or less so that the
  // division neither meets zero nor changes sign; there 100 * 256 / 3 gives 8533. In the row
  // limited to 32100, 32100 * 256 / 32700 gives 251.
  constexpr Case kCases[] = {
      {{0, 0, 0}, -200, 160, 100, -200},
      {{100, 0, 0}, -200, 32, 100, -200},   // positive x lands left
      {{0, 100, 0}, -200, 160, -28, -200},  // positive y lands above
      {{1, 0, 0}, -200, 159, 100, -200},    // -1.28 truncates towards zero
      {{-1, 0, 0}, -200, 161, 100, -200},
      {{50, -50, 100}, -200, 32, 228, -100},
      {{0, 0, 197}, -200, 160, 100, -3},                   // at the viewer: depth -3
      {{100, 0, 500}, -200, 160 - 8533, 100, -3},          // behind the viewer
      {{1000, -1000, 500}, -200, -15840, 16100, -3},       // projection limited to +-16000
      {{32767, 0, -32000}, -700, 160 - 251, 100, -32700},  // x limited to 32100 first
      {{0, 0, 32767}, -32700, 160, 100, -600},             // rotated depth limited to 32100
      {{0, 0, -32768}, -1000, 160, 100, -3},               // the sum wraps to 31768
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    // The point under test is point 0, which NewFrame puts in slot 0. The other two corners
    // coincide, so the winding value is 0 wherever the point lands. Zero counts as non-negative,
    // which keeps the winding test from dropping the face.
    TestMesh mesh({c.p, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
    NewFrame();
    Add(mesh.object, 0, 0, 0, c.distance);
    EXPECT_EQ(PointScreenX[0], c.x);
    EXPECT_EQ(PointScreenY[0], c.y);
    EXPECT_EQ(PointDepth[0], c.depth);
  }
}

TEST_F(AddObject, ModelOffsetWrapsBeforeTheLimit) {
  // The 32100 limit works from above alone, so the wrapped -32536 goes on to the projection as it
  // is. With depth -32000 - 700 = -32700, the offset is -32536 * 256 / 32700 = -254.7, cut to
  // -254, and the point lands right of the centre instead of left.
  TestMesh mesh({{32000, 0, -32000}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}});
  ModelOffset = {1000, 0, 0};  // 33000 wraps to -32536: no limit from below
  Add(mesh.object, 0, 0, 0, -700);
  EXPECT_EQ(PointScreenX[0], 160 + 254);
  // The offset is a global that a later projection would add to its points. The expectation above
  // does not leave the function when it fails, so this line is reached either way.
  ModelOffset = {0, 0, 0};
}

TEST_F(AddObject, FaceSwitches) {
  // Face 0 towards the viewer (w > 0), face 1 away (w < 0), face 2 degenerate (w = 0).
  TestMesh mesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {{1, 2, 0}, {2, 1, 0}, {0, 0, 0}});
  struct Case {
    bool negative, nonNegative;
    std::vector<std::uint16_t> keptCornersA;  // FaceA of the faces kept, in order
  };
  // The first corner identifies a face: 1, 2 and 0 stand for faces 0, 1 and 2. The degenerate face
  // follows the non-negative switch, so it appears in the first two rows and is missing from the
  // third.
  const Case kCases[] = {
      {false, true, {1, 0}},
      {true, true, {1, 2, 0}},
      {true, false, {2}},
      {false, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.negative << c.nonNegative);
    DrawNegativeFaces = c.negative;
    DrawNonNegativeFaces = c.nonNegative;
    NewFrame();
    Add(mesh.object);
    // An assertion rather than an expectation, since the loop below indexes the face arrays by the
    // expected count and would read stale slots after a mismatch.
    ASSERT_EQ(FrameFaces, c.keptCornersA.size());
    EXPECT_EQ(FrameObjects, c.keptCornersA.empty() ? 0 : 1);
    for (std::size_t f = 0; f < c.keptCornersA.size(); ++f) {
      EXPECT_EQ(FaceA[f], c.keptCornersA[f]);
      // Kept faces are packed without gaps and numbered in the order they were added. With face 1
      // dropped, face 2 takes slot 1, and the order array starts as the identity until the faces
      // are sorted.
      EXPECT_EQ(FaceOrder[f], f);
    }
  }
}

// Large screen-space edges are halved before the 16-bit products; what still overflows wraps.
TEST_F(AddObject, WindingIsSixteenBitWithRangeReduction) {
  struct Case {
    std::int16_t size;
    bool kept;
  };
  // Edges (0, -192), (192, -192): one halving gives w = 96 * 96 > 0, where the unreduced
  // 192 * 192 would wrap negative. Edges of 1920 halve three times to 240, and 240 * 240 wraps.
  constexpr Case kCases[] = {{10, true}, {150, true}, {1500, false}};
  // Size 10 projects to edges of 12, and 12 * 12 = 144 needs no reduction. Size 1500 ends at 240 *
  // 240 = 57600, which reads as -7936 in 16 bits, so a face that looks towards the viewer is
  // dropped as a negative one.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    TestMesh mesh = FrontFace(c.size);
    NewFrame();
    Add(mesh.object);
    EXPECT_EQ(FrameFaces, c.kept ? 1 : 0);
  }
}

TEST_F(AddObject, DepthKeyIsTheFarthestCornerWithinStrictLimits) {
  // The corner depths are -200, -250 and -200. The smallest is the farthest and becomes the face's
  // key, so one distant corner decides for the whole face.
  TestMesh mesh({{0, 0, 0}, {100, 0, -50}, {0, 100, 0}}, {{1, 2, 0}});
  Add(mesh.object);
  ASSERT_EQ(FrameFaces, 1);
  EXPECT_EQ(FaceDepth[0], -250);
  struct Case {
    std::int16_t low, high;
    bool kept;
  };
  // A key equal to a limit is dropped, at the low end as well as the high one: -250 fails against
  // a limit of -250 on either side and passes once that limit moves by one, to -249 above or -251
  // below.
  constexpr Case kCases[] = {
      {-32000, 32000, true}, {-32000, -250, false}, {-32000, -249, true},
      {-250, 32000, false},  {-251, 32000, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    DepthLimitLow = c.low;
    DepthLimitHigh = c.high;
    NewFrame();
    Add(mesh.object);
    EXPECT_EQ(FrameFaces, c.kept ? 1 : 0);
  }
}

TEST_F(AddObject, AnObjectWithEveryFaceDroppedLeavesTheFrameAsItWas) {
  TestMesh kept = FrontFace(50);
  // The fourth point belongs to no face. It makes the dropped object's point count differ from the
  // kept one's, and the total of 3 below shows that none of its four points stay in the frame.
  TestMesh dropped({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {5, 5, 5}}, {{2, 1, 0}});
  Add(kept.object);
  Add(dropped.object);
  EXPECT_EQ(FrameObjects, 1);
  EXPECT_EQ(FrameFaces, 1);
  EXPECT_EQ(FramePoints, 3);
}

TEST_F(AddObject, TwoObjectsInOneFrame) {
  TestMesh first({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {50, 50, 0}}, {{1, 3, 0}, {3, 2, 0}});
  TestMesh second = FrontFace(30);
  ADDOBJECT(first.object, 0, 0, 0, 4, 160, 100, -200, ObjectKind::ViewerMapped, gSource, gTarget);
  ADDOBJECT(second.object, 0, 0, 0, 9, 100, 50, -300, ObjectKind::Outline, gTarget, gSource);
  EXPECT_EQ(FrameObjects, 2);
  EXPECT_EQ(FrameFaces, 3);
  EXPECT_EQ(FramePoints, 7);
  // Entries are numbered from 1. FirstPoint is where the object's points begin, while FaceEnd is
  // one past its last face counted over the whole frame, so an object's faces run from the
  // previous entry's FaceEnd up to its own.
  const ObjectEntry& e1 = ObjectTable[1];
  const ObjectEntry& e2 = ObjectTable[2];
  EXPECT_EQ(e1.FirstPoint, 0);
  EXPECT_EQ(e1.FaceEnd, 2);
  EXPECT_EQ(e1.Source, gSource);
  EXPECT_EQ(e1.Target, gTarget);
  EXPECT_EQ(e1.Kind, ObjectKind::ViewerMapped);
  EXPECT_EQ(e1.Colour, 4);
  EXPECT_EQ(e2.FirstPoint, 4);
  EXPECT_EQ(e2.FaceEnd, 3);
  EXPECT_EQ(e2.Source, gTarget);
  EXPECT_EQ(e2.Target, gSource);
  EXPECT_EQ(e2.Kind, ObjectKind::Outline);
  EXPECT_EQ(e2.Colour, 9);
  // The second object's corners and face slot follow the first's.
  EXPECT_EQ(FaceOrder[2], 2);
  // Corners are stored as frame-wide point slots: the object's own 1, 2 and 0 are raised by its
  // FirstPoint of 4, giving 5, 6 and 4.
  EXPECT_EQ(FaceA[2], 5);
  EXPECT_EQ(FaceB[2], 6);
  EXPECT_EQ(FaceC[2], 4);
  EXPECT_EQ(PointScreenX[4], 100);  // its own centre and distance
  EXPECT_EQ(PointScreenY[4], 50);
  EXPECT_EQ(PointDepth[4], -300);
}

TEST_F(AddObject, NotInstalledStops) {
  TestMesh mesh = FrontFace(50);
  // The exit happens in the death test's child process, so the parent goes on to TearDown, which
  // calls RemoveEngine a second time on an engine already removed.
  RemoveEngine();
  EXPECT_EXIT(Add(mesh.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!!\n-Engine- was not installed!!! Exiting procedure "
              "ADDOBJECT\n$");
}

// Capacities 120 faces and 400 points as highest indices.
TEST_F(AddObject, FacesUpToTheCapacityAndOneMore) {
  // A capacity of 120 is the highest index, so 121 faces fill an empty frame exactly. With one
  // face already there the same mesh needs 122. The message also reports highest indices, which is
  // why the object of 121 faces is shown as 120.
  std::vector<MeshFace> faces(121, MeshFace{1, 2, 0});
  TestMesh full({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, faces);
  Add(full.object);
  EXPECT_EQ(FrameFaces, 121);
  NewFrame();
  TestMesh one = FrontFace(50);
  Add(one.object);
  EXPECT_EXIT(Add(full.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*FACES\\*- installed to ADDOBJECT!\n"
              "Current engine faces :  120\nObject faces         :  120\n$");
}

// FaceHigh 65535 plus one face already collected wraps to 0 in 16 bits; the check must not.
TEST_F(AddObject, TheCapacityCheckDoesNotWrap) {
  std::vector<MeshFace> faces(65536, MeshFace{1, 2, 0});
  TestMesh huge({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, faces);
  TestMesh one = FrontFace(50);
  Add(one.object);
  // Without this face in the frame the sum would be 65535, which exceeds 120 even in 16 bits, and
  // the wrap would not be tried.
  ASSERT_EQ(FrameFaces, 1);
  EXPECT_EXIT(Add(huge.object), testing::ExitedWithCode(1),
              "Not enough -Engine \\*FACES\\*- installed to ADDOBJECT!\n"
              "Current engine faces :  120\nObject faces         :  65535\n$");
}

// The largest object: 65536 faces, every one kept. The count of kept faces must not wrap to 0
// (which would drop the object silently), and a second object cannot follow it.
TEST_F(AddObject, AnObjectOfTheLargestSizeWithEveryFaceKept) {
  RemoveEngine();
  InstallEngine(65535, 400);
  NewFrame();
  std::vector<MeshFace> faces(65536, MeshFace{1, 2, 0});
  TestMesh huge({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, faces);
  Add(huge.object);
  EXPECT_EQ(FrameObjects, 1);
  // The total is one more than a 16-bit counter can hold, while the slot numbers, up to 65535,
  // still fit in 16 bits.
  EXPECT_EQ(FrameFaces, 65536u);
  EXPECT_EQ(ObjectTable[1].FaceEnd, 65536u);
  EXPECT_EQ(FaceOrder[65535], 65535);
  EXPECT_EQ(FaceA[65535], 1);
  TestMesh one = FrontFace(50);
  EXPECT_EXIT(Add(one.object), testing::ExitedWithCode(1),
              "Not enough -Engine \\*FACES\\*- installed to ADDOBJECT!\n"
              "Current engine faces :  65535\nObject faces         :  0\n$");
}

TEST_F(AddObject, PointsUpToTheCapacityAndOneMore) {
  // Points count against the capacity whether or not a face uses them: 398 of the 401 here are
  // just filler. They fill an empty frame exactly, and after the three points of another object
  // they no longer fit.
  std::vector<MeshPoint> points(401, MeshPoint{0, 0, 0});
  points[1] = {50, 0, 0};
  points[2] = {0, 50, 0};
  TestMesh full(points, {{1, 2, 0}});
  Add(full.object);
  EXPECT_EQ(FramePoints, 401);
  NewFrame();
  TestMesh one = FrontFace(50);
  Add(one.object);
  EXPECT_EXIT(Add(full.object), testing::ExitedWithCode(1),
              "^Mega fatal error!!!!!\nNot enough -Engine \\*POINTS\\*- installed to ADD OBJECT!\n"
              "Current engine points :  400\nObject points         :  400\n$");
}

TEST_F(AddObject, AHundredObjectsFitAndTheHundredAndFirstStops) {
  // Size 2 still projects to edges of 2 (2 * 1.28 = 2.56, cut), so w = 4 keeps the face. A hundred
  // copies take 100 faces and 300 points, below the 121 and 401 available, which leaves the object
  // table as the limit that is reached.
  TestMesh mesh = FrontFace(2);
  TestMesh culled({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, {{2, 1, 0}});
  // The whole sequence runs in the child process, so the frame has to be filled there. Exit code 3
  // marks a frame that was not filled as planned and cannot be mistaken for the engine's own stop
  // with code 1.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 100; ++i) Add(mesh.object);
        if (FrameObjects != 100 || ObjectTable[100].FaceEnd != 100) std::exit(3);
        Add(culled.object);  // adds nothing, so needs no entry
        Add(mesh.object);
      },
      testing::ExitedWithCode(1),
      "^Mega fatal error!!!!!\nNot enough -Engine \\*OBJECTS\\*- installed to ADDOBJECT!\n"
      "Current engine objects :  100\nFrame objects          :  100\n$");
}

TEST_F(AddObject, ACornerBeyondTheObjectsPointsStops) {
  // Face 0 is valid, so the stop must come from face 1, whose second corner names point 3 where
  // the highest index is 2.
  TestMesh mesh({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}}, {{1, 2, 0}, {1, 3, 0}});
  EXPECT_EXIT(Add(mesh.object), testing::ExitedWithCode(1),
              "Face corner beyond the object's points in ADDOBJECT!\nFace          :  1\n"
              "Corner point  :  3\nObject points :  2\n$");
}

// A mesh of one face whose three points carry the normals given (biased bytes).
TestMesh WithNormals(std::vector<std::array<std::uint8_t, 3>> normals) {
  // Normal components are bytes with 128 standing for zero, so 201 is +73 and 255 is +127. Points
  // without an entry in the list keep the normals MeshPoint gives them.
  std::vector<MeshPoint> points = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}};
  for (std::size_t i = 0; i < points.size() && i < normals.size(); ++i) {
    points[i].nx = normals[i][0], points[i].ny = normals[i][1], points[i].nz = normals[i][2];
  }
  return TestMesh(points, {{1, 2, 0}});
}

TEST_F(AddObject, MappingTurnsTheNormalsByTheMappingAngles) {
  TestMesh mesh = WithNormals({{128, 128, 128}, {201, 128, 128}, {255, 255, 128}});
  struct Case {
    const char* name;
    std::uint16_t az;
    ObjectKind kind;
    Vector16 offset;
    bool useOffset;
    std::uint8_t u[3], v[3];
  };
  constexpr ObjectKind kViewer = ObjectKind::ViewerMapped, kOnObject = ObjectKind::ObjectMapped;
  // A full turn is 65536 units, so 16384 is a quarter. After the turn, u is x + 128 and v is y +
  // 128, limited to a byte. At 45 degrees (73, 0, 0) becomes about (51.6, 51.6), hence 180 in
  // both; at a quarter turn (127, 127, 0) becomes (-127, 127, 0), hence 1 and 255.
  const Case kCases[] = {
      {"no turn: the normal's x and y",
       0,
       kViewer,
       {0, 0, 0},
       true,
       {128, 201, 255},
       {128, 128, 255}},
      // (73, 0, 0) turned a quarter about z is (0, 73, 0); (127, 127, 0) turned 45 degrees
      // is (0, 180, 0), limited to 255.
      {"quarter turn", 16384, kViewer, {0, 0, 0}, true, {128, 128, 1}, {128, 201, 255}},
      {"45 degrees", 8192, kViewer, {0, 0, 0}, true, {128, 180, 128}, {128, 180, 255}},
      {"object-mapped ignores the object's turn",
       16384,
       kOnObject,
       {0, 0, 0},
       true,
       {128, 201, 255},
       {128, 128, 255}},
      {"object-mapped turns by the offset alone",
       8192,
       kOnObject,
       {0, 0, 8192},
       true,
       {128, 180, 128},
       {128, 180, 255}},
      {"the offset adds to the object's turn",
       8192,
       kViewer,
       {0, 0, 8192},
       true,
       {128, 128, 1},
       {128, 201, 255}},
      {"the offset switched off",
       0,
       kViewer,
       {0, 0, 8192},
       false,
       {128, 201, 255},
       {128, 128, 255}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AngleOffset = c.offset;
    UseAngleOffset = c.useOffset;
    DrawNegativeFaces = true;  // keep the face whatever the turn
    NewFrame();
    Add(mesh.object, 0, 0, c.az, -200, c.kind);
    ASSERT_EQ(FrameObjects, 1);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(PointU[i], c.u[i]);
      EXPECT_EQ(PointV[i], c.v[i]);
    }
  }
}

TEST_F(AddObject, KindFourWithoutOffsetMapsTheSameWhateverTheAngles) {
  TestMesh mesh = WithNormals({{40, 200, 90}, {201, 128, 60}, {10, 250, 180}});
  DrawNegativeFaces = true;
  Add(mesh.object, 0, 0, 0, -200, ObjectKind::ObjectMapped);
  // Copies are needed because the next frame writes its points into the same slots from 0.
  const std::vector<int> u0(PointU.data(), PointU.data() + 3), v0(PointV.data(), PointV.data() + 3);
  for (std::uint16_t angle : {1000, 16384, 33333, 60000}) {
    SCOPED_TRACE(angle);
    NewFrame();
    Add(mesh.object, angle, static_cast<std::uint16_t>(angle * 3),
        static_cast<std::uint16_t>(angle + 7), -200, ObjectKind::ObjectMapped);
    EXPECT_EQ(std::vector<int>(PointU.data(), PointU.data() + 3), u0);
    EXPECT_EQ(std::vector<int>(PointV.data(), PointV.data() + 3), v0);
    NewFrame();
    Add(mesh.object, angle, 0, 0, -200,
        ObjectKind::ViewerMapped);  // turns the picture with the object
    // A turn about x leaves a normal's x, and so u, unchanged, and moves y. The difference is
    // therefore looked for in v.
    EXPECT_NE(std::vector<int>(PointV.data(), PointV.data() + 3), v0);
  }
}

}  // namespace
