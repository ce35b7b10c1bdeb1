// What a user is told when something is not there: no display for the window, picture files
// missing from the current folder (one line each once the screen is text again, and where the
// asset pack is when none of the program's files is there).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/asset_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

TEST(Feedback, NoDisplayForTheWindowIsOneLineOfOurOwn) {
  TempDir dir;
  // Without a display or a runtime folder SDL's Wayland probe used to add a line of its own.
  const RunResult r =
      RunProgram("/usr/bin/env",
                 {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR", "-u",
                  "SDL_VIDEODRIVER", BinPath("tunnel"), "--video=window", "--frames=1"},
                 dir.Path().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("tunnel: cannot open a window: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

struct MissingCase {
  const char* program;
  std::vector<std::string> present;  // copied from the asset pack; the others are missing
  const char* err;                   // "@" stands for the line naming the asset pack
  int exitCode;
};

const MissingCase kMissing[] = {
    {"tunnel", {}, "x_stein.pcx not found: drawn black\n@", 0},
    {"tunnel", {"x_stein.pcx"}, "", 0},
    {"lens", {}, "anyh.pcx not found: drawn black\nlens1_.pcx not found: drawn black\n@", 0},
    {"lens", {"anyh.pcx"}, "lens1_.pcx not found: drawn black\n", 0},
    {"rotolight",
     {"grit.pcx", "stein.bla"},
     "32phong.pcx not found: drawn black\nstein.pcx not found: drawn black\n",
     0},
    {"rotolight",
     {},
     "grit.pcx not found: drawn black\n32phong.pcx not found: drawn black\n"
     "stein.pcx not found: drawn black\nstein.bla not found and stein.pcx could not be read (not "
     "found): shade table built from black, as no picture was read\n@",
     0},
    {"leaftorus", {"torus.cof", "fargetab.bla"}, "leaves.pcx not found: drawn black\n", 0},
    {"stonetorus",
     {"torus.cof"},
     "stein.pcx not found: drawn black\n"
     "stonetorus: stein.pcx could not be read (not found), so stein.bla was not written\n",
     0},
    // The engine's own message for the mesh, then where the files are.
    {"leaftorus", {}, "File not found torus.cof\n@", 1},
};

TEST(Feedback, EachMissingPictureIsOneLineAndAnEmptyFolderNamesTheAssetPack) {
  for (const MissingCase& c : kMissing) {
    TempDir dir;
    SCOPED_TRACE(std::string(c.program) + " with " + ::testing::PrintToString(c.present));
    const auto notInPack = CopyAssets(dir, c.present);
    if (!notInPack.empty()) GTEST_SKIP() << MissingAssetsReason(notInPack);
    const RunResult r = RunProgram(c.program, {"--video=none", "--frames=2", "--ticks-per-frame=1"},
                                   dir.Path().string());
    EXPECT_EQ(r.exitCode, c.exitCode);
    std::string expected = c.err;
    if (const auto at = expected.find('@'); at != std::string::npos) {
      // The pack is the build's, beside its programs.
      const std::string pack =
          (std::filesystem::path(BinPath(c.program)).parent_path().parent_path() / "assets")
              .string();
      expected.replace(at, 1,
                       std::string(c.program) + ": none of its files is in " +
                           std::filesystem::canonical(dir.Path()).string() +
                           "; the asset pack is " + pack + "\n");
    }
    EXPECT_EQ(r.err, expected);
  }
}

}  // namespace
