// leaftorus and stonetorus run as a user runs them: headless, in a folder holding the asset pack.
// Their screenshots are checked for what a torus on the screen must show, and once against the
// frame redrawn here through the torus scene; then "stein.bla", the files that stop a run, and
// both clock modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "engine/state.h"
#include "pc/timer.h"
#include "programs/torus/torus.h"
#include "tests/support/asset_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"

namespace {

using namespace testing_support;

struct Program {
  const char* name;
  const char* texture;
  std::int16_t distance;
  bool bothWindings;
  std::vector<std::string> reads;
};

const Program kLeaf{
    "leaftorus", "leaves.pcx", -200, true, {"torus.cof", "leaves.pcx", "fargetab.bla"}};
const Program kStone{"stonetorus", "stein.pcx", -250, false, {"torus.cof", "stein.pcx"}};

// Runs `program` so that its last frame sees tick `tick`, writing `shot`.
RunResult RunAtTick(const Program& program, const TempDir& dir, std::uint32_t tick,
                    const std::string& shot = "shot.png") {
  // Frame k sees (k - 1) * T: tick 0 is the first frame, any other tick the second.
  const std::string frames = tick == 0 ? "1" : "2";
  const std::string ticks = std::to_string(tick == 0 ? 1 : tick);
  return RunProgram(
      program.name,
      {"--video=none", "--frames=" + frames, "--ticks-per-frame=" + ticks, "--screenshot=" + shot},
      dir.Path().string());
}

// The shade table a program builds from its picture's palette (left in PcxPalette).
std::vector<std::uint8_t> ShadeTableOf(const TempDir& dir, const Program& program) {
  std::vector<std::uint8_t> texture(65536), table(shadetable::kShadeTableBytes);
  display::LoadPcx(dir.File(program.texture), texture.data(), texture.size(), 0);
  shadetable::BuildShadeTable(display::PcxPalette, table.data());
  return table;
}

// Where the screen is not the background: the pixels outside the torus.
struct Extent {
  int left = 320, top = 200, right = -1, bottom = -1;  // inclusive
  int pixels = 0;
  int colours = 0;  // distinct indices among those pixels
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Extent ExtentOf(const IndexedImage& image, std::uint8_t background) {
  Extent e;
  std::set<std::uint8_t> colours;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t p = image.At(x, y);
      if (p == background) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      ++e.pixels;
      colours.insert(p);
    }
  }
  e.colours = static_cast<int>(colours.size());
  return e;
}

// The frame at `tick` drawn in this process through the torus scene, with the program's own
// start-up steps, from the files in `dir`.
std::vector<std::uint8_t> RedrawnFrame(const TempDir& dir, const Program& program,
                                       std::uint32_t tick) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  pc::timer::UseVirtualClock(1);
  engine::StartUp();
  torus::Scene scene;
  torus::PrepareScene(scene);
  engine::DrawNegativeFaces = program.bothWindings;
  display::LoadPcx(program.texture, scene.texture.base.data(), display::kPictureBacking, 0);
  display::ApplyPalette();
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
  torus::StartClock();
  pc::timer::SetTickCount(tick);
  torus::DrawFrame(scene, program.distance);
  std::vector<std::uint8_t> screen(display::ScreenBase.data(), display::ScreenBase.data() + 64000);
  torus::Finish(scene);
  pc::timer::UseRealClock();
  std::filesystem::current_path(home);
  return screen;
}

class TorusEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> all = kLeaf.reads;
    all.push_back(kStone.texture);
    if (const auto missing = CopyAssets(dir_, all); !missing.empty()) {
      GTEST_SKIP() << MissingAssetsReason(missing);
    }
  }
  TempDir dir_;
};

