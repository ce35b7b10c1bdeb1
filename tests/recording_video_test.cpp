// --record=FILE.mp4 and FILE.webm end to end, decoded by Debian's ffprobe and ffmpeg: the size,
// the frame count the sampling implies, the rate and the length; a frame holds the screenshot of
// the frame current at its time, enlarged to 4:3 by nearest neighbour, within what lossy
// coding costs; an end by SIGTERM leaves a complete file. (Targets that cannot be written are
// refused in recording_test, for every format.)
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/asset_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr std::uint64_t kCyclesPerSecond = 1193182;
constexpr std::uint64_t kTorusDivisor = 11565;  // leaftorus's timer: 45 * 257
const std::vector<std::string> kTorusAssets = {"torus.cof", "leaves.pcx", "fargetab.bla"};

// ffprobe's key=value lines about the video stream and the container.
std::map<std::string, std::string> Probe(const TempDir& dir, const std::string& file) {
  const RunResult r =
      RunProgram("/usr/bin/ffprobe",
                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames,color_space:"
                  "format=duration",
                  "-of", "default=noprint_wrappers=1", file},
                 dir.Path().string());
  if (r.exitCode != 0) throw std::runtime_error("ffprobe: " + r.err);
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// Frame `n` (in display order) as 8-bit RGB, decoded by ffmpeg.
std::vector<std::uint8_t> DecodedFrame(const TempDir& dir, const std::string& file, int n) {
  const RunResult r = RunProgram(
      "/usr/bin/ffmpeg",
      {"-v", "error", "-y", "-i", file, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "frame.rgb"},
      dir.Path().string());
  if (r.exitCode != 0) throw std::runtime_error("ffmpeg: " + r.err);
  return ReadBytes(dir.File("frame.rgb"));
}

// A screenshot enlarged to width x height as a 4:3 recording is: each output pixel takes the
// source pixel under its centre.
std::vector<std::uint8_t> Enlarged(const IndexedImage& shot, int width, int height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int sx = (2 * x + 1) * 320 / (2 * width), sy = (2 * y + 1) * 200 / (2 * height);
      const auto& c = shot.palette.at(shot.At(sx, sy));
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  }
  return rgb;
}

double MeanError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

struct VideoCase {
  const char* file;
  std::vector<std::string> options;
  const char* codec;
  int width, height, fps;
};

// How a case reads in test listings (otherwise GoogleTest prints its bytes).
void PrintTo(const VideoCase& c, std::ostream* os) {
  *os << c.file;
  for (const std::string& option : c.options) *os << ' ' << option;
}

const VideoCase kVideoCases[] = {
    {"r.mp4", {}, "h264", 1280, 960, 60},
    {"r.webm", {}, "vp9", 1280, 960, 60},
    {"r.webm", {"--record-scale=1"}, "vp9", 320, 240, 60},
    {"r.mp4", {"--record-fps=30", "--record-scale=2"}, "h264", 640, 480, 30},
};

class VideoOfTheTorus : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoOfTheTorus, DecodesToTheSampledFramesAtTheirSizeRateAndLength) {
  constexpr unsigned kFrames = 60;  // of 1 tick: 0.58 s
  const VideoCase& c = GetParam();
  TempDir dir;
  const auto missing = CopyAssets(dir, kTorusAssets);
  if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
  auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--video=none", "--ticks-per-frame=1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = RunProgram("leaftorus", args, dir.Path().string());
    if (r.exitCode != 0) throw std::runtime_error(r.err);
  };
  std::vector<std::string> args = c.options;
  args.push_back("--frames=" + std::to_string(kFrames));
  args.push_back(std::string("--record=") + c.file);
  run(args);

  const auto probe = Probe(dir, c.file);
  const std::uint64_t frameCycles = kTorusDivisor;
  const std::uint64_t runCycles = kFrames * frameCycles;
  const std::uint64_t fps = static_cast<std::uint64_t>(c.fps);
  const std::uint64_t samples = (2 * runCycles * fps + kCyclesPerSecond) / (2 * kCyclesPerSecond);
  EXPECT_EQ(probe.at("codec_name"), c.codec);
  EXPECT_EQ(probe.at("width"), std::to_string(c.width));
  EXPECT_EQ(probe.at("height"), std::to_string(c.height));
  EXPECT_EQ(probe.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(probe.at("color_space"), "bt709");
  EXPECT_EQ(probe.at("r_frame_rate"), std::to_string(c.fps) + "/1");
  EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(samples));
  EXPECT_NEAR(std::stod(probe.at("duration")), static_cast<double>(samples) / c.fps, 0.5 / c.fps);

  // Sample j shows frame k = floor(j / fps / frame length) + 1: the decoded frame must come
  // closer to its screenshot than to those of the frames just before and after (about 10 ms
  // of turning away).
  const std::uint64_t j = samples / 2;
  const unsigned k = static_cast<unsigned>(j * kCyclesPerSecond / (fps * frameCycles) + 1);
  const std::vector<std::uint8_t> decoded = DecodedFrame(dir, c.file, static_cast<int>(j));
  double error[3];
  for (unsigned d = 0; d < 3; ++d) {
    run({"--frames=" + std::to_string(k + d - 1), "--screenshot=shot.png"});
    error[d] =
        MeanError(decoded, Enlarged(ReadIndexedPng(dir.File("shot.png")), c.width, c.height));
  }
  std::printf(
      "%s %dx%d at %d: frame %ju, mean error %.2f against frame %u's screenshot, %.2f "
      "and %.2f against the frames before and after\n",
      c.file, c.width, c.height, c.fps, static_cast<std::uintmax_t>(j), error[1], k, error[0],
      error[2]);
  // Lossy coding costs a little everywhere and 4:2:0 colour a little more at the pixels'
  // edges, most at the smallest size; the encoders leave 1 to 2 levels of 255 on average.
  EXPECT_LT(error[1], 2.5);
  EXPECT_LT(error[1], error[0]);
  EXPECT_LT(error[1], error[2]);
}

