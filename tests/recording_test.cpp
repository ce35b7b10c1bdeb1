// --record=FILE.gif end to end: each program's recording on the virtual clock holds exactly the
// samples taken at k/50 s, each showing the screenshot of the frame current then, with delays
// that add up to the clock's time, decoded alike by giflib and ImageMagick; the delays at rates
// that do not divide 100, the running time rounded frame by frame; changed rectangles
// against whole frames on 3 s of each program; the end by SIGTERM, targets that cannot be
// written, and the command lines that are refused; also the choice of backend by --video=auto
// and the --max-fps cap.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "host/recording/recording_writer.h"
#include "tests/support/asset_files.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Screen = std::vector<Rgb>;  // what a picture shows, pixel by pixel

constexpr std::uint64_t kCyclesPerSecond = 1193182;
constexpr std::uint64_t kFps = 50;  // the GIF default

struct Program {
  const char* name;
  std::vector<std::string> assets;
  std::uint64_t divisor;  // the timer divisor its frame loop runs at
};

// The rates are the programs' own: torus 45 * 257, tunnel 50 * 257, lens 30 * 257, the rest the
// PC's default.
const Program kPrograms[] = {
    {"leaftorus", {"torus.cof", "leaves.pcx", "fargetab.bla"}, 11565},
    {"stonetorus", {"torus.cof", "stein.pcx"}, 11565},
    {"rotolight", {"grit.pcx", "32phong.pcx", "stein.pcx", "stein.bla"}, 65536},
    {"tunnel", {"x_stein.pcx"}, 12850},
    {"lens", {"anyh.pcx", "lens1_.pcx"}, 7710},
    {"tritest", {}, 65536},
    {"keyloop", {}, 65536},
};

const Program& Find(const std::string& name) {
  for (const Program& p : kPrograms) {
    if (name == p.name) return p;
  }
  throw std::runtime_error("no such program " + name);
}

// A test folder with the program's assets; empty when the pack lacks some (the test skips).
std::string Prepare(const TempDir& dir, const Program& p) {
  const std::vector<std::string> missing = CopyAssets(dir, p.assets);
  return missing.empty() ? "" : MissingAssetsReason(missing);
}

std::vector<std::string> Clock(unsigned ticksPerFrame, unsigned frames) {
  if (frames == 0) return {"--video=none"};  // tritest: no frame loop
  return {"--video=none", "--ticks-per-frame=" + std::to_string(ticksPerFrame),
          "--frames=" + std::to_string(frames)};
}

RunResult RunIn(const TempDir& dir, const Program& p, std::vector<std::string> args) {
  return RunProgram(p.name, args, dir.Path().string(), "\n");  // Enter for lens and tritest
}

// The screenshot of a run of `frames` frames: the picture of frame `frames`.
Screen ScreenAfter(const TempDir& dir, const Program& p, unsigned ticksPerFrame, unsigned frames) {
  std::vector<std::string> args = Clock(ticksPerFrame, frames);
  args.push_back("--screenshot=shot.png");
  const RunResult r = RunIn(dir, p, args);
  if (r.exitCode != 0) throw std::runtime_error(p.name + (": " + r.err));
  return Shown(ReadIndexedPng(dir.File("shot.png")));
}

// A stretch of the recording that shows one picture: its first sample and how many follow.
struct Stretch {
  Screen picture;
  std::uint64_t first = 0, samples = 0;
};

// Consecutive stretches that show the same picture are one.
std::vector<Stretch> Merged(std::vector<Stretch> stretches) {
  std::vector<Stretch> merged;
  for (Stretch& s : stretches) {
    if (!merged.empty() && merged.back().picture == s.picture) {
      merged.back().samples += s.samples;
    } else {
      merged.push_back(std::move(s));
    }
  }
  return merged;
}

// What a GIF shows, stretch by stretch, its delays turned back into samples of 2 hundredths.
std::vector<Stretch> Stretches(const GifAnimation& gif) {
  std::vector<Stretch> stretches;
  std::uint64_t sample = 0;
  for (const GifFrame& f : gif.frames) {
    const auto samples = static_cast<std::uint64_t>(f.delay) * kFps / 100;
    stretches.push_back({f.shown, sample, samples});
    sample += samples;
  }
  return Merged(std::move(stretches));
}

