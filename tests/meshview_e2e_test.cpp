// meshview run as a user runs it, in a folder holding the asset pack: each outside fixture drawn
// headless, centred, in view and textured, the screenshot equal to the frame redrawn here through
// the same scene, and the same picture from the .cof mesh2cof makes of it; keys typed in a
// terminal (tmux) and in a window (xdotool on a virtual X server) turn and move the mesh as they
// say; bad files and bad textures end it with one line before anything is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display/pcx.h"
#include "display/video.h"
#include "engine/state.h"
#include "pc/timer.h"
#include "programs/meshview/viewer.h"
#include "tests/support/asset_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/mesh_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/virtual_display.h"
#include "tests/window_file_drop.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kPack = {"leaves.pcx", "stein.pcx", "x_stein.pcx", "32phong.pcx",
                                        "lens1_.pcx"};

struct Frame {
  std::vector<std::uint8_t> screen;
  display::Palette colours;
};

// The frame meshview draws of `mesh` for `controls` at tick `tick`, drawn in this process with
// the program's own start-up, from the files in `dir`.
Frame Redrawn(const TempDir& dir, const std::string& mesh, const meshview::Controls& controls,
              std::uint32_t tick) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  pc::timer::UseVirtualClock(1);
  engine::StartUp();
  meshimport::Imported imported;
  EXPECT_EQ(meshimport::Import(mesh, {}, imported), std::nullopt);
  torus::Scene scene;
  meshview::PrepareMesh(scene, imported.mesh);
  meshview::ShowTexture(scene, meshview::TextureCycle("").front());
  torus::StartClock();
  pc::timer::SetTickCount(tick);
  engine::DrawNegativeFaces = !controls.culling;
  torus::DrawView(scene, meshview::ViewOf(controls, tick));
  Frame frame{{display::ScreenBase.data(), display::ScreenBase.data() + display::kPictureBytes},
              {}};
  display::ReadDacPalette(frame.colours);
  torus::Finish(scene);
  pc::timer::UseVirtualClock(0);
  std::filesystem::current_path(home);
  return frame;
}

struct Extent {
  int left = 320, top = 200, right = -1, bottom = -1;
  int colours = 0;
};

Extent NotBackground(const IndexedImage& image) {
  const std::uint8_t background = image.At(0, 0);
  Extent e;
  std::set<std::uint8_t> colours;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (image.At(x, y) == background) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      colours.insert(image.At(x, y));
    }
  }
  e.colours = static_cast<int>(colours.size());
  return e;
}

class MeshviewEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = CopyAssets(dir_, kPack); !missing.empty()) {
      GTEST_SKIP() << MissingAssetsReason(missing);
    }
  }
  RunResult Run(std::vector<std::string> args) {
    return RunProgram("meshview", args, dir_.Path().string());
  }
  TempDir dir_;
};

