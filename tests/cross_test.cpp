// A cross build's programs held against this machine's own (make test-cross). This test is built
// only in a cross build, and runs there under the emulator: each run of the table is made twice,
// in folders of their own that hold the same asset pack, once by the reference build's program
// (VGA_REFERENCE_BUILD, a build for this machine) and once by the cross build's (under its
// emulator), and the two must leave the same: the exit code, standard output and error, the same
// files, every screenshot with the same pixels and palette and every other file byte for byte.
// An option that writes one more file needs only its argument in a run to be compared too. The
// converters run the same way on the shared fixtures, and the asset pack the cross build made
// must be the reference build's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const fs::path kReference = VGA_REFERENCE_BUILD;

// A run of one program in a folder holding the asset pack and the named files (fixtures, copied
// in under their own names, so that both runs name them alike), writing at least `output`.
struct ProgramRun {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::vector<fs::path> files;
  std::string output;
};

// gtest names a run by its name and arguments when it fails.
void PrintTo(const ProgramRun& run, std::ostream* out) {
  *out << run.program;
  for (const std::string& arg : run.args) *out << ' ' << arg;
}

// Every file of a folder and its bytes.
std::map<std::string, std::vector<std::uint8_t>> FilesOf(const fs::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  return files;
}

void CopyInto(const TempDir& dir, const fs::path& from) {
  if (fs::is_directory(from)) {
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), dir.Path() / entry.path().filename());
    }
  } else {
    fs::copy_file(from, dir.Path() / from.filename());
  }
}

// The program of the reference build, or this build's (run under the emulator).
RunResult RunIn(const TempDir& dir, const ProgramRun& run, bool reference) {
  CopyInto(dir, kReference / "assets");
  for (const fs::path& file : run.files) CopyInto(dir, file);
  const std::string program =
      reference ? (kReference / "bin" / run.program).string() : BinPath(run.program);
  // Enter answers the prompts of lens and tritest; the others get no input, which a program
  // that ends before it is written would refuse with SIGPIPE.
  const bool prompts = run.program == "lens" || run.program == "tritest";
  return RunProgram(program, run.args, dir.Path().string(), prompts ? "\n" : "");
}

// The two runs left the same; pictures are compared by what they show.
void ExpectSameOutcome(const ProgramRun& run) {
  TempDir here, there;
  const RunResult expected = RunIn(here, run, true);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  ASSERT_TRUE(fs::exists(here.Path() / run.output)) << run.output << " not written";
  const RunResult cross = RunIn(there, run, false);
  EXPECT_EQ(cross.exitCode, expected.exitCode);
  EXPECT_EQ(cross.out, expected.out);
  EXPECT_EQ(cross.err, expected.err);
  const auto expectedFiles = FilesOf(here.Path()), crossFiles = FilesOf(there.Path());
  std::vector<std::string> expectedNames, crossNames;
  for (const auto& [name, bytes] : expectedFiles) expectedNames.push_back(name);
  for (const auto& [name, bytes] : crossFiles) crossNames.push_back(name);
  ASSERT_EQ(crossNames, expectedNames);
  for (const auto& [name, bytes] : expectedFiles) {
    SCOPED_TRACE(name);
    if (fs::path(name).extension() == ".png") {
      ExpectSamePicture(ReadIndexedPng(there.File(name)), ReadIndexedPng(here.File(name)));
    } else {
      EXPECT_TRUE(crossFiles.at(name) == bytes) << name << " differs";
    }
  }
}

std::string Name(const testing::TestParamInfo<ProgramRun>& info) {
  return info.param.name;
}

// A headless run of `frames` frames with the virtual clock advancing `ticks` a frame, its
// screenshot in shot.png.
ProgramRun Headless(const std::string& name, const std::string& program, std::uint32_t frames,
                    std::uint32_t ticks, std::vector<fs::path> files = {},
                    std::vector<std::string> before = {}) {
  before.insert(before.end(),
                {"--video=none", "--frames=" + std::to_string(frames),
                 "--ticks-per-frame=" + std::to_string(ticks), "--screenshot=shot.png"});
  return {name, program, before, files, "shot.png"};
}

