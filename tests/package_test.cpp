// The installed package as a user meets it: this build installed into a staging folder (the
// fixture before these tests, tests/package/stage.cmake), and nothing else of the tree used.
//  - each example of examples/ configured with find_package(VgaSuite), built and run headless on
//    the virtual clock by examples/screenshots.sh, its picture held against the one committed
//    beside it, its --version, --help and manual page naming its own name and version;
//  - plasma built the same way with one compiler line and pkg-config's flags;
//  - the installed headers exactly the public ones, each compiling on its own with the warnings
//    on in a consumer that sets no standard and no include folder of its own;
//  - every code block of the engine guide (docs/engine.md) built with its own CMake block, and
//    run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/asset_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/screenshot_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const fs::path kSource = VGA_SOURCE_DIR;
const fs::path kStaging = VGA_STAGING;
const std::string kCMake = VGA_CMAKE;
const std::string kCompiler = VGA_CXX_COMPILER;
// What a consumer adds to see every mistake of a header: the warnings, as errors.
constexpr const char* kWarnings = "-Wall -Wextra -Wpedantic -Werror";

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The version an example's CMakeLists.txt gives its project, which vga_add_program passes on.
std::string ProjectVersion(const std::string& example) {
  std::smatch match;
  const std::string text = Text(kSource / "examples" / example / "CMakeLists.txt");
  if (!std::regex_search(text, match, std::regex(R"(project\(\w+ VERSION ([0-9.]+))"))) return "";
  return match[1];
}

// examples/screenshots.sh on the staged package: `with` is cmake or pkg-config; the programs
// are built into work/NAME/NAME and their pictures written into out/.
RunResult RunScreenshots(const std::string& with, const fs::path& work, const fs::path& out,
                         const std::string& example) {
  return RunProgram(
      "/usr/bin/env",
      {"WITH=" + with, "PREFIX=" + kStaging.string(), "WORK=" + work.string(),
       "OUT_DIR=" + out.string(), "FIXTURES=" + kMeshFixtures.string(), "CXX=" + kCompiler,
       (kSource / "examples" / "screenshots.sh").string(), example},
      work.string());
}

void ExpectGoldenPicture(const fs::path& out, const std::string& example) {
  const IndexedImage golden =
      ReadIndexedPng((kSource / "examples" / example / (example + ".png")).string());
  ExpectSamePicture(ReadIndexedPng((out / (example + ".png")).string()), golden);
}

class Example : public testing::TestWithParam<const char*> {};

TEST_P(Example, BuildsOnTheInstalledPackageAloneAndDrawsItsPicture) {
  const std::string name = GetParam();
  TempDir dir;
  const RunResult r = RunScreenshots("cmake", dir.Path(), dir.Path() / "out", name);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectGoldenPicture(dir.Path() / "out", name);

  // Its own name and version wherever the program says who it is.
  const std::string program = (dir.Path() / name / name).string();
  const std::string version = ProjectVersion(name);
  ASSERT_FALSE(version.empty());
  const RunResult shown = RunProgram(program, {"--version"}, dir.File(""));
  EXPECT_EQ(shown.out, name + " " + version + "\n");
  const RunResult help = RunProgram(program, {"--help"}, dir.File(""));
  EXPECT_EQ(help.out.rfind("Usage: " + name + " [options]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n" + name + " " + version + ", on the VGA suite " VGA_VERSION "\n"),
            std::string::npos)
      << help.out;
  const fs::path page = dir.Path() / name / (name + ".1");
  if (!fs::exists("/usr/bin/help2man")) GTEST_SKIP() << "no help2man: no manual page to check";
  EXPECT_NE(Text(page).find("\"" + name + " " + version + "\""), std::string::npos)
      << "the manual page's title line names the program and its version";
}

INSTANTIATE_TEST_SUITE_P(EveryExample, Example, testing::Values("plasma", "globe", "meshshow"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

TEST(ExamplePictures, ExamplesHoldOnePictureForEachExampleTested) {
  std::set<std::string> pictures;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "examples")) {
    if (entry.path().extension() == ".png") pictures.insert(entry.path().stem().string());
  }
  EXPECT_EQ(pictures, (std::set<std::string>{"plasma", "globe", "meshshow"}));
}

TEST(PkgConfig, PlasmaBuiltWithOneCompilerLineDrawsTheSamePicture) {
  TempDir dir;
  const RunResult r = RunScreenshots("pkg-config", dir.Path(), dir.Path() / "out", "plasma");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectGoldenPicture(dir.Path() / "out", "plasma");
  const RunResult shown = RunProgram((dir.Path() / "plasma" / "plasma").string(), {"-V"}, "");
  EXPECT_EQ(shown.out, "plasma " + ProjectVersion("plasma") + "\n");
}

TEST(MeshshowExample, AnswersAMissingFileAsABadCommandLine) {
  TempDir dir;
  ASSERT_EQ(RunScreenshots("cmake", dir.Path(), dir.Path() / "out", "meshshow").exitCode, 0);
  const std::string program = (dir.Path() / "meshshow" / "meshshow").string();
  for (const std::vector<std::string>& files : {std::vector<std::string>{}, {"a.obj", "b.obj"}}) {
    std::vector<std::string> args = files;
    args.push_back("--video=none");
    const RunResult r = RunProgram(program, args, dir.File(""));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "meshshow: one mesh file, please\nUsage: meshshow [options] FILE\n");
  }
  const RunResult missing = RunProgram(program, {"nosuch.obj", "--video=none"}, dir.File(""));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nosuch.obj"), std::string::npos) << missing.err;
}