TEST_F(MeshviewEndToEnd, EachFixtureIsDrawnCentredInViewAndTexturedAsTheSceneDrawsIt) {
  std::vector<std::filesystem::path> files = {
      kMeshFixtures / "suzy.obj", kMeshFixtures / "ferris.obj", kMeshFixtures / "part.stl"};
  if (HaveListingFixtures()) files.push_back(kListingFixtures / "car01.asc");
  constexpr std::uint32_t kTicks = 40;  // the third frame, the last, sees tick 80
  const std::vector<std::string> clock = {"--video=none", "--frames=3",
                                          "--ticks-per-frame=" + std::to_string(kTicks)};
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    const std::string mesh = file.string();
    std::vector<std::string> args = clock;
    args.insert(args.end(), {mesh, "--screenshot=shot.png"});
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const IndexedImage shot = ReadIndexedPng(dir_.File("shot.png"));
    const Frame frame = Redrawn(dir_, mesh, meshview::StartingControls(59), 2 * kTicks);
    ExpectScreenshotShows(shot, frame.screen.data(), frame.colours);

    const Extent e = NotBackground(shot);
    EXPECT_GT(e.left, 0);  // in view: nothing cut off at an edge
    EXPECT_LT(e.right, 319);
    EXPECT_GT(e.top, 0);
    EXPECT_LT(e.bottom, 199);
    EXPECT_GT(e.right - e.left, 60);                 // and not lost in the distance
    EXPECT_NEAR((e.left + e.right) / 2.0, 160, 30);  // centred
    EXPECT_NEAR((e.top + e.bottom) / 2.0, 100, 30);
    EXPECT_GT(e.colours, 40);  // lit and textured, not one flat colour

    // The .cof that mesh2cof makes of it is shown the same.
    ASSERT_EQ(RunProgram("mesh2cof", {mesh, "mesh.cof"}, dir_.Path().string()).exitCode, 0);
    args = clock;
    args.insert(args.end(), {"mesh.cof", "--screenshot=cof.png"});
    ASSERT_EQ(Run(args).exitCode, 0);
    EXPECT_EQ(ReadIndexedPng(dir_.File("cof.png")).pixels, shot.pixels);
  }
  if (!HaveListingFixtures()) GTEST_SKIP() << "the meshes passed; " << ListingsMissingReason();
}

TEST_F(MeshviewEndToEnd, AMeshAboveTheLimitsIsSimplifiedBelowThemAndStillDrawn) {
  std::ofstream(dir_.File("big.ply"), std::ios::binary) << BinaryPly(TorusMesh(260, 130));
  struct Case {
    std::vector<std::string> extra;
    int atMost;
    const char* limit;  // as the note names it
  };
  const Case kCases[] = {{{}, 65535, "the engine's 65535 faces"},
                         {{"--faces=300"}, 300, "the 300 faces --faces asks for"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.atMost);
    std::vector<std::string> args = {"big.ply", "--radius=1000", "--video=none", "--frames=1",
                                     "--screenshot=shot.png"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string note = "meshview: big.ply: simplified from 67600 to ";
    ASSERT_EQ(r.err.substr(0, note.size()), note) << r.err;
    const int faces = std::stoi(r.err.substr(note.size()));
    EXPECT_LE(faces, c.atMost);
    EXPECT_GT(faces, c.atMost / 2);
    EXPECT_EQ(r.err, note + std::to_string(faces) + " faces, to keep within " + c.limit + "\n");
    const Extent e = NotBackground(ReadIndexedPng(dir_.File("shot.png")));
    EXPECT_GT(e.right - e.left, 100);  // the ring is there, whole
    EXPECT_GT(e.colours, 20);
  }
}

TEST_F(MeshviewEndToEnd, BadFilesEndItWithOneLineBeforeAnythingIsShown) {
  std::ofstream(dir_.File("lines.obj")) << "v 0 0 0\nv 1 0 0\nl 1 2\n";
  std::ofstream(dir_.File("huge.ply"), std::ios::binary)
      << PlyClaimingFaces(std::uint64_t{1} << 40);
  std::ofstream(dir_.File("ring.obj")) << Obj(TorusMesh(8, 6));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the first line of standard error
  };
  const Case kCases[] = {
      {{"missing.obj"}, 1, "meshview: cannot read missing.obj: No such file or directory"},
      {{"lines.obj"}, 1, "meshview: lines.obj: holds no triangles"},
      {{"huge.ply"}, 1, "meshview: huge.ply: its header announces 1099511627776 elements"},
      {{"ring.obj", "--texture=lens1_.pcx"},
       1,
       "meshview: lens1_.pcx: 64x48, not the 256x256 a texture is"},
      {{"ring.obj", "--texture=none.pcx"}, 1, "meshview: none.pcx: not found"},
      {{}, 2, "meshview: no mesh file given"},
      {{"ring.obj", "--faces=0"}, 2, "meshview: invalid value '0' for --faces"},
      {{"ring.obj", "--frames=x"}, 2, "meshview: invalid value 'x' for --frames"},
  };
  for (const Case& c : kCases) {
    std::string trace = "meshview";
    for (const auto& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--video=none", "--frames=1", "--screenshot=shot.png"});
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("shot.png")));
  }
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: meshview [options] FILE\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--texture=FILE.pcx"), std::string::npos);
}

