// The suite's programs as installed: this build installed into a staging folder (the staging
// fixture, tests/package/stage.cmake), and, to show that nothing absolute is baked in, once more
// into a folder that is then moved. Every program run from a folder that has nothing to do with
// the suite draws what the build's program draws in the asset pack's folder; stonetorus's shade
// table goes to the user's data folder and rotolight reads it there; a data folder that cannot
// be made, or a $VGA_SUITE_DATA that is no folder, is one line. Then the man pages as man shows
// them, the bash completion as bash completes, and the uninstall.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const fs::path kStaged = VGA_STAGING;

std::string Staged(const std::string& program) {
  return (kStaged / "bin" / program).string();
}

std::string StagedPack() {
  return (kStaged / "share/vga-suite/assets").string();
}

// Runs a program with the environment a user's session might have: $VGA_SUITE_DATA unset unless
// given, $XDG_DATA_HOME as given.
RunResult RunWith(const std::vector<std::string>& environment, const std::string& program,
                  const std::vector<std::string>& args, const std::string& folder,
                  const std::string& input = "") {
  std::vector<std::string> command = {"-u", "VGA_SUITE_DATA"};
  command.insert(command.end(), environment.begin(), environment.end());
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", command, folder, input);
}

// A folder holding a copy of the build's asset pack, as the build's programs are run in.
void CopyPack(const TempDir& dir) {
  for (const auto& entry : fs::directory_iterator(AssetDir()))
    fs::copy_file(entry.path(), dir.Path() / entry.path().filename());
}

bool SamePicture(const std::string& a, const std::string& b) {
  const IndexedImage x = ReadIndexedPng(a), y = ReadIndexedPng(b);
  return x.width == y.width && x.height == y.height && x.pixels == y.pixels &&
         x.palette == y.palette;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kStaged / "bin")) GTEST_SKIP() << "no staged install at " << kStaged;
  }
  std::string Xdg() const { return "XDG_DATA_HOME=" + xdg_.Path().string(); }
  fs::path DataFolder() const { return xdg_.Path() / "vga-suite"; }

  TempDir xdg_;  // the user's data home, fresh for each test
};

struct ProgramRun {
  const char* program;
  std::vector<std::string> args;
  const char* input;
};

const ProgramRun kRuns[] = {
    {"leaftorus", {"--frames=3", "--ticks-per-frame=7"}, ""},
    {"stonetorus", {"--frames=3", "--ticks-per-frame=7"}, ""},
    {"rotolight", {"--frames=3", "--ticks-per-frame=1"}, ""},
    {"tunnel", {"--frames=3", "--ticks-per-frame=10"}, ""},
    {"lens", {"--frames=5", "--ticks-per-frame=2", "--enter-after=0"}, ""},
    {"tritest", {}, "\n"},
#ifdef VGA_HAVE_MESHIMPORT
    {"meshview", {VGA_MESH_FIXTURES "/suzy.obj", "--frames=3", "--ticks-per-frame=40"}, ""},
#endif
};