// ImageMagick's reading of a GIF's delays, frame by frame, in hundredths.
std::vector<int> ImageMagickDelays(const TempDir& dir, const std::string& gif) {
  const RunResult info =
      RunProgram("/usr/bin/identify", {"-format", "%T\n", gif}, dir.Path().string());
  if (info.exitCode != 0) throw std::runtime_error("identify: " + info.err);
  std::vector<int> delays;
  for (std::size_t at = 0; at < info.out.size();) {
    const std::size_t end = info.out.find('\n', at);
    delays.push_back(std::stoi(info.out.substr(at, end - at)));
    at = end + 1;
  }
  return delays;
}

// ImageMagick's reading of the same file: every frame composed over the ones before.
std::vector<Screen> ImageMagickFrames(const TempDir& dir, const std::string& gif, std::size_t width,
                                      std::size_t height, std::vector<int>& delays) {
  delays = ImageMagickDelays(dir, gif);
  const RunResult raw = RunProgram(
      "/usr/bin/convert", {gif, "-coalesce", "-depth", "8", "rgb:frames.rgb"}, dir.Path().string());
  if (raw.exitCode != 0) throw std::runtime_error("convert: " + raw.err);
  const std::vector<std::uint8_t> bytes = ReadBytes(dir.File("frames.rgb"));
  std::vector<Screen> frames;
  const std::size_t frameBytes = width * height * 3;
  for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    Screen p(width * height);
    for (std::size_t i = 0; i < p.size(); ++i) {
      p[i] = {bytes[at + 3 * i], bytes[at + 3 * i + 1], bytes[at + 3 * i + 2]};
    }
    frames.push_back(std::move(p));
  }
  return frames;
}

struct SamplingCase {
  const char* program;
  unsigned ticksPerFrame;
  unsigned frames;  // 0: a program without a frame loop
};

// Frames shorter than a sample (some are never seen), about one, and longer (seen twice or
// three times); keyloop changes its colours every third frame.
constexpr SamplingCase kSamplingCases[] = {
    {"leaftorus", 1, 40},  // 9.7 ms a frame
    {"stonetorus", 5, 12}, {"rotolight", 1, 10},
    {"tunnel", 2, 20},     {"lens", 3, 25},  // 19.4 ms: just under a sample
    {"tritest", 0, 0},     {"keyloop", 1, 8},
};

class GifSampling : public testing::TestWithParam<SamplingCase> {};

