// The golden pictures: every graphics program run by tools/docs_screenshots.sh, with the settings
// that made the committed docs/*.png, into a folder of the test's own; each picture must show
// exactly the golden one, pixel indices and palette. A golden changes only when someone runs
// that script on purpose and commits the result; this test never writes docs/.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

const std::filesystem::path kSource = VGA_SOURCE_DIR;
constexpr const char* kPrograms[] = {"leaftorus", "stonetorus", "rotolight", "tunnel",
                                     "lens",      "tritest",    "meshview"};
// meshview's picture shows an outside mesh, which the script takes from the fixtures.
const std::filesystem::path kMeshviewMesh = kMeshFixtures / "suzy.obj";

// tools/docs_screenshots.sh on this build's programs, writing into `dir`.
RunResult RunDocsScript(const TempDir& dir, const std::string& name) {
  const std::string build = std::filesystem::path(BinPath(name)).parent_path().parent_path();
  // A cross build's programs run under its emulator, and must draw the same pictures.
  return RunProgram(
      "/usr/bin/env",
      {"BUILD=" + build, "DOCS_DIR=" + dir.Path().string(), "FIXTURES=" + kMeshFixtures.string(),
       "EMULATOR=" + ProgramEmulator(), (kSource / "tools" / "docs_screenshots.sh").string(), name},
      dir.Path().string());
}

class GoldenPicture : public testing::TestWithParam<const char*> {};

TEST_P(GoldenPicture, TheDocsScreenshotIsReproducedExactly) {
  const std::string name = GetParam();
  if (name == "meshview") {
    if (!std::filesystem::exists(BinPath(name))) GTEST_SKIP() << "built without meshview";
  }
  TempDir dir;
  const RunResult r = RunDocsScript(dir, name);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const IndexedImage golden = ReadIndexedPng((kSource / "docs" / (name + ".png")).string());
  const IndexedImage shot = ReadIndexedPng(dir.File(name + ".png"));
  ExpectSamePicture(shot, golden);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, GoldenPicture, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// A program with a screenshot in docs/ but none made by the test (or the other way round) would
// escape the comparison.
TEST(GoldenPictures, DocsHoldsOnePictureForEachProgramTested) {
  std::set<std::string> inDocs, tested(std::begin(kPrograms), std::end(kPrograms));
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "docs")) {
    if (entry.path().extension() == ".png") inDocs.insert(entry.path().stem().string());
  }
  EXPECT_EQ(inDocs, tested);
}

TEST(GoldenPictures, TheScriptRefusesAProgramItDoesNotKnow) {
  TempDir dir;
  const RunResult r = RunDocsScript(dir, "nosuch");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
}

}  // namespace