TEST_F(Installed, EveryProgramDrawsFromAnyFolderWhatItDrawsInThePack) {
  for (const ProgramRun& run : kRuns) {
    SCOPED_TRACE(run.program);
    std::vector<std::string> args = {"--video=none", "--screenshot=s.png"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    TempDir pack, elsewhere;
    CopyPack(pack);
    const RunResult built = RunWith({Xdg()}, BinPath(run.program), args, pack.Path(), run.input);
    const RunResult installed =
        RunWith({Xdg()}, Staged(run.program), args, elsewhere.Path(), run.input);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_EQ(installed.out, built.out);
    EXPECT_EQ(installed.err, "");
    EXPECT_TRUE(SamePicture(elsewhere.File("s.png"), pack.File("s.png")));
  }
}

TEST_F(Installed, TheConvertersWorkFromAnyFolder) {
  TempDir elsewhere;
  const RunResult asc =
      RunWith({}, Staged("asc2cof"), {StagedPack() + "/torus.asc", "t.cof"}, elsewhere.Path());
  ASSERT_EQ(asc.exitCode, 0) << asc.err;
  // The pack's torus.cof is the build's asc2cof's conversion of the same listing.
  EXPECT_EQ(ReadBytes(elsewhere.File("t.cof")), ReadBytes(AssetDir() + "/torus.cof"));
#ifdef VGA_HAVE_MESHIMPORT
  // Through Assimp, in the module the installed program finds from its own folder.
  const std::string mesh = VGA_MESH_FIXTURES "/part.stl";
  const RunResult installed = RunWith({}, Staged("mesh2cof"), {mesh, "i.cof"}, elsewhere.Path());
  const RunResult built = RunWith({}, BinPath("mesh2cof"), {mesh, "b.cof"}, elsewhere.Path());
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(ReadBytes(elsewhere.File("i.cof")), ReadBytes(elsewhere.File("b.cof")));
#endif
}

TEST_F(Installed, StonetorusWritesItsTableIntoTheDataFolderAndRotolightReadsItThere) {
  TempDir empty;
  const RunResult stone =
      RunWith({Xdg()}, Staged("stonetorus"), {"--video=none", "--frames=2"}, empty.Path());
  ASSERT_EQ(stone.exitCode, 0) << stone.err;
  EXPECT_EQ(stone.err, "");
  EXPECT_EQ(Entries(empty.Path()), std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(DataFolder() / "stein.bla"));
  // The table of the stone's colours, as the pack has it.
  EXPECT_EQ(ReadBytes(DataFolder() / "stein.bla"), ReadBytes(AssetDir() + "/stein.bla"));

  const std::vector<std::string> args = {"--video=none", "--frames=2", "--ticks-per-frame=1",
                                         "--screenshot=s.png"};
  TempDir pack;
  CopyPack(pack);
  ASSERT_EQ(RunWith({Xdg()}, BinPath("rotolight"), args, pack.Path()).exitCode, 0);
  const RunResult light = RunWith({Xdg()}, Staged("rotolight"), args, empty.Path());
  ASSERT_EQ(light.exitCode, 0) << light.err;
  EXPECT_EQ(light.err, "");
  EXPECT_TRUE(SamePicture(empty.File("s.png"), pack.File("s.png")));

  // It is the data folder's table that is read, before the pack's: a table of nothing but
  // colour 0 there makes the picture black. In a folder holding the pack, that folder's own.
  WriteBytes(DataFolder() / "stein.bla", std::vector<std::uint8_t>(16384, 0));
  ASSERT_EQ(RunWith({Xdg()}, Staged("rotolight"), args, empty.Path()).exitCode, 0);
  const IndexedImage black = ReadIndexedPng(empty.File("s.png"));
  EXPECT_EQ(black.pixels, std::vector<std::uint8_t>(black.pixels.size(), 0));
  TempDir packAgain;
  CopyPack(packAgain);
  ASSERT_EQ(RunWith({Xdg()}, Staged("rotolight"), args, packAgain.Path()).exitCode, 0);
  EXPECT_TRUE(SamePicture(packAgain.File("s.png"), pack.File("s.png")));
}

// In a folder holding the pack, stein.bla is written there as it always was, the data folder
// left alone.
TEST_F(Installed, InAFolderHoldingThePackTheTableIsWrittenThere) {
  TempDir pack;
  CopyPack(pack);
  fs::remove(pack.Path() / "stein.bla");
  const RunResult r =
      RunWith({Xdg()}, Staged("stonetorus"), {"--video=none", "--frames=2"}, pack.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(pack.File("stein.bla")), ReadBytes(AssetDir() + "/stein.bla"));
  EXPECT_FALSE(fs::exists(DataFolder()));
}

TEST_F(Installed, ADataFolderThatCannotBeMadeIsOneLineAndNothingIsWrittenInItsPlace) {
  TempDir empty;
  WriteBytes(xdg_.File("file"), {1});
  const RunResult r = RunWith({"XDG_DATA_HOME=" + xdg_.File("file")}, Staged("stonetorus"),
                              {"--video=none", "--frames=2"}, empty.Path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "stonetorus: cannot create the data folder " + xdg_.File("file") +
                       "/vga-suite: Not a directory, so stein.bla was not written\n");
  EXPECT_EQ(Entries(empty.Path()), std::vector<std::string>{});
  EXPECT_EQ(Entries(xdg_.Path()), std::vector<std::string>{"file"});
  EXPECT_EQ(ReadBytes(StagedPack() + "/stein.bla"), ReadBytes(AssetDir() + "/stein.bla"));
}

TEST_F(Installed, AVgaSuiteDataThatIsNoFolderIsOneLineAndThePackIsNotReadInItsPlace) {
  TempDir empty;
  const std::string here = fs::canonical(empty.Path()).string();
  const std::string data = DataFolder().string();
  struct Case {
    std::string value, what;
  };
  WriteBytes(xdg_.File("file"), {1});
  for (const Case& c :
       {Case{xdg_.File("none"), "does not exist"}, Case{xdg_.File("file"), "is not a folder"}}) {
    SCOPED_TRACE(c.value);
    const RunResult r = RunWith({Xdg(), "VGA_SUITE_DATA=" + c.value}, Staged("tunnel"),
                                {"--video=none", "--frames=2"}, empty.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "tunnel: $VGA_SUITE_DATA is " + c.value + ", which " + c.what +
                         ": files not in the current folder are read from the data folder only\n"
                         "x_stein.pcx not found in " +
                         here + " or " + data + ": drawn black\ntunnel: none of its files is in " +
                         here + " or " + data + "\n");
  }
}

// $VGA_SUITE_DATA gives a program that is not installed (the build's own) a pack to read.
TEST_F(Installed, VgaSuiteDataNamesThePackOfAProgramRunFromAnywhere) {
  TempDir pack, elsewhere;
  CopyPack(pack);
  const std::vector<std::string> args = {"--video=none", "--frames=3", "--ticks-per-frame=10",
                                         "--screenshot=s.png"};
  ASSERT_EQ(RunWith({Xdg()}, BinPath("tunnel"), args, pack.Path()).exitCode, 0);
  const RunResult r =
      RunWith({Xdg(), "VGA_SUITE_DATA=" + AssetDir()}, BinPath("tunnel"), args, elsewhere.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(SamePicture(elsewhere.File("s.png"), pack.File("s.png")));
}

TEST_F(Installed, HelpNamesTheFoldersARunReadsAndWrites) {
  TempDir empty;
  const std::string here = fs::canonical(empty.Path()).string();
  const RunResult r = RunWith({Xdg()}, Staged("stonetorus"), {"--help"}, empty.Path());
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Folders (a file is read from the first that has it):\n"
                       "  current folder  " +
                       here + "\n  data folder     " + DataFolder().string() +
                       " ($XDG_DATA_HOME/vga-suite)\n  asset pack      " + StagedPack() +
                       "\n                  (installed with the program; $VGA_SUITE_DATA names "
                       "another)\n  stein.bla       written to the current folder when the program's files "
                       "are\n                  there, else to the data folder\n"),
            std::string::npos)
      << r.out;
  const RunResult built = RunWith({Xdg()}, BinPath("tunnel"), {"--help"}, empty.Path());
  EXPECT_NE(built.out.find("  current folder  " + here +
                           "\n  asset pack      none installed with this program; "
                           "$VGA_SUITE_DATA names one\n\n"),
            std::string::npos)
      << built.out;
}

