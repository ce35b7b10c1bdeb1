// What a user is told when something is not there: no display for the window, picture files
// missing from the current folder.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