TEST_P(GifSampling, HoldsTheFrameCurrentAtEachFiftiethOfASecondAsItsScreenshotShowsIt) {
  const SamplingCase c = GetParam();
  const Program& p = Find(c.program);
  TempDir dir;
  if (const std::string skip = Prepare(dir, p); !skip.empty()) GTEST_SKIP() << skip;
  std::vector<std::string> args = Clock(c.ticksPerFrame, c.frames);
  args.push_back("--record=r.gif");
  const RunResult recorded = RunIn(dir, p, args);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const GifAnimation gif = DecodeGif(dir.File("r.gif"));
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  EXPECT_TRUE(gif.loopsForever);

  // Frame k is drawn while the clock reads (k - 1) T ticks and ends when it reads k T; the run
  // lasts n T ticks and keeps round(50 x its length) samples, or one when it lasts no time.
  const std::uint64_t frameCycles = c.ticksPerFrame * p.divisor;
  const std::uint64_t runCycles = c.frames * frameCycles;
  const std::uint64_t samples = std::max<std::uint64_t>(
      1, (2 * runCycles * kFps + kCyclesPerSecond) / (2 * kCyclesPerSecond));
  std::map<unsigned, Screen> screens;
  std::vector<Stretch> expected;
  for (std::uint64_t j = 0; j < samples; ++j) {
    const unsigned k =
        c.frames == 0 ? 0 : static_cast<unsigned>(j * kCyclesPerSecond / (kFps * frameCycles) + 1);
    if (!screens.count(k)) screens[k] = ScreenAfter(dir, p, c.ticksPerFrame, k);
    expected.push_back({screens[k], j, 1});
  }
  expected = Merged(std::move(expected));

  const std::vector<Stretch> got = Stretches(gif);
  ASSERT_EQ(got.size(), expected.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("stretch " + std::to_string(i) + " from sample " +
                 std::to_string(expected[i].first));
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_EQ(got[i].samples, expected[i].samples);
    EXPECT_TRUE(got[i].picture == expected[i].picture);
  }
  for (const GifFrame& f : gif.frames) {
    EXPECT_GE(f.delay, 2);
    total += static_cast<std::uint64_t>(f.delay);
  }
  if (c.frames > 0) {
    const double clockHundredths = 100.0 * static_cast<double>(runCycles) / kCyclesPerSecond;
    EXPECT_LE(std::abs(static_cast<double>(total) - clockHundredths), 1.0)
        << total << " hundredths recorded, " << clockHundredths << " on the clock";
  } else {
    EXPECT_EQ(total, 2u);  // a still picture: one frame
  }
  // Each frame's own colours, only when they differ from the first frame's.
  for (const GifFrame& f : gif.frames) {
    if (f.localColours) {
      EXPECT_NE(f.colours, gif.frames[0].colours);
    }
  }
  if (std::string(c.program) == "keyloop") {
    EXPECT_TRUE(gif.frames.back().localColours);
  }

  // ImageMagick, reading the same file, shows the same pictures with the same delays.
  std::vector<int> delays;
  const std::vector<Screen> magick = ImageMagickFrames(dir, "r.gif", 320, 200, delays);
  ASSERT_EQ(magick.size(), gif.frames.size());
  ASSERT_EQ(delays.size(), gif.frames.size());
  for (std::size_t i = 0; i < magick.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(magick[i] == gif.frames[i].shown);
    EXPECT_EQ(delays[i], gif.frames[i].delay);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, GifSampling, testing::ValuesIn(kSamplingCases),
                         [](const testing::TestParamInfo<SamplingCase>& param) {
                           return std::string(param.param.program);
                         });

// The same pictures written as whole frames, through the recorder's own GIF writer.
std::string RewriteAsWholeFrames(const TempDir& dir, const GifAnimation& gif) {
  using namespace host::recording;
  const std::string path = dir.File("whole.gif");
  pc::AtomicFile file(path);
  if (auto error = file.Open()) throw std::runtime_error(*error);
  std::string why;
  auto writer = MakeGifWriter(file, {gif.width, gif.height, static_cast<int>(kFps), false}, why);
  if (!writer) throw std::runtime_error(why);
  for (const GifFrame& f : gif.frames) {
    host::recording::Picture picture;
    picture.width = gif.width;
    picture.height = gif.height;
    picture.pixels = f.indices;
    for (std::size_t i = 0; i < f.colours.size(); ++i) {
      // The file's 8-bit components are 6-bit ones widened: the top six bits are the value.
      picture.colours[i] = {static_cast<std::uint8_t>(f.colours[i][0] >> 2),
                            static_cast<std::uint8_t>(f.colours[i][1] >> 2),
                            static_cast<std::uint8_t>(f.colours[i][2] >> 2)};
    }
    if (!writer->Write(picture, static_cast<std::uint64_t>(f.delay) * kFps / 100)) {
      throw std::runtime_error(writer->Error());
    }
  }
  if (!writer->Finish()) throw std::runtime_error(writer->Error());
  writer.reset();
  if (auto error = file.Commit()) throw std::runtime_error(*error);
  return path;
}

struct SizeCase {
  const char* program;
  unsigned frames;     // 3 s at one tick a frame
  bool changesInPart;  // the picture changes only in part: the file must come out smaller
};

// Tunnel and rotolight change nearly every pixel every frame: for them only no frame may come
// out larger than a whole one.
constexpr SizeCase kSizeCases[] = {
    {"leaftorus", 310, true}, {"stonetorus", 310, true}, {"lens", 464, true},
    {"tunnel", 279, false},   {"rotolight", 55, false},
};

class GifSize : public testing::TestWithParam<SizeCase> {};

TEST_P(GifSize, ChangedRectanglesAgainstWholeFramesOnThreeSeconds) {
  const SizeCase c = GetParam();
  const Program& p = Find(c.program);
  TempDir dir;
  if (const std::string skip = Prepare(dir, p); !skip.empty()) GTEST_SKIP() << skip;
  std::vector<std::string> args = Clock(1, c.frames);
  args.push_back("--record=r.gif");
  const RunResult r = RunIn(dir, p, args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const GifAnimation changed = DecodeGif(dir.File("r.gif"));
  const GifAnimation whole = DecodeGif(RewriteAsWholeFrames(dir, changed));

  ASSERT_EQ(whole.frames.size(), changed.frames.size());
  for (std::size_t i = 0; i < whole.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(whole.frames[i].shown == changed.frames[i].shown);  // the same pictures
    EXPECT_EQ(whole.frames[i].delay, changed.frames[i].delay);
    EXPECT_LE(changed.frames[i].bytes, whole.frames[i].bytes);
  }
  const auto changedBytes = std::filesystem::file_size(dir.File("r.gif"));
  const auto wholeBytes = std::filesystem::file_size(dir.File("whole.gif"));
  const double ratio = static_cast<double>(wholeBytes) / static_cast<double>(changedBytes);
  std::printf("%s, 3 s: %zu frames; whole frames %ju bytes, changed rectangles %ju bytes (%.2fx)\n",
              c.program, changed.frames.size(), static_cast<std::uintmax_t>(wholeBytes),
              static_cast<std::uintmax_t>(changedBytes), ratio);
  RecordProperty("whole_bytes", static_cast<int>(wholeBytes));
  RecordProperty("changed_bytes", static_cast<int>(changedBytes));
  if (c.changesInPart) {
    EXPECT_GT(ratio, 1.02);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, GifSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                           return std::string(param.param.program);
                         });

// No file besides the ones named: no temporary file left behind.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The writer on its own, at the edges a program seldom reaches: a colour change on screen
// without a pixel change, one only in colours nothing shows, and a picture held longer than a GIF
// delay can say.
TEST(GifWriter, RecolouredPixelsAreRedrawnAndLongDelaysGoOnInEmptyFrames) {
  using namespace host::recording;
  TempDir dir;
  pc::AtomicFile file(dir.File("w.gif"));
  ASSERT_FALSE(file.Open());
  std::string why;
  auto writer = MakeGifWriter(file, {320, 200, 50, true}, why);
  ASSERT_TRUE(writer) << why;
  Picture p;
  p.width = 320;
  p.height = 200;
  p.pixels.assign(64000, 0);
  for (int x = 100; x < 110; ++x) p.pixels[50 * 320 + x] = 7;  // a short line in colour 7
  p.colours[7] = {63, 0, 0};
  struct Step {
    const char* what;
    std::uint64_t samples;
    std::function<void(Picture&)> change;
  };
  const Step kSteps[] = {
      {"first", 1, [](Picture&) {}},
      {"colour 7 turns green", 1,
       [](Picture& q) {
         q.colours[7] = {0, 63, 0};
       }},
      {"colour 200, on no pixel, changes", 1,
       [](Picture& q) {
         q.colours[200] = {9, 9, 9};
       }},
      {"held 800 s", 40000, [](Picture& q) { q.pixels[0] = 7; }},
  };
  std::vector<Screen> shown;
  for (const Step& step : kSteps) {
    step.change(p);
    ASSERT_TRUE(writer->Write(p, step.samples)) << writer->Error();
    Screen screen;
    for (std::uint8_t index : p.pixels) {
      const auto& c = p.colours[index];
      screen.push_back(
          {pc::dac::Expand6(c.red), pc::dac::Expand6(c.green), pc::dac::Expand6(c.blue)});
    }
    shown.push_back(std::move(screen));
  }
  ASSERT_TRUE(writer->Finish()) << writer->Error();
  writer.reset();
  ASSERT_FALSE(file.Commit());

  const GifAnimation gif = DecodeGif(dir.File("w.gif"));
  // The recoloured line alone, with its own colours; an empty frame for the unseen colour;
  // the held picture for 65535 hundredths and an empty frame for the rest of its 80000.
  struct Expected {
    int left, top, width, height, delay;
    std::size_t picture;
  };
  constexpr Expected kFrames[] = {{0, 0, 320, 200, 2, 0},
                                  {100, 50, 10, 1, 2, 1},
                                  {0, 0, 1, 1, 2, 2},
                                  {0, 0, 1, 1, 65535, 3},
                                  {0, 0, 1, 1, 80000 - 65535, 3}};
  ASSERT_EQ(gif.frames.size(), std::size(kFrames));
  for (std::size_t i = 0; i < std::size(kFrames); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const GifFrame& f = gif.frames[i];
    const Expected& e = kFrames[i];
    EXPECT_EQ(f.left, e.left);
    EXPECT_EQ(f.top, e.top);
    EXPECT_EQ(f.width, e.width);
    EXPECT_EQ(f.height, e.height);
    EXPECT_EQ(f.delay, e.delay);
    EXPECT_TRUE(f.shown == shown[e.picture]);
  }
  EXPECT_TRUE(gif.frames[1].localColours);
}

// The GIF's clock at a rate that does not divide 100: after k samples of N a second the
// recording has run 100 k / N hundredths, and the frames' delays add up to that time rounded to
// the nearest hundredth, so a frame's delay is the difference of two rounded times and the
// rounding never accumulates. These rates never fall on a half: 200 k / N is never odd.
std::int64_t RoundedHundredths(std::uint64_t samples, int fps) {
  return std::llround(100.0L * static_cast<long double>(samples) / fps);
}

// The delays of a file, read by giflib and by ImageMagick, which must agree.
std::vector<int> DelaysOf(const TempDir& dir, const std::string& name) {
  std::vector<int> delays;
  for (const GifFrame& f : DecodeGif(dir.File(name)).frames) delays.push_back(f.delay);
  EXPECT_EQ(ImageMagickDelays(dir, name), delays);
  return delays;
}

struct DelayCase {
  int fps;
  std::vector<int> oneSampleDelays;  // of pictures one sample long each, worked out by hand
};

// 30: 3.33 6.67 10 13.33 16.67 20 round to 3 7 10 13 17 20. 45: 2.22 4.44 6.67 8.89 11.11
// 13.33 15.56 17.78 20 to 2 4 7 9 11 13 16 18 20. 60 (only the writer takes it, the command line
// refuses it for GIF): 1.67 3.33 5 6.67 8.33 10 to 2 3 5 7 8 10.
const DelayCase kDelayCases[] = {
    {30, {3, 4, 3, 3, 4, 3}},
    {45, {2, 2, 3, 2, 2, 2, 3, 2, 2}},
    {60, {2, 1, 2, 2, 1, 2}},
};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << c.fps << " frames a second";
}

class GifDelays : public testing::TestWithParam<DelayCase> {};

TEST_P(GifDelays, AreTheRunningTimeRoundedToHundredthsFrameByFrame) {
  using namespace host::recording;
  const DelayCase c = GetParam();
  // The hand-worked pictures of one sample each, then pictures of longer and mixed lengths.
  std::vector<std::uint64_t> lengths(c.oneSampleDelays.size(), 1);
  for (const std::uint64_t n : {2, 5, 1, 7, 3, 1, 1, 4, 11, 2, 1, 6}) lengths.push_back(n);
  TempDir dir;
  pc::AtomicFile file(dir.File("d.gif"));
  ASSERT_FALSE(file.Open());
  std::string why;
  auto writer = MakeGifWriter(file, {64, 40, c.fps, true}, why);
  ASSERT_TRUE(writer) << why;
  Picture p;
  p.width = 64;
  p.height = 40;
  p.pixels.assign(64 * 40, 0);
  p.colours[1] = {63, 63, 0};
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    p.pixels[i] = 1;  // every picture differs from the one before
    ASSERT_TRUE(writer->Write(p, lengths[i])) << writer->Error();
  }
  ASSERT_TRUE(writer->Finish()) << writer->Error();
  writer.reset();
  ASSERT_FALSE(file.Commit());

  const std::vector<int> delays = DelaysOf(dir, "d.gif");
  ASSERT_EQ(delays.size(), lengths.size());
  for (std::size_t i = 0; i < c.oneSampleDelays.size(); ++i) {
    EXPECT_EQ(delays[i], c.oneSampleDelays[i]) << "picture " << i;
  }
  std::uint64_t samples = 0;
  std::int64_t shown = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "picture " << i << ", " << lengths[i] << " samples");
    samples += lengths[i];
    const auto fps = static_cast<std::uint64_t>(c.fps);
    ASSERT_FALSE(200 * samples % fps == 0 && 200 * samples / fps % 2 == 1) << "a half";
    shown += delays[i];
    EXPECT_EQ(shown, RoundedHundredths(samples, c.fps)) << "after " << samples << " samples";
  }
}

