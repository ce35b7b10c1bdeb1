// rotolight run as a user runs it: headless on the virtual clock in a folder with the asset
// pack, its report, its shade-table choices and its last frame checked against a reproduction.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "display/pcx.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "programs/rotolight/rotolight.h"
#include "tests/support/asset_files.h"
#include "tests/support/pictures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"

namespace {

using namespace testing_support;

const std::vector<std::string> kPictures = {"grit.pcx", "32phong.pcx", "stein.pcx"};
const std::vector<std::string> kArgs = {"--video=none", "--frames=91", "--ticks-per-frame=4",
                                        "--screenshot=shot.png"};

// Frame 91 drawn here from the same files, through `shade` (built from stein.pcx when null);
// leaves the colours of stein.pcx in PcxPalette.
std::vector<std::uint8_t> Frame91(const TempDir& dir, const std::uint8_t* shade) {
  for (int slot = 1; slot <= 3; ++slot) display::AllocBuffer(slot);
  std::vector<std::uint8_t> light(65536), stone(65536), built(16384);
  display::LoadPcx(dir.File("grit.pcx"), display::Buffer3.data(), display::kPictureBytes, 1);
  display::SmoothBuffer(display::Buffer3);
  display::LoadPcx(dir.File("32phong.pcx"), light.data(), light.size(), 1);
  display::LoadPcx(dir.File("stein.pcx"), stone.data(), stone.size(), 1);
  if (shade == nullptr) {
    shadetable::BuildShadeTable(display::PcxPalette, built.data());
    shade = built.data();
  }
  rotolight::BuildTables();
  rotolight::Spin = 90;
  rotolight::DrawFrame(PictureOf(light), PictureOf(stone), shade);
  std::vector<std::uint8_t> screen(display::ScreenBase.data(), display::ScreenBase.data() + 64000);
  for (int slot = 1; slot <= 3; ++slot) display::FreeBuffer(slot);
  return screen;
}

TEST(RotolightEndToEnd, WithoutSteinBlaBuildsTheTableAndReportsTheRate) {
  TempDir dir;
  if (const auto missing = CopyAssets(dir, kPictures); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const RunResult r = RunProgram("rotolight", kArgs, dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "rammer per sekund:5\n");  // 91 frames in 364 ticks
  EXPECT_EQ(r.err, "stein.bla not found: shade table built from stein.pcx\n");
  const std::vector<std::uint8_t> expected = Frame91(dir, nullptr);
  ExpectScreenshotShows(ReadIndexedPng(dir.File("shot.png")), expected.data(), display::PcxPalette);
}

TEST(RotolightEndToEnd, WithoutSteinBlaItSaysWhatTheTableWasBuiltFrom) {
  struct Case {
    std::vector<std::string> pictures;  // those in the folder
    const char* note;
  };
  const Case kCases[] = {
      {kPictures, "stein.bla not found: shade table built from stein.pcx\n"},
      {{"grit.pcx", "32phong.pcx"},
       "stein.bla not found and stein.pcx could not be read (not found): shade table built from "
       "the colours of 32phong.pcx\n"},
      {{"grit.pcx"},
       "stein.bla not found and stein.pcx could not be read (not found): shade table built from "
       "the colours of grit.pcx\n"},
      {{},
       "stein.bla not found and stein.pcx could not be read (not found): shade table built from "
       "black, as no picture was read\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pictures.size());
    TempDir dir;
    if (const auto missing = CopyAssets(dir, c.pictures); !missing.empty()) {
      GTEST_SKIP() << MissingAssetsReason(missing);
    }
    const RunResult r = RunProgram("rotolight", kArgs, dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A line of its own, after the lines for the pictures that were not there.
    EXPECT_NE(std::string("\n").append(r.err).find(std::string("\n").append(c.note)),
              std::string::npos)
        << r.err;
  }
}

TEST(RotolightEndToEnd, AFrozenClockReportsNoRateAndEndsWell) {
  TempDir dir;
  const RunResult r = RunProgram("rotolight", {"--video=none", "--frames=5", "--ticks-per-frame=0"},
                                 dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "rammer per sekund:0\n");
}

TEST(RotolightEndToEnd, ComposesThroughTheGivenSteinBla) {
  TempDir dir;
  if (const auto missing = CopyAssets(dir, kPictures); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  // A table unlike any built one: entry (L, c) = 4L + c, so both layers and the clamp show.
  std::vector<std::uint8_t> shade(16385, 0);
  for (int i = 0; i < 16384; ++i) shade[i] = static_cast<std::uint8_t>(4 * (i >> 8) + i);
  WriteBytes(dir.File("stein.bla"), shade);  // one byte more: only the first 16384 count
  const RunResult r = RunProgram("rotolight", kArgs, dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "rammer per sekund:5\n");
  EXPECT_EQ(r.err, "");
  const std::vector<std::uint8_t> expected = Frame91(dir, shade.data());
  ExpectScreenshotShows(ReadIndexedPng(dir.File("shot.png")), expected.data(), display::PcxPalette);
}

TEST(RotolightEndToEnd, AShortOrUnreadableSteinBlaStopsWithItsName) {
  struct Case {
    const char* what;
    bool folder;
    std::size_t bytes;
    const char* message;
  };
  constexpr Case kCases[] = {{"short", false, 16383, "stein.bla: shorter than 16384 bytes\n"},
                             {"empty", false, 0, "stein.bla: shorter than 16384 bytes\n"},
                             {"folder", true, 0, "stein.bla: cannot be read\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.folder) {
      std::filesystem::create_directory(dir.File("stein.bla"));
    } else {
      WriteBytes(dir.File("stein.bla"), std::vector<std::uint8_t>(c.bytes, 1));
    }
    // The pictures do not matter here: missing ones are skipped, each said in a line.
    const RunResult r = RunProgram("rotolight", kArgs, dir.Path().string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("grit.pcx not found: drawn black\n"
                                 "32phong.pcx not found: drawn black\n"
                                 "stein.pcx not found: drawn black\n") +
                         c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("shot.png")));  // a failed run writes none
  }
}

}  // namespace
