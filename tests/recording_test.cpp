// --record end to end: keyloop's recording, decoded with giflib, holds exactly the frames the
// screenshots of the same runs show, with the colours of each, and delays that add up to what
// the virtual clock says; also the choice of backend by --video=auto and the --max-fps cap.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Rgb = std::array<std::uint8_t, 3>;

struct GifFrame {
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> colours;
  bool localColours = false;
  int delay = -1;  // centiseconds
};

struct Gif {
  int width = 0, height = 0;
  bool loopsForever = false;
  std::vector<GifFrame> frames;
};

std::vector<Rgb> Colours(const ColorMapObject* map) {
  std::vector<Rgb> colours;
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
    colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return colours;
}

Gif Decode(const std::string& path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) throw std::runtime_error("cannot open GIF");
  if (DGifSlurp(file) != GIF_OK) {
    DGifCloseFile(file, &error);
    throw std::runtime_error("cannot decode GIF");
  }
  Gif gif;
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    GifFrame frame;
    frame.pixels.assign(image.RasterBits,
                        image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    frame.localColours = image.ImageDesc.ColorMap != nullptr;
    frame.colours = Colours(frame.localColours ? image.ImageDesc.ColorMap : file->SColorMap);
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) frame.delay = control.DelayTime;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
        gif.loopsForever =
            loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
      }
    }
    gif.frames.push_back(std::move(frame));
  }
  DGifCloseFile(file, &error);
  return gif;
}

TEST(Recording, HoldsEveryFrameTheScreenshotsShowWithTheClocksDelays) {
  struct Case {
    unsigned ticksPerFrame;
    unsigned frames;
  };
  // At the default 18.2 ticks a second one tick is 5.49 cs: the delays must alternate so the
  // total stays right.
  constexpr Case kCases[] = {{1, 8}, {3, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("T=" + std::to_string(c.ticksPerFrame));
    TempDir dir;
    const std::string clock = "--ticks-per-frame=" + std::to_string(c.ticksPerFrame);
    const RunResult recorded = RunProgram(
        "keyloop",
        {"--video=none", clock, "--frames=" + std::to_string(c.frames), "--record=r.gif"},
        dir.Path().string());
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const Gif gif = Decode(dir.File("r.gif"));
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    EXPECT_TRUE(gif.loopsForever);
    // The final picture (leaving graphics) is the last frame's: it adds no frame.
    ASSERT_EQ(gif.frames.size(), c.frames);

    long total = 0;
    for (unsigned k = 1; k <= c.frames; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const std::string shot = dir.File(std::to_string(k) + ".png");
      const RunResult r = RunProgram(
          "keyloop",
          {"--video=none", clock, "--frames=" + std::to_string(k), "--screenshot=" + shot},
          dir.Path().string());
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const IndexedImage image = ReadIndexedPng(shot);
      const GifFrame& frame = gif.frames[k - 1];
      EXPECT_EQ(frame.pixels, image.pixels);
      ASSERT_EQ(frame.colours.size(), 256u);
      EXPECT_EQ(frame.colours, image.palette);
      // Only a frame whose colours differ from the first one's carries a map of its own.
      EXPECT_EQ(frame.localColours, frame.colours != gif.frames[0].colours);
      // k frames of T ticks at 1193182 / 65536 ticks a second, in centiseconds, rounded.
      total += frame.delay;
      const double seconds = k * c.ticksPerFrame * 65536.0 / 1193182.0;
      EXPECT_EQ(total, std::lround(seconds * 100));
    }
    // keyloop's marker changes colour every third frame: some frames must carry their own map.
    EXPECT_TRUE(gif.frames.back().localColours);
  }
}

TEST(Recording, AFileThatCannotBeWrittenIsAFatalError) {
  TempDir dir;
  const RunResult r = RunProgram(
      "keyloop", {"--video=none", "--frames=2", "--record=no/such/dir/r.gif"}, dir.Path().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no/such/dir/r.gif"), std::string::npos) << r.err;
}

TEST(FrameLoop, AutoIsHeadlessWithoutADisplayOrATerminal) {
  TempDir dir;
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const RunResult r = RunProgram("keyloop", {"--frames=3"}, dir.Path().string());
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("keyloop: 3 frames, video none"), std::string::npos) << r.out;
}

TEST(FrameLoop, MaxFpsCapsTheLoopBySleeping) {
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  const RunResult r =
      RunProgram("keyloop", {"--video=none", "--max-fps=40", "--frames=20"}, dir.Path().string());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 20 frames at 40 a second: 19 intervals of 25 ms (the first frame is not held back).
  EXPECT_GE(seconds, 19 * 0.025 * 0.95);
  EXPECT_LT(seconds, 5.0);
}

}  // namespace
