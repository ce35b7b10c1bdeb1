// lens run as a user runs it: headless on the virtual clock, Enter answered on standard input,
// in a folder with the asset pack; its screen checked against frames reproduced here, and after
// the sweep and the fade against the black it must settle to.
#include <gtest/gtest.h>

#include <vector>

#include "display/pcx.h"
#include "pc/random.h"
#include "pc/timer.h"
#include "programs/lens/lens.h"
#include "tests/support/asset_files.h"
#include "tests/support/pictures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"

namespace {

using namespace testing_support;

class LensEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = CopyAssets(dir_, {"anyh.pcx", "lens1_.pcx"}); !missing.empty()) {
      GTEST_SKIP() << MissingAssetsReason(missing);
    }
    display::LoadPcx(dir_.File("anyh.pcx"), picture_.data(), 64000, 0,
                     display::PcxHeader::IntoDestination);
    display::LoadPcx(dir_.File("lens1_.pcx"), lens_.data(), lens_.size(), 0,
                     display::PcxHeader::IntoDestination);
  }

  IndexedImage Run(int frames) {
    const RunResult r = RunProgram("lens",
                                   {"--video=none", "--frames=" + std::to_string(frames),
                                    "--ticks-per-frame=4", "--screenshot=shot.png"},
                                   dir_.Path().string(), "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadIndexedPng(dir_.File("shot.png"));
  }

  TempDir dir_;
  std::vector<std::uint8_t> picture_ = std::vector<std::uint8_t>(65536);
  std::vector<std::uint8_t> lens_ = std::vector<std::uint8_t>(lens::kLensBytes);
};

TEST_F(LensEndToEnd, FirstFramesBloomAlongTheSweepInTheLensColours) {
  constexpr int kFrames = 3;  // sweep columns 0, 4, 8
  const IndexedImage image = Run(kFrames);
  std::vector<std::uint8_t> screen(picture_), glow(65536, 0);
  pc::timer::UseVirtualClock(1);
  pc::SetRandomState(0);
  for (int k = 0; k < kFrames; ++k) {
    pc::timer::SetTickCount(static_cast<std::uint32_t>(4 * k));
    lens::DrawFrame(PictureOf(picture_), lens::LensImage(lens_.data(), lens::kLensBytes),
                    PictureOf(glow), PictureOf(screen));
  }
  pc::timer::UseRealClock();
  ExpectScreenshotShows(image, screen.data(), display::PcxPalette);  // lens1_.pcx's colours
}

TEST_F(LensEndToEnd, AfterTheSweepAndTheFadeOnlyTheFourUnblendedBytesRemain) {
  // The sweep passes column 319 at frame 80 (t = 316); the glow is gone 26 frames later and the
  // screen halves towards it: by frame 120 every blended byte is 0.
  const IndexedImage image = Run(120);
  for (int o = 0; o < 64000; ++o) {
    const bool kept = o <= 1 || o >= 63998;
    ASSERT_EQ(image.pixels[o], kept ? picture_[o] : 0) << o;
  }
}

}  // namespace