INSTANTIATE_TEST_SUITE_P(RatesThatDoNotDivide100, GifDelays, testing::ValuesIn(kDelayCases),
                         [](const testing::TestParamInfo<DelayCase>& param) {
                           return std::to_string(param.param.fps) + "fps";
                         });

// The same through the command line: keyloop's frames last 1.65 samples at 30 a second and
// 2.47 at 45, so its pictures end on samples of every residue; the file's running time is
// always a rounded time, and in all it is the run's length rounded.
TEST(Recording, AGifAt30Or45FramesASecondKeepsTheRoundedRunningTime) {
  for (const int fps : {30, 45}) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    TempDir dir;
    const RunResult r = RunProgram("keyloop",
                                   {"--video=none", "--ticks-per-frame=1", "--frames=40",
                                    "--record=r.gif", "--record-fps=" + std::to_string(fps)},
                                   dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int> delays = DelaysOf(dir, "r.gif");
    std::int64_t shown = 0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
      shown += delays[i];
      const auto samples = static_cast<std::uint64_t>(std::llround(shown * fps / 100.0));
      EXPECT_EQ(shown, RoundedHundredths(samples, fps)) << "after frame " << i;
    }
    // 40 frames of one tick at the PC's default rate, 65536 cycles each.
    const std::uint64_t runSamples =
        (2 * 40 * 65536ull * static_cast<std::uint64_t>(fps) + kCyclesPerSecond) /
        (2 * kCyclesPerSecond);
    EXPECT_EQ(shown, RoundedHundredths(runSamples, fps));
    EXPECT_GT(delays.size(), 20u);
  }
}