TEST_F(TorusEndToEnd, TheScreenshotShowsTheTumblingTorusAroundTheCentre) {
  constexpr std::uint32_t kTicks[] = {0, 40, 100};
  for (const Program* program : {&kLeaf, &kStone}) {
    const std::vector<std::uint8_t> table = ShadeTableOf(dir_, *program);
    const display::Palette colours = display::PcxPalette;
    const std::uint8_t background = table[table[0]];  // level 0 of the background colour
    std::vector<std::uint8_t> previous;
    for (const std::uint32_t tick : kTicks) {
      SCOPED_TRACE(testing::Message() << program->name << " at tick " << tick);
      const RunResult r = RunAtTick(*program, dir_, tick);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      const IndexedImage image = ReadIndexedPng(dir_.File("shot.png"));
      ASSERT_EQ(image.pixels.size(), 64000u);
      ASSERT_EQ(image.palette.size(), 256u);
      for (int i = 0; i < 768; ++i) {  // the picture's own colours are shown
        ASSERT_EQ(image.palette[i / 3][i % 3], Widened(colours[i])) << i;
      }
      for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}}) {
        EXPECT_EQ(image.At(x, y), background) << x << "," << y;
      }
      const Extent e = ExtentOf(image, background);
      EXPECT_GE(e.colours, 32);  // texture and light vary over the surface
      // A good part of the screen, never touching its edges.
      EXPECT_GT(e.Width(), 100);
      EXPECT_GT(e.Height(), 70);
      EXPECT_GT(e.left, 0);
      EXPECT_GT(e.top, 0);
      EXPECT_LT(e.right, 319);
      EXPECT_LT(e.bottom, 199);
      // Centred on (160, 100): the bend of the deformation moves it only a little.
      EXPECT_NEAR((e.left + e.right) / 2.0, 160, 30);
      EXPECT_NEAR((e.top + e.bottom) / 2.0, 100, 25);
      if (tick == 0) {
        // All angles 0: the torus is seen face on, the background through its hole.
        EXPECT_EQ(image.At(160, 100), background);
      }
      EXPECT_NE(image.pixels, previous);  // the angles follow the tick counter
      previous = image.pixels;
    }
  }
}

TEST_F(TorusEndToEnd, TheAnglesTurnAtTheirRates) {
  for (const Program* program : {&kLeaf, &kStone}) {
    SCOPED_TRACE(program->name);
    std::vector<IndexedImage> shots;
    for (const std::uint32_t tick : {0u, 1024u, 2048u}) {
      ASSERT_EQ(RunAtTick(*program, dir_, tick).exitCode, 0);
      shots.push_back(ReadIndexedPng(dir_.File("shot.png")));
    }
    // Tick 2048: every angle has made whole turns (8, 2 and 1 about x, y and z).
    EXPECT_EQ(shots[2].pixels, shots[0].pixels);
    // Tick 1024: whole turns about x and y, but only half a turn about z.
    EXPECT_NE(shots[1].pixels, shots[0].pixels);
  }
}

TEST_F(TorusEndToEnd, StonetorusIsFartherAwayThanLeaftorus) {
  for (const std::uint32_t tick : {0u, 40u, 100u}) {
    SCOPED_TRACE(testing::Message() << "tick " << tick);
    Extent extents[2];
    int i = 0;
    for (const Program* program : {&kLeaf, &kStone}) {
      const std::vector<std::uint8_t> table = ShadeTableOf(dir_, *program);
      ASSERT_EQ(RunAtTick(*program, dir_, tick).exitCode, 0);
      extents[i++] = ExtentOf(ReadIndexedPng(dir_.File("shot.png")), table[table[0]]);
    }
    // Distance 250 against 200: four fifths of the size, whatever the textures.
    EXPECT_LT(extents[1].Width(), extents[0].Width());
    EXPECT_LT(extents[1].Height(), extents[0].Height());
    EXPECT_LT(extents[1].pixels, extents[0].pixels);
  }
}

TEST_F(TorusEndToEnd, TheScreenshotIsTheFrameOfTheTorusScene) {
  constexpr std::uint32_t kTick = 70;
  for (const Program* program : {&kLeaf, &kStone}) {
    SCOPED_TRACE(program->name);
    const RunResult r = RunAtTick(*program, dir_, kTick);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::uint8_t> screen = RedrawnFrame(dir_, *program, kTick);
    ExpectScreenshotShows(ReadIndexedPng(dir_.File("shot.png")), screen.data(),
                          display::PcxPalette);
  }
}

TEST_F(TorusEndToEnd, SteinBlaIsTheShadeTableOfTheStonePalette) {
  const std::vector<std::uint8_t> expected = ShadeTableOf(dir_, kStone);
  for (int run = 1; run <= 2; ++run) {  // the second run replaces the first one's file
    SCOPED_TRACE(testing::Message() << "run " << run);
    const RunResult r = RunAtTick(kStone, dir_, 12);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir_.File("stein.bla")), expected);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(TorusEndToEnd, AnUnwritableSteinBlaIsReportedOnceAndKept) {
  struct Case {
    const char* what;
    bool readOnlyFile;  // else the folder is read-only, which root may write all the same
  };
  constexpr Case kCases[] = {{"read-only stein.bla", true}, {"read-only folder", false}};
  const std::vector<std::uint8_t> old(shadetable::kShadeTableBytes, 5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (!c.readOnlyFile && ::geteuid() == 0) continue;
    const std::string path = dir_.File("stein.bla");
    ::chmod(path.c_str(), 0644);
    WriteBytes(path, old);
    ::chmod(c.readOnlyFile ? path.c_str() : dir_.Path().c_str(), c.readOnlyFile ? 0444 : 0555);
    const RunResult r =
        RunProgram(kStone.name, {"--video=none", "--frames=2"}, dir_.Path().string());
    ::chmod(dir_.Path().c_str(), 0755);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with('\n'));
    EXPECT_NE(r.err.find("stein.bla"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(path), old);
  }
}