INSTANTIATE_TEST_SUITE_P(EachFormat, VideoOfTheTorus, testing::ValuesIn(kVideoCases),
                         [](const testing::TestParamInfo<VideoCase>& param) {
                           const VideoCase& c = param.param;
                           return std::string(c.codec) + "_" + std::to_string(c.width) + "x" +
                                  std::to_string(c.height) + "_" + std::to_string(c.fps);
                         });

TEST(VideoRecording, EndedBySigtermLeavesACompleteFile) {
  for (const char* file : {"r.mp4", "r.webm"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    const int pid = SpawnProgram("keyloop", {"--video=none", std::string("--record=") + file},
                                 dir.Path().string(), "out.txt", "err.txt");
    // Half a second into its frame loop.
    ASSERT_TRUE(WaitForText(pid, dir.File("err.txt"), "message while in graphics", 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, 30), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "out.txt", file}));
    const auto probe = Probe(dir, file);
    const int frames = std::stoi(probe.at("nb_read_frames"));
    EXPECT_GE(frames, 30);  // 60 a second
    EXPECT_NEAR(std::stod(probe.at("duration")), frames / 60.0, 0.01);
  }
}

// Opening FFmpeg's libraries and the encoder takes a few tenths of a second before the program
// runs; --seconds counts the program's own run, so the recording is as long as it says.
TEST(VideoRecording, LastsTheSecondsOfTheRunOnTheRealClock) {
  for (const char* file : {"r.mp4", "r.webm"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    const auto started = std::chrono::steady_clock::now();
    const RunResult r =
        RunProgram("keyloop", {"--video=none", "--seconds=1", std::string("--record=") + file},
                   dir.Path().string());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto probe = Probe(dir, file);
    const int frames = std::stoi(probe.at("nb_read_frames"));
    // keyloop is in graphics within milliseconds of its start: 3 frames of 60 are room enough.
    EXPECT_GE(frames, 57);
    EXPECT_LE(frames, seconds * 60 + 1);
  }
}

// An encoder holds whole 1280x960 frames (those it looks ahead at, those that wait as B-frames,
// one for each of its threads), and left to its defaults it took a thread and more for every
// core: an MP4 peaked near 480 MB on 15 cores, a WebM near 380 MB (under the sanitizers).
TEST(VideoRecording, StaysWithinItsMemory) {
  struct Case {
    const char* file;
    long peakMiB;  // resident, under the sanitizers (about 10% above a release build)
  };
  constexpr Case kCases[] = {{"r.mp4", 150}, {"r.webm", 220}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const auto missing = CopyAssets(dir, kTorusAssets);
    if (!missing.empty()) GTEST_SKIP() << MissingAssetsReason(missing);
    const RunResult r =
        RunProgram("peak_memory",
                   {dir.File("peak.txt"), BinPath("leaftorus"), "--video=none",
                    "--ticks-per-frame=1", "--frames=200", std::string("--record=") + c.file},
                   dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::uint8_t> peak = ReadBytes(dir.File("peak.txt"));
    const long peakKiB = std::atol(std::string(peak.begin(), peak.end()).c_str());
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, c.peakMiB * 1024);
  }
}

}  // namespace
