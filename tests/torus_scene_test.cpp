// The torus scene in this process: a whole run of start-up, frames and exit gives back every
// block it took, and the frame drawn in one composed walk is the frame of the two passes at
// every tick of the period.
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

// Both programs' scenes at every tick from `first` up to `end` of the 2048 after which all three
// angles repeat (so over the whole period, every frame either program can show on the virtual
// clock): the composed walk gives the screen of the level pass, the texture pass and the
// composition, and leaves the engine's lists and entry as they leave them.
void ExpectComposedEqualsPasses(std::uint32_t first, std::uint32_t end) {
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
    for (std::uint32_t t = first; t < end; ++t) {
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

// The period in sixteen shards of 128 ticks, so that ctest runs them side by side with the rest:
// the whole period takes about 35 s in the sanitizer build, a shard about 2.3 s.
constexpr std::uint32_t kPeriod = 2048, kShardTicks = 128;

class ComposedWalk : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ComposedWalk, GivesTheFrameOfTheTwoPassesAtEveryTick) {
  ExpectComposedEqualsPasses(GetParam(), GetParam() + kShardTicks);
}

INSTANTIATE_TEST_SUITE_P(TorusScene, ComposedWalk,
                         testing::Range<std::uint32_t>(0, kPeriod, kShardTicks),
                         [](const testing::TestParamInfo<std::uint32_t>& param) {
                           return "Ticks" + std::to_string(param.param) + "To" +
                                  std::to_string(param.param + kShardTicks - 1);
                         });

}  // namespace