// Frame k sees the tick count (k - 1) * T modulo 2^32: each program once early, and at counts
// past the 32-bit clock's wrap (2^32 - 1, 2^32 itself as 0, a little beyond) and past 2^31, where
// a signed reading of the clock turns negative (tunnel's). What each program makes of the count:
// the torus programs take its low 16 bits times their turning rates, lens its low 16 bits as the
// spot's column, tunnel the whole count as a signed phase, rotolight the difference of two
// counts for its frame-rate report.
constexpr std::uint32_t kWrap = 2147483648u;  // 2^31: two frames of it reach 2^32 = 0
constexpr std::uint32_t kLast = 4294967295u;  // 2^32 - 1

std::vector<ProgramRun> GraphicsRuns() {
  const fs::path suzy = kMeshFixtures / "suzy.obj", ferris = kMeshFixtures / "ferris.obj",
                 part = kMeshFixtures / "part.stl";
  return {
      Headless("leaftorus_first_frame", "leaftorus", 1, 1),
      Headless("leaftorus_at_2pow32", "leaftorus", 3, kWrap),
      Headless("leaftorus_at_2pow32_minus_1", "leaftorus", 2, kLast),
      Headless("leaftorus_past_the_wrap", "leaftorus", 4, 1431655766u),  // 3T = 2^32 + 2
      Headless("stonetorus", "stonetorus", 2, 24),
      Headless("stonetorus_past_the_wrap", "stonetorus", 3, kWrap + 1),  // 2T = 2^32 + 2
      Headless("stonetorus_at_2pow32_minus_1", "stonetorus", 2, kLast),
      Headless("rotolight", "rotolight", 30, 1),
      Headless("rotolight_past_the_wrap", "rotolight", 5, 3000000000u),
      Headless("rotolight_at_2pow32", "rotolight", 3, kWrap),
      Headless("tunnel", "tunnel", 40, 10),
      Headless("tunnel_at_2pow31", "tunnel", 2, kWrap),            // the phase -2^31
      Headless("tunnel_at_2pow32_minus_1", "tunnel", 2, kLast),    // -1
      Headless("tunnel_past_the_wrap", "tunnel", 3, 3000000000u),  // 6e9 - 2^32
      Headless("lens", "lens", 100, 2),
      Headless("lens_at_2pow32_minus_2", "lens", 3, kLast),   // column 65534: no spot
      Headless("lens_past_16_bits", "lens", 2, 65536 + 100),  // column 100
      Headless("lens_past_the_wrap", "lens", 3, kWrap + 50),  // 2^32 + 100: column 100
      {"tritest", "tritest", {"--video=none", "--screenshot=shot.png"}, {}, "shot.png"},
      Headless("meshview_suzy", "meshview", 2, 12, {suzy}, {"suzy.obj"}),
      Headless("meshview_suzy_at_2pow32", "meshview", 3, kWrap, {suzy}, {"suzy.obj"}),
      Headless("meshview_ferris_at_2pow32_minus_1", "meshview", 2, kLast, {ferris}, {"ferris.obj"}),
      Headless("meshview_part", "meshview", 1, 1, {part}, {"part.stl"}),
  };
}

class SameRun : public testing::TestWithParam<ProgramRun> {};

TEST_P(SameRun, LeavesWhatThisMachinesBuildLeaves) {
  const ProgramRun& run = GetParam();
  if (!fs::exists(BinPath(run.program))) GTEST_SKIP() << "built without " << run.program;
  ExpectSameOutcome(run);
}

INSTANTIATE_TEST_SUITE_P(GraphicsPrograms, SameRun, testing::ValuesIn(GraphicsRuns()), Name);

