// Each graphics program's --help as a user reads it: the files it reads, the keys it answers,
// that lens and tritest wait for Enter; and the short option forms through a real start.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

struct HelpCase {
  const char* program;
  std::vector<const char*> mentions;  // besides the common options, keys and exit codes
};

const HelpCase kHelp[] = {
    {"leaftorus", {"torus.cof", "leaves.pcx", "fargetab.bla", "any key"}},
    {"stonetorus", {"torus.cof", "stein.pcx", "stein.bla", "any key"}},
    {"rotolight", {"grit.pcx", "32phong.pcx", "stein.pcx", "stein.bla", "any key"}},
    {"tunnel", {"x_stein.pcx", "any key"}},
    {"lens", {"anyh.pcx", "lens1_.pcx", "waits for Enter", "start the glow"}},
    {"tritest", {"waits for Enter", "Enter           end (other keys are ignored)"}},
};

TEST(ProgramHelp, SaysWhatEachProgramReadsAndAnswers) {
  TempDir dir;
  for (const HelpCase& c : kHelp) {
    SCOPED_TRACE(c.program);
    for (const char* form : {"--help", "-h"}) {
      const RunResult r = RunProgram(c.program, {form}, dir.Path().string());
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.rfind(std::string("Usage: ") + c.program + " [options]\n", 0), 0u);
      for (const char* text : c.mentions) EXPECT_NE(r.out.find(text), std::string::npos) << text;
      for (const char* common : {"Alt+Enter, F11", "F12", "Exit codes:", "--frames=N"}) {
        EXPECT_NE(r.out.find(common), std::string::npos) << common;
      }
    }
  }
}

TEST(ProgramHelp, VersionAndABadLineInShortAndLongForms) {
  TempDir dir;
  for (const char* form : {"--version", "-V"}) {
    const RunResult r = RunProgram("tunnel", {form}, dir.Path().string());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "tunnel " VGA_VERSION "\n");
  }
  // A value given as the next argument is taken; a missing one is a bad line, told briefly.
  const RunResult run =
      RunProgram("tunnel", {"--video", "none", "--frames", "2"}, dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const RunResult bad = RunProgram("tunnel", {"--video", "none", "--frames"}, dir.Path().string());
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err,
            "tunnel: option '--frames' needs a value (N)\n"
            "Usage: tunnel [options]\n"
            "'tunnel --help' lists the options, keys and files.\n");
}

}  // namespace
