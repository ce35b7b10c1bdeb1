// meshview's routines in process: what each key does to the view, the tumble stopped and
// restarted, the distance's limits, the turns' directions on the screen, the command line it
// picks out, and the textures it takes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "display/picture.h"
#include "engine/addobject.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "programs/meshview/viewer.h"
#include "tests/support/asset_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace testing_support;
using meshview::Controls;
using pc::Key;
namespace scan = pc::scan;

// Every row starts from a fresh copy of the same controls and presses one key at tick 0, so rows
// don't build on each other and their order doesn't matter.
TEST(MeshviewKeys, EachKeyChangesWhatItSays) {
  const Controls start = meshview::StartingControls(59);
  ASSERT_EQ(start.distance, -200);  // the torus's own distance for the torus's own radius
  // The numbers are the values expected after the key, not the changes it makes, so the first
  // assertion pins the start they are counted from.
  struct Case {
    const char* what;
    Key key;
    std::int32_t turnX, turnY;
    std::int16_t distance;
    bool outline, culling, nextTexture, done;
  };
  // One step of distance is 13 either way: -200 + 13 = -187 nearer, -200 - 13 = -213 farther. The
  // Alt-t row has a scan code but no character, and must not ask for the next texture as a plain t
  // does.
  const Case kCases[] = {
      {"Right", {scan::kRight, 0}, 0, -1024, -200, false, false, false, false},
      {"Left", {scan::kLeft, 0}, 0, 1024, -200, false, false, false, false},
      {"Up", {scan::kUp, 0}, -1024, 0, -200, false, false, false, false},
      {"Down", {scan::kDown, 0}, 1024, 0, -200, false, false, false, false},
      {"+", pc::KeyForCharacter('+'), 0, 0, -187, false, false, false, false},
      {"=", pc::KeyForCharacter('='), 0, 0, -187, false, false, false, false},
      {"keypad +", {scan::kKeypadPlus, '+'}, 0, 0, -187, false, false, false, false},
      {"PgUp", {scan::kPageUp, 0}, 0, 0, -187, false, false, false, false},
      {"-", pc::KeyForCharacter('-'), 0, 0, -213, false, false, false, false},
      {"PgDn", {scan::kPageDown, 0}, 0, 0, -213, false, false, false, false},
      {"o", pc::KeyForCharacter('o'), 0, 0, -200, true, false, false, false},
      {"c", pc::KeyForCharacter('c'), 0, 0, -200, false, true, false, false},
      {"t", pc::KeyForCharacter('t'), 0, 0, -200, false, false, true, false},
      {"q", pc::KeyForCharacter('q'), 0, 0, -200, false, false, false, true},
      {"Q", pc::KeyForCharacter('Q'), 0, 0, -200, false, false, false, true},
      {"Escape", pc::kEscapeKey, 0, 0, -200, false, false, false, true},
      {"Ctrl-C in the window", pc::KeyForCharacter('\x03'), 0, 0, -200, false, false, false, true},
      {"x does nothing", pc::KeyForCharacter('x'), 0, 0, -200, false, false, false, false},
      {"Alt-t does nothing", {0x14, 0}, 0, 0, -200, false, false, false, false},
      {"a key without a code", {}, 0, 0, -200, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Controls controls = start;
    meshview::ApplyKey(controls, c.key, 0);
    EXPECT_EQ(controls.turnX, c.turnX);
    EXPECT_EQ(controls.turnY, c.turnY);
    EXPECT_EQ(controls.distance, c.distance);
    EXPECT_EQ(controls.outline, c.outline);
    EXPECT_EQ(controls.culling, c.culling);
    EXPECT_EQ(controls.nextTexture, c.nextTexture);
    EXPECT_EQ(controls.done, c.done);
    // Space is left out of the table because it is the key that changes this flag; no other key
    // here, not even q, may stop the tumble.
    EXPECT_TRUE(controls.tumbling);
  }
}

TEST(MeshviewKeys, SpaceStopsTheTumbleWhereItIsAndRestartsItFromThere) {
  Controls c = meshview::StartingControls(59);
  const torus::View at10 = meshview::ViewOf(c, 10);
  meshview::ApplyKey(c, pc::KeyForCharacter(' '), 10);
  // The tick passed here is 490 past the stop, yet the angles must still be those of tick 10.
  const torus::View stopped = meshview::ViewOf(c, 500);
  EXPECT_EQ(stopped.ax, at10.ax);
  EXPECT_EQ(stopped.ay, at10.ay);
  EXPECT_EQ(stopped.az, at10.az);
  meshview::ApplyKey(c, pc::KeyForCharacter(' '), 600);
  // 600 ticks on, the tumble has run 10 + 20 of them.
  const torus::View later = meshview::ViewOf(c, 620);
  // The 590 ticks spent stopped must not count: 10 before the stop plus 620 - 600 after it make
  // 30. The cast keeps the low 16 bits, since the view's angles wrap there.
  EXPECT_EQ(later.ax, static_cast<std::uint16_t>(30 * torus::kTurnX));
  EXPECT_EQ(later.ay, static_cast<std::uint16_t>(30 * torus::kTurnY));
  EXPECT_EQ(later.az, static_cast<std::uint16_t>(30 * torus::kTurnZ));
}

TEST(MeshviewKeys, TheDistanceStaysWithinItsLimits) {
  // 1 and 4000 are the ends of the range --radius accepts, and 59 is the radius used when none is
  // given.
  for (const double radius : {1.0, 59.0, 4000.0}) {
    SCOPED_TRACE(radius);
    Controls c = meshview::StartingControls(radius);
    EXPECT_LE(c.distance, c.nearest);
    EXPECT_GE(c.distance, c.farthest);
    // Distances are negative, so nearest is the greater number. The presses run on past the limit,
    // and the distance must end exactly on it, not a step short or beyond.
    for (int i = 0; i < 200; ++i) meshview::ApplyKey(c, {scan::kPageUp, 0}, 0);
    EXPECT_EQ(c.distance, c.nearest);
    EXPECT_LT(c.nearest + radius, 0);  // the nearest side stays in front of the viewer
    // Twice as many presses as before, because this run starts at the nearest limit and has the
    // whole range to cross.
    for (int i = 0; i < 400; ++i) meshview::ApplyKey(c, {scan::kPageDown, 0}, 0);
    EXPECT_EQ(c.distance, c.farthest);
    // For radius 4000 this means farthest may not go below -32768 + 4000 = -28768.
    EXPECT_GE(c.farthest - radius, -32768);  // every depth of the mesh fits 16 bits
  }
}

// Where the point nearest the viewer, (0, 0, 50), lands on the screen for the view.
std::pair<int, int> NearPointOnScreen(const Controls& controls) {
  // The engine is set up and removed within each call, so the test can call this repeatedly with
  // different controls.
  engine::StartUp();
  pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
  engine::InstallEngine(10, 10);
  // A turn may leave the triangle facing away from the viewer; with this set, its facing does not
  // decide whether it is drawn.
  engine::DrawNegativeFaces = true;
  // The point being followed must come first, because its screen position is read back at index 0.
  // The other two only complete a face.
  TestMesh mesh({{0, 0, 50}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
  const torus::View v = meshview::ViewOf(controls, 0);
  engine::NewFrame();
  // Static keeps this large buffer off the stack. One picture serves for both picture arguments
  // below, as only point positions are read afterwards, not pixels.
  static std::array<std::uint8_t, display::kPictureBacking> bytes;
  const display::Picture picture(bytes);
  engine::ADDOBJECT(mesh.object, v.ax, v.ay, v.az, 0, 160, 100, v.distance, v.kind, picture,
                    picture);
  // The pair holds copies, taken while the engine is still installed.
  const std::pair<int, int> at{engine::PointScreenX[0], engine::PointScreenY[0]};
  engine::RemoveEngine();
  return at;
}

TEST(MeshviewKeys, TheNearSideGoesWhereTheKeyOrTheDragSays) {
  Controls still = meshview::StartingControls(59);
  still.tumbling = false;  // the tumble's clock stands at 0
  const auto [x0, y0] = NearPointOnScreen(still);
  // With no turn the point lies on the line of sight and lands on the centre passed to ADDOBJECT.
  // The signs below are measured from here.
  ASSERT_EQ(x0, 160);
  ASSERT_EQ(y0, 100);
  struct Case {
    const char* what;
    Key key;
    pc::mouse::Motion motion;
    int dx, dy;  // the sign the near point moves by on the screen
  };
  // Screen y grows downwards, so up is -1. A 0 means that axis may not move at all. Drag rows
  // carry an empty key, which ApplyKey ignores, and key rows an empty motion.
  const Case kCases[] = {
      {"Right", {scan::kRight, 0}, {}, 1, 0}, {"Left", {scan::kLeft, 0}, {}, -1, 0},
      {"Up", {scan::kUp, 0}, {}, 0, -1},      {"Down", {scan::kDown, 0}, {}, 0, 1},
      {"drag right", {}, {8, 0, 0}, 1, 0},    {"drag up", {}, {0, -8, 0}, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Controls turned = still;
    meshview::ApplyKey(turned, c.key, 0);
    meshview::ApplyMotion(turned, c.motion);
    const auto [x, y] = NearPointOnScreen(turned);
    // The difference of the two comparisons is the sign of the move: x = 170 against x0 = 160
    // gives 1 - 0 = 1, and an equal x gives 0.
    EXPECT_EQ((x > x0) - (x < x0), c.dx) << x;
    EXPECT_EQ((y > y0) - (y < y0), c.dy) << y;
  }
  Controls wheel = still;
  meshview::ApplyMotion(wheel, {0, 0, 2});  // turned away from the user: nearer
  EXPECT_GT(wheel.distance, still.distance);
  // Four notches back after two forward, so the distance must pass the starting one and not merely
  // return to it.
  meshview::ApplyMotion(wheel, {0, 0, -4});
  EXPECT_LT(wheel.distance, still.distance);
}

TEST(MeshviewArguments, ItsOwnArgumentsAreTakenAndTheRestLeftForTheCommonOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string mesh, texture;
    double radius;
    std::vector<std::string> common;  // after the program's name
    bool helpOrVersion;
    std::string error;  // empty: none
  };
  // The 3 after --frames must stay with its option and not be taken for the mesh, while --faces
  // and its 10 are consumed and so missing from common. A missing mesh is an error, except when
  // help or version is asked for.
  const Case kCases[] = {
      {{"a.obj"}, "a.obj", "", 59, {}, false, ""},
      {{"--frames", "3", "a.obj", "--video=none"},
       "a.obj",
       "",
       59,
       {"--frames", "3", "--video=none"},
       false,
       ""},
      {{"--texture", "x.pcx", "--radius=100", "a.obj"}, "a.obj", "x.pcx", 100, {}, false, ""},
      {{"a.obj", "--texture=x.pcx", "--faces", "10"}, "a.obj", "x.pcx", 59, {}, false, ""},
      {{"--help"}, "", "", 59, {"--help"}, true, ""},
      {{"-V"}, "", "", 59, {"-V"}, true, ""},
      {{}, "", "", 59, {}, false, "no mesh file given"},
      {{"a.obj", "b.obj"}, "", "", 59, {}, false, "one mesh at a time: 'b.obj' besides 'a.obj'"},
      {{"a.obj", "--texture"},
       "",
       "",
       59,
       {},
       false,
       "option '--texture' needs a value (FILE.pcx)"},
      {{"a.obj", "--radius=0"},
       "",
       "",
       59,
       {},
       false,
       "invalid value '0' for --radius (a number from 1 to 4000)"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "meshview");
    std::string trace;
    for (const auto& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    // These pointers lead into the strings of args, which is a copy because argv needs writable
    // characters; args must not change once they are taken.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    meshview::Arguments parsed;
    const auto error = meshview::SplitArguments(static_cast<int>(argv.size()), argv.data(), parsed);
    EXPECT_EQ(error.value_or(""), c.error);
    // After an error the parsed fields are not compared, so the other columns of the error rows
    // are only fillers.
    if (error) continue;
    EXPECT_EQ(parsed.mesh, c.mesh);
    EXPECT_EQ(parsed.texture, c.texture);
    EXPECT_EQ(parsed.settings.radius, c.radius);
    std::vector<std::string> common = c.common;
    // The program's name stays first in common, so that list can be read as an argument list of
    // its own.
    common.insert(common.begin(), "meshview");
    EXPECT_EQ(parsed.common, common);
    EXPECT_EQ(parsed.helpOrVersion, c.helpOrVersion);
  }
}

TEST(MeshviewTextures, OnlyA256By256PictureOf256ColoursIsATexture) {
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"leaves.pcx", "lens1_.pcx", "grit.pcx"});
      !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  // At 1000 bytes the file is longer than the 128-byte header of a PCX file, so it is the content
  // that is wrong, not the length.
  WriteBytes(dir.File("text.pcx"), std::vector<std::uint8_t>(1000, 'x'));
  struct Case {
    const char* name;
    const char* reason;  // empty: usable
  };
  constexpr Case kCases[] = {
      {"leaves.pcx", ""},
      {"lens1_.pcx", "lens1_.pcx: 64x48, not the 256x256 a texture is"},
      {"grit.pcx", "grit.pcx: 320x200, not the 256x256 a texture is"},
      {"text.pcx", "text.pcx: not a PCX picture"},
      {"missing.pcx", "missing.pcx: not found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto reason = meshview::CheckTexture(dir.File(c.name));
    if (*c.reason == '\0') {
      EXPECT_EQ(reason, std::nullopt);
    } else {
      ASSERT_TRUE(reason.has_value());
      // The reason begins with the path as it was passed in, so putting the folder before the
      // whole expected text gives the full message.
      EXPECT_EQ(*reason, dir.File(c.reason));
    }
  }
}

}  // namespace