// The converters on every outside mesh and listing: the .cof files and the progress lines.
std::vector<ProgramRun> ConverterRuns() {
  std::vector<ProgramRun> runs;
  for (const char* mesh : {"suzy.obj", "ferris.obj", "part.stl"}) {
    const std::string stem = fs::path(mesh).stem().string();
    const fs::path file = kMeshFixtures / mesh;
    runs.push_back({"mesh2cof_" + stem, "mesh2cof", {mesh, "out.cof"}, {file}, "out.cof"});
    runs.push_back({"mesh2cof_" + stem + "_radius",
                    "mesh2cof",
                    {mesh, "out.cof", "--radius=4000"},
                    {file},
                    "out.cof"});
  }
  // The asset pack's own listing, as the build converts it, and scaled.
  runs.push_back({"asc2cof_torus", "asc2cof", {"torus.asc", "out.cof"}, {}, "out.cof"});
  runs.push_back(
      {"asc2cof_torus_divided", "asc2cof", {"torus.asc", "out.cof", "d", "3"}, {}, "out.cof"});
  if (HaveListingFixtures()) {
    for (const char* listing : {"cube01.asc", "sphere01.asc", "car01.asc"}) {
      const std::string stem = fs::path(listing).stem().string();
      const fs::path file = kListingFixtures / listing;
      // The listings are a few units across: whole numbers need them multiplied.
      runs.push_back({"asc2cof_" + stem, "asc2cof", {listing, "out.cof"}, {file}, "out.cof"});
      runs.push_back({"asc2cof_" + stem + "_multiplied",
                      "asc2cof",
                      {listing, "out.cof", "m", "40"},
                      {file},
                      "out.cof"});
      runs.push_back({"mesh2cof_" + stem, "mesh2cof", {listing, "out.cof"}, {file}, "out.cof"});
    }
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Converters, SameRun, testing::ValuesIn(ConverterRuns()), Name);

// Meshes simplified by meshoptimizer differ on arm64 and s390x: Debian builds its library for
// them with fused multiply-adds (130 in the arm64 library, 244 in the s390x one, none in the
// amd64 one), which round once where two roundings are made here, so the edge collapses come out
// in another order (suzy.obj to 100 faces: 97 faces here, 100 on arm64). The build's own
// -ffp-contract=off cannot reach into Debian's library; until the simplification is code of our
// own these runs are kept, disabled, to be run by hand (--gtest_also_run_disabled_tests).
std::vector<ProgramRun> SimplifiedRuns() {
  std::vector<ProgramRun> runs;
  for (const char* mesh : {"suzy.obj", "ferris.obj", "part.stl"}) {
    runs.push_back({"mesh2cof_" + fs::path(mesh).stem().string() + "_simplified",
                    "mesh2cof",
                    {mesh, "out.cof", "--faces=100"},
                    {kMeshFixtures / mesh},
                    "out.cof"});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(DISABLED_Simplified, SameRun, testing::ValuesIn(SimplifiedRuns()), Name);

// The digest of every table the programs compute in floating point (tests/programs/tables.cpp):
// the extended precision done in integers, the sines of exact fractions of a turn and what is
// rounded from them, over the whole domain of each table.
TEST(CrossTables, EveryTableIsTheReferenceBuildsTable) {
  TempDir dir;
  const RunResult expected =
      RunProgram((kReference / "bin" / "tables").string(), {}, dir.Path().string());
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const RunResult cross = RunProgram("tables", {}, dir.Path().string());
  EXPECT_EQ(cross.exitCode, 0) << cross.err;
  EXPECT_EQ(cross.out, expected.out);
}

// The pack this build's makeassets (and asc2cof, for torus.cof) made, byte for byte.
TEST(CrossAssetPack, IsTheReferenceBuildsPack) {
  const auto expected = FilesOf(kReference / "assets"), made = FilesOf(AssetDir());
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(made.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(made.contains(name));
    EXPECT_TRUE(made.at(name) == bytes) << name << " differs";
  }
}

}  // namespace