// The lines of the options in a program's --help: "  --name=FORM[, -x]  what it does".
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) != 0) continue;
    const std::string name = line.substr(2, line.find_first_of(" ,=", 2) - 2);
    if (name != "--") names.push_back(name);  // "--" ends the options: no option to complete
  }
  return names;
}

std::vector<std::string> InstalledPrograms() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kStaged / "bin"))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(Installed, EachProgramHasAManPageManShowsWithoutAWarning) {
  const fs::path pages = kStaged / "share/man/man1";
  if (!fs::exists("/usr/bin/man") || !fs::is_directory(pages))
    GTEST_SKIP() << "no man (package man-db) or no man pages (help2man)";
  TempDir dir;
  for (const std::string& program : InstalledPrograms()) {
    SCOPED_TRACE(program);
    const std::string page = (pages / (program + ".1.gz")).string();
    ASSERT_TRUE(fs::exists(page));
    const RunResult r = RunProgram(
        "/usr/bin/env", {"LC_ALL=C", "MANWIDTH=200", "/usr/bin/man", "--warnings", "-l", page},
        dir.Path().string());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const RunResult help = RunWith({}, Staged(program), {"--help"}, dir.Path().string());
    std::vector<std::string> sections = {"\nNAME\n       " + program + " - ", "\nSYNOPSIS\n",
                                         "\nEXIT STATUS\n", "\nEXAMPLES\n"};
    if (program != "asc2cof" && program != "mesh2cof") {  // the graphics programs
      for (const char* more : {"\nOPTIONS\n", "\nKEYS\n", "\nENVIRONMENT\n"})
        sections.push_back(more);
    }
    // Where the files are, for each program whose --help lists files it reads.
    if (help.out.find("\nFiles:\n") != std::string::npos) sections.push_back("\nFILES\n");
    for (const std::string& section : sections)
      EXPECT_NE(r.out.find(section), std::string::npos) << section << "\n" << r.out;
    for (const std::string& option : HelpOptions(help.out))
      EXPECT_NE(r.out.find("       " + option), std::string::npos) << option;
  }
}

