// The torus scene in this process: a whole run of start-up, frames and exit gives back every
// block it took.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "engine/state.h"
#include "platform/heap.h"
#include "platform/timer.h"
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
  platform::timer::UseVirtualClock(9);
  engine::StartUp();
  const std::size_t freeBefore = platform::heap::FreeBytes();
  const std::size_t blocksBefore = platform::heap::BlocksHeld();

  torus::Scene scene;
  torus::PrepareScene(scene);
  EXPECT_LT(platform::heap::FreeBytes(), freeBefore);
  display::LoadPcx("leaves.pcx", scene.texture.base.data(), display::kPictureBacking, 0);
  shadetable::BuildShadeTable(display::PcxPalette, scene.shadeTable);
  torus::StartClock();
  const std::size_t freeRunning = platform::heap::FreeBytes();
  for (int frame = 0; frame < 4; ++frame) {
    torus::DrawFrame(scene, -200);
    platform::timer::AdvanceAtKeyTest();
    EXPECT_EQ(platform::heap::FreeBytes(), freeRunning) << "frame " << frame;  // none per frame
  }
  torus::Finish(scene);

  EXPECT_EQ(platform::heap::FreeBytes(), freeBefore);
  EXPECT_EQ(platform::heap::BlocksHeld(), blocksBefore);
  EXPECT_EQ(platform::timer::Divisor(), 65536u);  // the default rate again
  platform::timer::UseRealClock();
  std::filesystem::current_path(home);
}

}  // namespace
