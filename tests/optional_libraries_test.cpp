// The optional libraries, and Assimp, are opened only by the runs that use them. Linked as usual,
// SDL2, FFmpeg's libraries and libchafa would be mapped and relocated by the dynamic loader before
// the first frame of every run, over a hundred libraries, where a headless run needs none; the
// loader's own report (LD_DEBUG=libs) tells which a run opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/asset_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

constexpr const char* kOptional[] = {"libSDL2",    "libavcodec", "libavformat", "libavutil",
                                     "libswscale", "libchafa",   "libglib"};

// The program's run with the loader reporting every library it looks for.
RunResult RunReporting(const TempDir& dir, const std::string& program,
                       std::vector<std::string> args) {
  args.insert(args.begin(), {"LD_DEBUG=libs", BinPath(program)});
  return RunProgram("/usr/bin/env", args, dir.Path().string());
}

bool Opened(const RunResult& r, const std::string& library) {
  return r.err.find("find library=" + library) != std::string::npos;
}

TEST(OptionalLibraries, AHeadlessRunOfEveryProgramOpensNone) {
  TempDir dir;
  if (const auto missing =
          CopyAssets(dir, {"torus.cof", "leaves.pcx", "fargetab.bla", "stein.pcx", "grit.pcx",
                           "32phong.pcx", "x_stein.pcx", "anyh.pcx", "lens1_.pcx"});
      !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  for (const char* program :
       {"leaftorus", "stonetorus", "rotolight", "tunnel", "lens", "tritest"}) {
    SCOPED_TRACE(program);
    const RunResult r =
        RunReporting(dir, program, {"--video=none", "--frames=1", "--ticks-per-frame=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    ASSERT_TRUE(Opened(r, "libpng16")) << "the loader said nothing: " << r.err.substr(0, 500);
    for (const char* library : kOptional) EXPECT_FALSE(Opened(r, library)) << library;
  }
}

// Assimp and what it brings are opened only by the mesh import's child, for a file in one of
// Assimp's formats: meshview showing a .cof maps none of them.
TEST(OptionalLibraries, MeshviewShowingACofOpensNoAssimp) {
  if (!std::filesystem::exists(BinPath("meshview"))) GTEST_SKIP() << "built without meshview";
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"torus.cof"}); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const RunResult r = RunReporting(
      dir, "meshview", {"--video=none", "--frames=1", "--ticks-per-frame=1", "torus.cof"});
  ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
  ASSERT_TRUE(Opened(r, "libmeshoptimizer")) << "the loader said nothing: " << r.err.substr(0, 500);
  EXPECT_FALSE(Opened(r, "libassimp"));
  EXPECT_EQ(r.err.find("libmeshimport_assimp"), std::string::npos);
}

TEST(OptionalLibraries, AVideoRecordingOpensFfmpegsLibraries) {
  if (!VGA_HAVE_FFMPEG) GTEST_SKIP() << "built without FFmpeg's libraries";
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"x_stein.pcx"}); !missing.empty()) {
    GTEST_SKIP() << MissingAssetsReason(missing);
  }
  const RunResult r = RunReporting(
      dir, "tunnel", {"--video=none", "--frames=3", "--ticks-per-frame=1", "--record=t.mp4"});
  ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
  for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale"}) {
    EXPECT_TRUE(Opened(r, library)) << library;
  }
  EXPECT_FALSE(Opened(r, "libSDL2"));
}

}  // namespace
