// tunnel run as a user runs it: headless on the virtual clock in a folder with the asset pack,
// its screen checked against the frame reproduced here from the same texture and the same t.
#include <gtest/gtest.h>

#include <vector>

#include "display/pcx.h"
#include "pc/timer.h"
#include "programs/tunnel/tunnel.h"
#include "tests/support/asset_files.h"
#include "tests/support/pictures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"

namespace {

using namespace testing_support;

TEST(TunnelEndToEnd, TheLastFrameIsTheTunnelAtItsTick) {
  struct Case {
    int frames, ticksPerFrame;  // the last frame sees t = (frames - 1) * ticksPerFrame
  };
  // Before the edge waves start, and after (t = 195, Phase 97, Swing negative); a frozen clock
  // shows time 0 in every frame.
  constexpr Case kCases[] = {{1, 7}, {3, 20}, {40, 5}, {6, 0}};
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"x_stein.pcx"}); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  std::vector<std::uint8_t> texture(65536), angle(65536), depth(65536), radius(65536);
  display::LoadPcx(dir.File("x_stein.pcx"), texture.data(), texture.size(), 0);
  tunnel::MakeAngleMap(160, 100, PictureOf(angle), 1);
  tunnel::MakeDepthMap(160, 100, PictureOf(depth), 6000);
  tunnel::MakeRadiusMap(160, 100, PictureOf(radius));
  pc::timer::UseVirtualClock(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.ticksPerFrame);
    const RunResult r = RunProgram(
        "tunnel",
        {"--video=none", "--frames=" + std::to_string(c.frames),
         "--ticks-per-frame=" + std::to_string(c.ticksPerFrame), "--screenshot=shot.png"},
        dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    tunnel::WaveTable.fill(0);
    pc::timer::SetTickCount(static_cast<std::uint32_t>((c.frames - 1) * c.ticksPerFrame));
    tunnel::UpdateWaves();
    std::vector<std::uint8_t> screen(65536, 0);
    tunnel::ComposeTunnel(PictureOf(screen), PictureOf(radius), PictureOf(depth), PictureOf(angle),
                          PictureOf(texture));
    const IndexedImage image = ReadIndexedPng(dir.File("shot.png"));
    ExpectScreenshotShows(image, screen.data(), display::PcxPalette);
    EXPECT_EQ(image.pixels[0], 0);  // never written after the mode switch cleared it
  }
  pc::timer::UseRealClock();
}

}  // namespace