// Installs this build into `prefix`; true when it went well.
bool InstallInto(const fs::path& prefix) {
  const std::string root = prefix.string();
  return RunProgram(VGA_CMAKE, {"--install", VGA_BUILD_DIR, "--prefix", root}, "/").exitCode == 0;
}

TEST_F(Installed, AMovedTreeStillFindsItsPackAndItsModule) {
  TempDir dir, elsewhere;
  ASSERT_TRUE(InstallInto(dir.Path() / "prefix"));
  fs::rename(dir.Path() / "prefix", dir.Path() / "moved");
  const fs::path bin = dir.Path() / "moved/bin";
  std::vector<std::string> args = {"--video=none", "--frames=3", "--ticks-per-frame=40",
                                   "--screenshot=s.png"};
#ifdef VGA_HAVE_MESHIMPORT
  // meshview reads an OBJ through Assimp, in the module, with the pack's leaf texture.
  const std::string program = "meshview";
  args.push_back(VGA_MESH_FIXTURES "/suzy.obj");
#else
  const std::string program = "leaftorus";
#endif
  TempDir pack;
  CopyPack(pack);
  ASSERT_EQ(RunWith({Xdg()}, BinPath(program), args, pack.Path()).exitCode, 0);
  const RunResult r = RunWith({Xdg()}, (bin / program).string(), args, elsewhere.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(SamePicture(elsewhere.File("s.png"), pack.File("s.png")));
}

TEST_F(Installed, UninstallRemovesWhatTheInstallPutThereAndNothingElse) {
  TempDir prefix;
  fs::create_directories(prefix.Path() / "bin");
  fs::create_directories(prefix.Path() / "share/man/man1");
  WriteBytes(prefix.File("bin/mine"), {1});
  WriteBytes(prefix.File("share/man/man1/mine.1"), {1});
  const std::string root = prefix.Path().string();
  ASSERT_TRUE(InstallInto(prefix.Path()));
  ASSERT_TRUE(fs::exists(prefix.Path() / "bin/leaftorus"));
  const RunResult r =
      RunProgram(VGA_SOURCE_DIR "/packaging/uninstall.sh", {VGA_BUILD_DIR, root}, root);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(prefix.Path())) {
    const std::string name = fs::relative(entry.path(), prefix.Path()).string();
    const std::string folder = entry.path().filename().string();
    if (!entry.is_directory() || folder == "vga-suite" || folder == "VgaSuite")
      left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin/mine", "share/man/man1/mine.1"}));
}

// Completes the words of `line` (the last one partial) as bash does on Tab, with the completion
// the suite installs, in `folder`; the offered words, one a line.
std::string Complete(const std::string& line, const std::string& folder) {
  const std::string script =
      "source " + (kStaged / "share/bash-completion/completions/leaftorus").string() +
      "\nCOMP_LINE='" + line +
      "'\nCOMP_POINT=${#COMP_LINE}\n"
      // As readline splits the line: at blanks, and '=' a word of its own.
      "read -ra COMP_WORDS <<< \"$(sed 's/=/ = /g' <<< \"$COMP_LINE\")\"\n"
      "[[ $COMP_LINE == *[\\ =] ]] && COMP_WORDS+=('')\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "spec=$(complete -p \"${COMP_WORDS[0]}\") || exit 3\n"
      "function=${spec#*-F }; function=${function%% *}\n"
      "\"$function\" \"${COMP_WORDS[0]}\"\n"
      "for word in \"${COMPREPLY[@]}\"; do echo \"$word\"; done | LC_ALL=C sort\n";
  const RunResult r = RunProgram("/bin/bash", {"--norc", "-c", script}, folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST_F(Installed, BashCompletesEveryOptionAndTheValuesOfTheEnumeratedOnes) {
  TempDir dir;
  struct Case {
    const char* line;
    const char* offered;
  };
  // The values as the options' own table spells them.
  const Case kCases[] = {
      {"leaftorus --vi", "--video=\n"},
      {"leaftorus --video=", "auto\nnone\nterminal\nwindow\n"},
      {"leaftorus --terminal-pixels=", "auto\nhalfblocks\niterm\nkitty\nsixel\nsymbols\n"},
      {"leaftorus --terminal-pixels=s", "sixel\nsymbols\n"},
      {"tunnel --colors ", "16\n2\n256\n8\ntruecolor\n"},
      {"lens --record-format=", "gif\nmp4\nwebm\n"},
      {"rotolight --frames=", ""},
#ifdef VGA_HAVE_MESHIMPORT
      {"mesh2cof --for=", "torus\n"},
#endif
      {"leaftorus --aspect ", "4:3\nsquare\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Complete(c.line, dir.Path().string()), c.offered);
  }
  // Every option a program's help lists is offered, and nothing else; every value offered is one
  // the program takes.
  for (const std::string& program : InstalledPrograms()) {
    SCOPED_TRACE(program);
    const RunResult help = RunWith({}, Staged(program), {"--help"}, dir.Path().string());
    std::string expected;
    std::vector<std::string> options = HelpOptions(help.out);
    for (std::string& option : options) {
      if (help.out.find("  " + option + "=") != std::string::npos) option += "=";
    }
    std::sort(options.begin(), options.end());
    for (const std::string& option : options) expected += option + "\n";
    std::string offered = Complete(program + " --", dir.Path().string());
    EXPECT_EQ(offered, expected);
  }
  for (const char* option : {"--video", "--terminal-pixels", "--colors", "--record-format"}) {
    std::istringstream values(Complete(std::string("tunnel ") + option + "=", dir.Path()));
    for (std::string value; std::getline(values, value);) {
      SCOPED_TRACE(std::string(option) + "=" + value);
      // --version after the option: the whole line is parsed, then nothing is run.
      const RunResult r =
          RunWith({}, Staged("tunnel"), {std::string(option) + "=" + value, "--version"},
                  dir.Path().string());
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
  }
}

TEST_F(Installed, BashCompletesFileNamesWhereAFileIsTaken) {
  TempDir dir;
  for (const char* name : {"a.png", "b.pcx", "c.obj"}) WriteBytes(dir.File(name), {1});
  fs::create_directory(dir.File("sub"));
  struct Case {
    const char* line;
    const char* offered;
  };
  const Case kCases[] = {
      {"leaftorus --screenshot=", "a.png\nsub\n"},
      {"leaftorus --record ", "a.png\nb.pcx\nc.obj\nsub\n"},
#ifdef VGA_HAVE_MESHIMPORT
      {"meshview --texture=", "b.pcx\nsub\n"},
      {"meshview ", "a.png\nb.pcx\nc.obj\nsub\n"},
      {"mesh2cof c", "c.obj\n"},
#endif
      {"asc2cof ", "a.png\nb.pcx\nc.obj\nsub\n"},
      {"tunnel ", ""},  // no operands: the options
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string offered = Complete(c.line, dir.Path().string());
    if (std::string(c.offered).empty()) {
      EXPECT_EQ(offered.rfind("--aspect=\n", 0), 0u) << offered;
    } else {
      EXPECT_EQ(offered, c.offered);
    }
  }
}

}  // namespace
