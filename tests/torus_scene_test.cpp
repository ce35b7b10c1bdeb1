// The torus scene in this process: a whole run of start-up, frames and exit gives back every
// block it took, and the frame drawn in one composed walk is the frame of the two passes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "engine/frame.h"
#include "engine/state.h"
#include "pc/heap.h"
#include "pc/timer.h"
#include "programs/torus/torus.h"
#include "tests/support/asset_files.h"

namespace {

using namespace testing_support;

TEST(TorusScene, ARunGivesBackEveryBlock) {
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"torus.cof", "leaves.pcx"}); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  pc::timer::UseVirtualClock(9);
  engine::StartUp();
  const std::size_t freeBefore = pc::heap::FreeBytes();
  const std::size_t blocksBefore = pc::heap::BlocksHeld();

  torus::Scene scene;
  torus::PrepareScene(scene);
  EXPECT_LT(pc::heap::FreeBytes(), freeBefore);
  display::LoadPcx("leaves.pcx", scene.texture.base.data(), display::kPictureBacking, 0);
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
  torus::StartClock();
  const std::size_t freeRunning = pc::heap::FreeBytes();
  for (int frame = 0; frame < 4; ++frame) {
    torus::DrawFrame(scene, -200);
    pc::timer::AdvanceAtKeyTest();
    EXPECT_EQ(pc::heap::FreeBytes(), freeRunning) << "frame " << frame;  // none per frame
  }
  torus::Finish(scene);

  EXPECT_EQ(pc::heap::FreeBytes(), freeBefore);
  EXPECT_EQ(pc::heap::BlocksHeld(), blocksBefore);
  EXPECT_EQ(pc::timer::Divisor(), 65536u);  // the default rate again
  pc::timer::UseRealClock();
  std::filesystem::current_path(home);
}

// Both programs' scenes, at every `stride`-th tick of the 2048 after which all three angles
// repeat (so with stride 1, every frame either program can show on the virtual clock): the
// composed walk gives the screen of the level pass, the texture pass and the composition, and
// leaves the engine's lists and entry as they leave them.
void ExpectComposedEqualsPasses(int stride) {
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"torus.cof", "leaves.pcx", "stein.pcx"});
      !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  pc::timer::UseVirtualClock(1);
  engine::StartUp();
  struct Program {
    const char* texture;
    bool bothWindings;
    std::int16_t distance;
  };
  for (const Program& p : {Program{"leaves.pcx", true, -200}, Program{"stein.pcx", false, -250}}) {
    SCOPED_TRACE(p.texture);
    torus::Scene scene;
    torus::PrepareScene(scene);
    engine::DrawNegativeFaces = p.bothWindings;
    display::LoadPcx(p.texture, scene.texture.base.data(), display::kPictureBacking, 0);
    shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
    torus::StartClock();
    ASSERT_EQ(engine::DrawMode, engine::FillMode::Textured);
    std::vector<std::uint8_t> passes(64000), passesU(1000), composedU(1000);
    for (std::uint32_t t = 0; t < 2048; t += stride) {
      pc::timer::SetTickCount(t);
      torus::DrawFrame(scene, p.distance, torus::FrameDrawing::Passes);
      std::memcpy(passes.data(), display::ScreenBase.data(), passes.size());
      std::memcpy(passesU.data(), engine::PointU.data(), passesU.size());
      display::FillBuffer(display::ScreenBase, 7);
      torus::DrawFrame(scene, p.distance, torus::FrameDrawing::Composed);
      std::memcpy(composedU.data(), engine::PointU.data(), composedU.size());
      ASSERT_EQ(std::memcmp(display::ScreenBase.data(), passes.data(), passes.size()), 0)
          << "tick " << t;
      ASSERT_EQ(composedU, passesU) << "tick " << t;
      ASSERT_EQ(engine::ObjectTable[1].Source, scene.texture.base);
      ASSERT_EQ(engine::ObjectTable[1].Target, display::Buffer2);
    }
    torus::Finish(scene);
  }
  pc::timer::UseVirtualClock(0);
  std::filesystem::current_path(home);
}

TEST(TorusScene, TheComposedWalkGivesTheFrameOfTheTwoPasses) {
  ExpectComposedEqualsPasses(31);
}

// Every tick of the period: about a minute in the sanitizer build, so run on purpose
// (--gtest_also_run_disabled_tests) when the walk or the composition changes.
TEST(TorusScene, DISABLED_TheComposedWalkGivesTheFrameOfTheTwoPassesAtEveryTick) {
  ExpectComposedEqualsPasses(1);
}

}  // namespace