// The keys both key tests type, as controls: the tumble stands at angle 0 throughout, since
// every frame's tick is a multiple of 2048, at which all three tumble angles have turned whole.
constexpr const char* kStillClock = "--ticks-per-frame=2048";

// The mouse's motion, then the keys, as the program takes them.
meshview::Controls AfterInput(pc::mouse::Motion motion, const std::vector<pc::Key>& keys) {
  meshview::Controls c = meshview::StartingControls(59);
  meshview::ApplyMotion(c, motion);
  for (const pc::Key key : keys) meshview::ApplyKey(c, key, 0);
  return c;
}

const std::vector<pc::Key> kTyped = {{pc::scan::kRight, 0},
                                     {pc::scan::kRight, 0},
                                     {pc::scan::kUp, 0},
                                     {pc::scan::kPageUp, 0},
                                     pc::KeyForCharacter('c')};

void ExpectTurnedAsTyped(const TempDir& dir, const std::string& mesh,
                         const meshview::Controls& typed) {
  const IndexedImage shot = ReadIndexedPng(dir.File("keys.png"));
  const Frame expected = Redrawn(dir, mesh, typed, 0);
  ExpectScreenshotShows(shot, expected.screen.data(), expected.colours);
  // And it is not the picture without the keys.
  const Frame untouched = Redrawn(dir, mesh, meshview::StartingControls(59), 0);
  EXPECT_NE(shot.pixels, untouched.screen);
}