std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// A CMake project that only finds the package, builds `program` and nothing else.
std::string ConsumerProject(const std::string& name, const std::string& body) {
  return "cmake_minimum_required(VERSION 3.20)\nproject(" + name +
         " LANGUAGES CXX)\nfind_package(VgaSuite 1.0 CONFIG REQUIRED)\n" + body;
}

// Configures and builds the project in `dir` against the staged package.
RunResult ConfigureAndBuild(const TempDir& dir, const std::vector<std::string>& settings = {}) {
  std::vector<std::string> configure = {"-S",
                                        dir.File(""),
                                        "-B",
                                        dir.File("build"),
                                        "-DCMAKE_PREFIX_PATH=" + kStaging.string(),
                                        "-DCMAKE_CXX_COMPILER=" + kCompiler,
                                        "-DVGA_BROWSER=OFF"};
  configure.insert(configure.end(), settings.begin(), settings.end());
  RunResult r = RunProgram(kCMake, configure, dir.File(""));
  if (r.exitCode != 0) return r;
  return RunProgram(kCMake, {"--build", dir.File("build"), "-j", "4"}, dir.File(""));
}

TEST(PublicHeaders, TheInstalledOnesAreThePublicOnesAndEachCompilesOnItsOwn) {
  const fs::path includes = kStaging / "include" / "vga-suite";
  std::set<std::string> installed;
  for (const auto& entry : fs::recursive_directory_iterator(includes)) {
    if (entry.is_regular_file()) installed.insert(fs::relative(entry.path(), includes).string());
  }
  ASSERT_EQ(installed, Words(VGA_PUBLIC_HEADERS));
  for (const std::string& header : installed) {
    // A program's entry is the host's one installed header; its session, options, backends and
    // recordings stay inside the library.
    if (header.rfind("host/", 0) == 0) {
      EXPECT_EQ(header, "host/program.h");
    }
  }

  TempDir dir;
  std::string sources;
  for (const std::string& header : installed) {
    std::string name = header;
    for (char& c : name) c = c == '/' || c == '.' ? '_' : c;
    std::ofstream(dir.File(name + ".cpp")) << "#include \"" << header << "\"\n";
    sources += " " + name + ".cpp";
  }
  std::ofstream(dir.File("CMakeLists.txt")) << ConsumerProject(
      "headers", "add_library(headers OBJECT" + sources +
                     ")\ntarget_link_libraries(headers PRIVATE VgaSuite::engine VgaSuite::host "
                     "VgaSuite::meshimport)\ntarget_compile_options(headers PRIVATE " +
                     kWarnings + ")\n");
  const RunResult r = ConfigureAndBuild(dir);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

struct CodeBlock {
  std::string language;
  std::string text;
};

std::vector<CodeBlock> FencedBlocks(const std::string& markdown) {
  std::vector<CodeBlock> blocks;
  std::istringstream in(markdown);
  std::string line;
  CodeBlock* open = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), ""});
        open = &blocks.back();
      }
    } else if (open) {
      open->text += line + "\n";
    }
  }
  return blocks;
}

TEST(Guide, EveryCodeBlockBuildsOnTheInstalledPackageAndRuns) {
  const std::vector<CodeBlock> blocks = FencedBlocks(Text(kSource / "docs" / "engine.md"));
  TempDir dir;
  // The guide's own CMake block builds its first program (hello.cpp); each further C++ block is
  // a program named by its opening comment ("// torus: ...").
  std::string project;
  std::vector<std::string> programs;
  for (const CodeBlock& block : blocks) {
    if (block.language == "cmake") {
      ASSERT_TRUE(project.empty()) << "one CMake block";
      project = block.text;
    } else if (block.language == "cpp") {
      std::smatch match;
      ASSERT_TRUE(std::regex_search(block.text, match, std::regex(R"(^// (\w+):)")))
          << "a C++ block opens with its program's name:\n"
          << block.text;
      programs.push_back(match[1]);
      std::ofstream(dir.File(programs.back() + ".cpp")) << block.text;
    }
  }
  ASSERT_FALSE(project.empty());
  ASSERT_GE(programs.size(), 4u);
  ASSERT_NE(project.find("vga_add_program(" + programs[0] + " SOURCES " + programs[0] + ".cpp"),
            std::string::npos)
      << project;
  for (std::size_t i = 1; i < programs.size(); ++i) {
    project += "vga_add_program(" + programs[i] + " SOURCES " + programs[i] + ".cpp)\n";
  }
  std::ofstream(dir.File("CMakeLists.txt")) << project;
  const RunResult built = ConfigureAndBuild(dir, {std::string("-DCMAKE_CXX_FLAGS=") + kWarnings});
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

  // Run where the asset pack is (the 3D block loads the pack's torus and leaves).
  TempDir run;
  const std::vector<std::string> missing = CopyAssets(run, {"torus.cof", "leaves.pcx"});
  ASSERT_TRUE(missing.empty()) << MissingAssetsReason(missing);
  // What the guide's comments say the blocks print, worked out by hand: the edge's columns
  // 10, 10.75, 11.5, 12.25 rounded down; 250 + 10 wrapped at 256; a picture's 65535 bytes and
  // a shade table's 16384 out of the default 16 MiB.
  const std::map<std::string, std::string> printed = {
      {"fixed", "10 10 11 12 \ncolumn 4\nsin 1.0, -25536, 63\n"},
      {"heap", "taken: 81919\nfree: 16695297\n"},
  };
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const RunResult r =
        RunProgram(dir.File("build/" + program),
                   {"--video=none", "--frames=3", "--ticks-per-frame=5"}, run.File(""));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (printed.count(program)) {
      EXPECT_EQ(r.out, printed.at(program));
    }
  }
}

}  // namespace