TEST(Recording, EndedBySigtermLeavesACompleteFileOfTheRunsLength) {
  TempDir dir;
  const int pid = SpawnProgram("keyloop", {"--video=none", "--record=r.gif"}, dir.Path().string(),
                               "out.txt", "err.txt");
  const auto started = std::chrono::steady_clock::now();
  // Half a second into its frame loop.
  ASSERT_TRUE(WaitForText(pid, dir.File("err.txt"), "message while in graphics", 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 20), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"err.txt", "out.txt", "r.gif"}));
  const GifAnimation gif = DecodeGif(dir.File("r.gif"));
  int total = 0;
  for (const GifFrame& f : gif.frames) total += f.delay;
  // The real clock: the recording lasts about as long as the program ran.
  EXPECT_GE(total, 50);
  EXPECT_LE(total, seconds * 100 + 1);
}

TEST(Recording, WhatAKillLeftIsRemovedByTheNextRecordingOfTheSameFile) {
  // kill -9 leaves no chance to remove the temporary file; the next recording of the same target
  // finds its writer gone and removes it.
  std::vector<std::string> files = {"r.gif"};
  if (VGA_HAVE_FFMPEG) files.insert(files.end(), {"r.mp4", "r.webm"});
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TempDir dir;
    const int pid = SpawnProgram("keyloop", {"--video=none", "--record=" + file},
                                 dir.Path().string(), "out.txt", "err.txt");
    ASSERT_TRUE(WaitForText(pid, dir.File("err.txt"), "message while in graphics", 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(WaitForExit(pid, 20), 128 + SIGKILL);
    const std::vector<std::string> left = FilesIn(dir);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_TRUE(left[2].starts_with(file + ".tmp-")) << left[2];

    const RunResult r = RunProgram("keyloop", {"--video=none", "--frames=3", "--record=" + file},
                                   dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"err.txt", "out.txt", file}));
  }
}