TEST_F(MeshviewEndToEnd, KeysTypedInATerminalTurnAndMoveTheMesh) {
  if (::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  std::ofstream(dir_.File("ring.obj")) << Obj(TorusMesh(16, 8));
  const std::string socket = dir_.File("tmux.socket");
  const auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-S", socket});
    return RunProgram("/usr/bin/tmux", args, dir_.Path().string());
  };
  const std::string command = "cd '" + dir_.Path().string() + "' && '" + BinPath("meshview") +
                              "' ring.obj --video=terminal " + kStillClock +
                              " --screenshot=keys.png; echo $? > exit.txt";
  ASSERT_EQ(tmux({"new-session", "-d", "-x", "120", "-y", "40", command}).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // tmux sends each key as the terminal's own bytes: CSI sequences for the arrows and PgUp.
  for (const char* key : {"Right", "Right", "Up", "PPage", "c", "q"}) {
    tmux({"send-keys", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(dir_.File("exit.txt")) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  tmux({"kill-server"});
  std::ifstream exitCode(dir_.File("exit.txt"));
  int code = -1;
  exitCode >> code;
  ASSERT_EQ(code, 0);
  ExpectTurnedAsTyped(dir_, dir_.File("ring.obj"), AfterInput({}, kTyped));
}

class MeshviewWindow : public MeshviewEndToEnd {
 protected:
  static void SetUpTestSuite() { skipReason_ = StartVirtualDisplay(VGA_HAVE_SDL2); }
  static void TearDownTestSuite() { StopVirtualDisplay(); }
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    MeshviewEndToEnd::SetUp();
  }
  static inline std::string skipReason_;
};

// q typed into the window until the program has gone: on a very busy machine a key typed may be
// lost, and a second q changes nothing in the picture.
void QuitWithQ(const std::string& window, pid_t pid) {
  for (int attempt = 0; attempt < 4 && StillRunning(pid); ++attempt) {
    Xdotool({"key", "--window", window, "q"});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (StillRunning(pid) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST_F(MeshviewWindow, KeysTheDragAndTheWheelInAWindowTurnAndMoveTheMesh) {
  std::ofstream(dir_.File("ring.obj")) << Obj(TorusMesh(16, 8));
  // One window pixel a screen pixel across (--scale=1; 4:3 stretches only the height).
  const int pid = SpawnProgram(
      "meshview", {"ring.obj", "--video=window", "--scale=1", kStillClock, "--screenshot=keys.png"},
      dir_.Path().string(), "out.txt", "err.txt");
  const std::string window = WaitForWindow(pid);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  // The mouse first: a key read at a frame's end is drawn by the next frame, while motion that
  // came with the last key read (q) would never be drawn.
  Xdotool({"mousemove", "--window", window, "100", "100"});
  Xdotool({"mousedown", "1"});
  Xdotool({"mousemove_relative", "40", "0"});
  Xdotool({"mouseup", "1"});
  Xdotool({"click", "4"});  // the wheel turned away from the user: nearer
  for (const char* key : {"Right", "Right", "Up", "Prior", "c"}) {
    Xdotool({"key", "--window", window, key});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  QuitWithQ(window, pid);
  ASSERT_EQ(WaitForExit(pid, 1), 0);
  ExpectTurnedAsTyped(dir_, dir_.File("ring.obj"), AfterInput({40, 0, 1}, kTyped));
}

std::string WindowTitle(const std::string& window) {
  const RunResult r = RunProgram("/usr/bin/xdotool", {"getwindowname", window}, "");
  return r.out.substr(0, r.out.find('\n'));
}

bool TitleBecomes(const std::string& window, const std::string& title) {
  for (int i = 0; i < 200; ++i) {
    if (WindowTitle(window) == title) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(MeshviewWindow, AMeshDroppedOnTheWindowIsShownInPlaceAndABadOneIsSaid) {
  if (!VGA_HAVE_FILE_DROP) GTEST_SKIP() << "the test was built without X11's headers";
  std::ofstream(dir_.File("ring.obj")) << Obj(TorusMesh(16, 8));
  std::ofstream(dir_.File("broken.obj")) << "v 1 2\nf 1 2 3 4\nthis is no mesh\n";
  const std::string ferris = (kMeshFixtures / "ferris.obj").string();
  const int pid = SpawnProgram(
      "meshview", {"ring.obj", "--video=window", "--scale=1", kStillClock, "--screenshot=keys.png"},
      dir_.Path().string(), "out.txt", "err.txt");
  const std::string window = WaitForWindow(pid);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::string why;
  // The same errors as on the command line, in the title and on standard error.
  std::vector<std::string> refusals;
  for (const char* bad : {"missing.obj", "broken.obj"}) {
    SCOPED_TRACE(bad);
    const std::string path = (dir_.Path() / bad).string();
    const RunResult asArgument = Run({path});
    ASSERT_EQ(asArgument.exitCode, 1);
    const std::string said = asArgument.err.substr(0, asArgument.err.find('\n'));
    ASSERT_TRUE(DropFile(std::stoul(window), path, why)) << why;
    EXPECT_TRUE(TitleBecomes(window, said)) << WindowTitle(window) << " / " << said;
    refusals.push_back(said);
  }
  ASSERT_TRUE(StillRunning(pid));
  // The bad files left the ring: a good one replaces it.
  ASSERT_TRUE(DropFile(std::stoul(window), ferris, why)) << why;
  EXPECT_TRUE(TitleBecomes(window, "meshview: showing ferris.obj")) << WindowTitle(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QuitWithQ(window, pid);
  ASSERT_EQ(WaitForExit(pid, 1), 0);
  std::ifstream in(dir_.File("err.txt"));
  const std::string err{std::istreambuf_iterator<char>(in), {}};
  for (const std::string& said : refusals) {
    EXPECT_NE(("\n" + err).find("\n" + said + "\n"), std::string::npos) << err;
  }
  // The mesh dropped, seen as the ring was (no key turned it), drawn as this test draws it.
  const IndexedImage shot = ReadIndexedPng(dir_.File("keys.png"));
  const Frame expected = Redrawn(dir_, ferris, meshview::StartingControls(59), 0);
  ExpectScreenshotShows(shot, expected.screen.data(), expected.colours);
}

}  // namespace