TEST_F(TorusEndToEnd, WithoutItsPictureStonetorusKeepsSteinBlaAndSaysSo) {
  // A table built from no colours is all zeros: saving it would spoil the good one.
  struct Case {
    const char* what;
    bool folder;  // stein.pcx is a folder, else it is missing
    const char* why;
  };
  constexpr Case kCases[] = {{"missing", false, "not found"}, {"a folder", true, "is a directory"}};
  const std::vector<std::uint8_t> good = ShadeTableOf(dir_, kStone);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(CopyAssets(dir, {"torus.cof"}).empty());
    WriteBytes(dir.File("stein.bla"), good);
    if (c.folder) std::filesystem::create_directory(dir.File("stein.pcx"));
    const RunResult r = RunAtTick(kStone, dir, 12);
    EXPECT_EQ(r.exitCode, 0);
    const std::string note = std::string("stonetorus: stein.pcx could not be read (") + c.why +
                             "), so stein.bla was not written\n";
    EXPECT_TRUE(r.err.ends_with(note)) << r.err;  // after the line for the missing picture
    EXPECT_EQ(ReadBytes(dir.File("stein.bla")), good);
    // The run itself is as before: every colour black.
    const IndexedImage shot = ReadIndexedPng(dir.File("shot.png"));
    for (const auto& colour : shot.palette) EXPECT_EQ(colour, (std::array<std::uint8_t, 3>{}));
  }
}

TEST_F(TorusEndToEnd, MissingOrShortFilesStopTheRun) {
  struct Case {
    const Program* program;
    const char* file;
    int size;  // -1 removes the file, otherwise it is cut to this many bytes
    int exitCode;
    const char* message;
  };
  const Case kCases[] = {
      {&kLeaf, "torus.cof", -1, 1, "File not found torus.cof\n"},
      {&kStone, "torus.cof", -1, 1, "File not found torus.cof\n"},
      {&kLeaf, "fargetab.bla", -1, 2, "Runtime error 2: "},
      {&kLeaf, "fargetab.bla", 16383, 100, "Runtime error 100: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.program->name << ", " << c.file << " " << c.size);
    TempDir dir;
    ASSERT_TRUE(CopyAssets(dir, c.program->reads).empty());
    if (c.size < 0) {
      std::filesystem::remove(dir.File(c.file));
    } else {
      std::filesystem::resize_file(dir.File(c.file), static_cast<std::uintmax_t>(c.size));
    }
    const RunResult r = RunAtTick(*c.program, dir, 0);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("stein.bla")));  // stopped before the save
  }
}

TEST_F(TorusEndToEnd, TheContentOfFargetabBlaDoesNotMatter) {
  ASSERT_EQ(RunAtTick(kLeaf, dir_, 55, "pack.png").exitCode, 0);
  const IndexedImage pack = ReadIndexedPng(dir_.File("pack.png"));
  struct Case {
    int size;
    std::uint8_t seed;  // bytes seed, seed + 1, ...
  };
  constexpr Case kCases[] = {{16384, 0}, {16384, 77}, {16385, 200}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes from " << int{c.seed});
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.size));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(c.seed + i);
    WriteBytes(dir_.File("fargetab.bla"), bytes);
    const RunResult r = RunAtTick(kLeaf, dir_, 55);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const IndexedImage image = ReadIndexedPng(dir_.File("shot.png"));
    EXPECT_EQ(image.pixels, pack.pixels);
    EXPECT_EQ(image.palette, pack.palette);
  }
}

TEST_F(TorusEndToEnd, BothClockModes) {
  for (const Program* program : {&kLeaf, &kStone}) {
    SCOPED_TRACE(program->name);
    // The virtual clock makes runs repeat exactly.
    ASSERT_EQ(RunAtTick(*program, dir_, 33, "first.png").exitCode, 0);
    ASSERT_EQ(RunAtTick(*program, dir_, 33, "second.png").exitCode, 0);
    EXPECT_EQ(ReadIndexedPng(dir_.File("first.png")).pixels,
              ReadIndexedPng(dir_.File("second.png")).pixels);
    // In real time the run ends after its second and leaves a torus on the screen.
    const RunResult r =
        RunProgram(program->name, {"--video=none", "--seconds=1", "--screenshot=real.png"},
                   dir_.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::uint8_t> table = ShadeTableOf(dir_, *program);
    EXPECT_GE(ExtentOf(ReadIndexedPng(dir_.File("real.png")), table[table[0]]).colours, 32);
  }
}

}  // namespace