TEST(Recording, ATargetThatCannotBeWrittenStopsTheProgramBeforeItStarts) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.gif"));
  {
    std::FILE* f = std::fopen(dir.File("locked.gif").c_str(), "w");
    std::fclose(f);
    ::chmod(dir.File("locked.gif").c_str(), 0444);
  }
  std::vector<std::string> targets = {"no/such/dir/r.gif", "folder.gif", "locked.gif"};
  if (VGA_HAVE_FFMPEG) targets.insert(targets.end(), {"no/such/dir/r.mp4", "no/such/dir/r.webm"});
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const RunResult r = RunProgram("keyloop", {"--video=none", "--frames=2", "--record=" + target},
                                   dir.Path().string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("message while in graphics"), std::string::npos) << r.err;
  }
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"folder.gif", "locked.gif"}));
  EXPECT_EQ(std::filesystem::file_size(dir.File("locked.gif")), 0u);
}

TEST(Recording, ACommandLineItCannotRecordIsRefusedWithWhatWorks) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case kCases[] = {
      {{"--record=r.avi"}, ".gif, .mp4 or .webm"},
      {{"--record=r"}, ".gif, .mp4 or .webm"},
      {{"--record=dir.gif/r"}, ".gif, .mp4 or .webm"},
      {{"--record=r.gif", "--record-fps=60"}, "at most 50"},
      {{"--record-format=gif", "--record-fps=51"}, "at most 50"},
      {{"--record-format=mov"}, "'mov' for --record-format"},
      {{"--record=r.mp4", "--record-fps=0"}, "'0' for --record-fps"},
      {{"--record=r.mp4", "--record-scale=9"}, "'9' for --record-scale"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    TempDir dir;
    std::vector<std::string> args = {"--video=none", "--frames=2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunProgram("keyloop", args, dir.Path().string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(FilesIn(dir).empty());
  }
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

TEST(FrameLoop, ARecordingOnTheRealClockFollowsThePace) {
  // keyloop's marker moves 10 pixels a frame. At 70 frames a second, a GIF's samples 1/50 s
  // apart are one or two frames apart, and now and then three; run as fast as it draws, the loop
  // would draw hundreds of frames between two samples and the marker would land anywhere.
  TempDir dir;
  const RunResult r = RunProgram("keyloop", {"--video=none", "--max-fps=70", "--seconds=1.5",
                                             "--record=r.gif"},
                                 dir.Path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const GifAnimation gif = DecodeGif(dir.File("r.gif"));
  ASSERT_GE(gif.frames.size(), 40u);
  const auto marker = [&gif](const GifFrame& frame) {
    for (int x = 0; x < gif.width; ++x)
      if (frame.shown[x] != Rgb{0, 0, 0}) return x;
    return -1;
  };
  int steps = 0, frames = 0;
  for (std::size_t i = 1; i < gif.frames.size(); ++i) {
    const int from = marker(gif.frames[i - 1]), to = marker(gif.frames[i]);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    const int moved = ((to - from) % 320 + 320) % 320 / 10;  // frames drawn between the two
    // A sample's frame lasts its delay: a frame that lasted two samples may be followed by one
    // that moved twice as far.
    const int samples = std::max(1, gif.frames[i - 1].delay / 2);
    EXPECT_GE(moved, 1) << "sample " << i;
    EXPECT_LE(moved, 3 * samples) << "sample " << i;
    steps += moved;
    frames += samples;
  }
  // On the whole, 70 frames for 50 samples.
  EXPECT_NEAR(static_cast<double>(steps) / frames, 70.0 / 50.0, 0.15);
}

}  // namespace
