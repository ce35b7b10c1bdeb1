// Set-up on a fresh machine: tools/install-deps.sh, the one installer of make and .ci/run, run on
// package lists of its own with apt-get and sudo replaced by stand-ins that only note how they
// were called; the README's install lines checked against tools/packages.txt, so the two never
// drift apart; and the build's own line about the optional libraries it was configured without.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;

const std::filesystem::path kSource = VGA_SOURCE_DIR;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InstallDeps : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.File("bin"));
    // Stand-ins: apt-get notes its command line and environment; sudo notes its own and runs
    // the rest with a cleared environment, as the real one does.
    const std::string log = dir_.File("calls.log");
    WriteText(dir_.File("bin/apt-get"),
              "#!/bin/sh\necho \"apt-get $* ($DEBIAN_FRONTEND)\" >>" + log + "\n");
    WriteText(dir_.File("bin/sudo"),
              "#!/bin/sh\necho \"sudo $*\" >>" + log +
                  "\n[ \"$1\" = -n ] && shift\nexec env -i PATH=\"$PATH\" \"$@\"\n");
    MakeExecutable("bin/apt-get");
    MakeExecutable("bin/sudo");
  }

  void MakeExecutable(const std::string& name) {
    std::filesystem::permissions(dir_.File(name), std::filesystem::perms::owner_all);
  }

  // Whoever runs the tests, the script is made to see a user who is not root.
  void RunAsUser() {
    WriteText(dir_.File("bin/id"),
              "#!/bin/sh\n[ \"$1\" = -u ] && { echo 1000; exit 0; }\nexec /usr/bin/id \"$@\"\n");
    MakeExecutable("bin/id");
  }

  RunResult Install(const std::string& packageList, const std::vector<std::string>& groups) {
    WriteText(dir_.File("packages.txt"), packageList);
    std::vector<std::string> args = {
        "PATH=" + dir_.File("bin") + ":/usr/bin:/bin", "PACKAGES=" + dir_.File("packages.txt"),
        "SYSROOTS=" + dir_.File("sysroots"), (kSource / "tools" / "install-deps.sh").string()};
    args.insert(args.end(), groups.begin(), groups.end());
    return RunProgram("/usr/bin/env", args, dir_.Path().string());
  }

  std::string Calls() const { return ReadText(dir_.File("calls.log")); }

  TempDir dir_;
};

// Packages every Debian system has, so they are installed wherever this test runs.
constexpr const char* kPresent =
    "# package  group  what it adds\n"
    "bash       build  the shell\n"
    "coreutils  build  the basic tools\n"
    "dpkg       test   the package manager\n";

TEST_F(InstallDeps, WithEverythingPresentItDoesNothingAndSaysNothing) {
  const RunResult r = Install(kPresent, {"build", "test"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Calls(), "");
}

// How apt-get must be called for them: non-interactively, with the missing package alone.
constexpr const char* kInstallCall =
    "apt-get -qq -o DPkg::Lock::Timeout=600 install -y --no-install-recommends vga-absent-one "
    "(noninteractive)\n";

constexpr const char* kTwoAbsent =
    "vga-absent-one    build     a package no system has\n"
    "vga-absent-two    optional  another, of a group not asked for\n";

// As root apt-get is called directly, otherwise through sudo; either way with the missing
// package alone.
TEST_F(InstallDeps, InstallsOnlyTheMissingPackagesOfTheGroupsAskedFor) {
  const RunResult r = Install(std::string(kPresent) + kTwoAbsent, {"build"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "installing the missing Debian packages: vga-absent-one\n");
  EXPECT_EQ(r.err, "");
  const std::string calls = Calls();
  EXPECT_NE(calls.find("apt-get -qq -o DPkg::Lock::Timeout=600 update (noninteractive)\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find(kInstallCall), std::string::npos) << calls;
  EXPECT_EQ(calls.find("vga-absent-two"), std::string::npos);
  EXPECT_EQ(calls.find("bash"), std::string::npos);
}

TEST_F(InstallDeps, AsAUserInstallsThroughSudoWithoutAskingWhenNoTerminalIsThere) {
  RunAsUser();
  const RunResult r = Install(std::string(kPresent) + kTwoAbsent, {"build"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "installing the missing Debian packages: vga-absent-one\n");
  // Standard input is no terminal here, so sudo must not wait for a password (-n); and the
  // frontend reaches apt-get through sudo's cleared environment.
  const std::string calls = Calls();
  EXPECT_NE(calls.find("sudo -n env DEBIAN_FRONTEND=noninteractive apt-get -qq -o "
                       "DPkg::Lock::Timeout=600 install -y --no-install-recommends "
                       "vga-absent-one\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find(kInstallCall), std::string::npos) << calls;
}

TEST_F(InstallDeps, AFailedInstallSaysHowToInstallByHand) {
  WriteText(dir_.File("bin/apt-get"), "#!/bin/sh\nexit 100\n");
  const RunResult r = Install("vga-absent-one build  a package no system has\n", {"build"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sudo apt-get install vga-absent-one"), std::string::npos) << r.err;
}

// Another architecture's package (package:ARCH): dpkg learns an architecture it does not know
// before apt-get updates its lists, and only then; the package is installed by that name.
TEST_F(InstallDeps, AnotherArchitecturesPackageHasItsArchitectureAddedFirst) {
  WriteText(dir_.File("bin/dpkg"),
            "#!/bin/sh\ncase \"$1\" in\n"
            "  --print-architecture) echo amd64 ;;\n"
            "  --print-foreign-architectures) echo i386 ;;\n"
            "  *) echo \"dpkg $*\" >>" +
                dir_.File("calls.log") + " ;;\nesac\n");
  MakeExecutable("bin/dpkg");
  const RunResult r = Install(
      "vga-absent-one:arm64  cross  a library of another machine\n"
      "vga-absent-two:i386   cross  one of an architecture dpkg knows\n"
      "vga-absent-three:arm64  cross  a second of the same\n",
      {"cross"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "installing the missing Debian packages: vga-absent-one:arm64 vga-absent-two:i386 "
            "vga-absent-three:arm64\n");
  const std::string calls = Calls();
  const auto added = calls.find("dpkg --add-architecture arm64\n");
  ASSERT_NE(added, std::string::npos) << calls;
  EXPECT_EQ(calls.find("dpkg --add-architecture", added + 1), std::string::npos) << calls;
  EXPECT_LT(added, calls.find(" update ")) << calls;
  EXPECT_NE(calls.find("install -y --no-install-recommends vga-absent-one:arm64 "
                       "vga-absent-two:i386 vga-absent-three:arm64 (noninteractive)"),
            std::string::npos)
      << calls;
}

// Every install is simulated first; one that would remove a package (to make room for another
// architecture's copy of a library in another version, say) is not made.
TEST_F(InstallDeps, AnInstallThatWouldRemoveAPackageIsRefused) {
  WriteText(dir_.File("bin/apt-get"),
            "#!/bin/sh\necho \"apt-get $*\" >>" + dir_.File("calls.log") +
                "\ncase \" $* \" in *\" -s \"*) echo 'Inst vga-absent-one (1.0 Debian)'; "
                "echo 'Remv vga-needed [2.0]'; echo 'Remv vga-also-needed [3.0]' ;; esac\n");
  const RunResult r = Install(std::string(kPresent) + kTwoAbsent, {"build"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("apt would remove vga-needed vga-also-needed"), std::string::npos) << r.err;
  const std::string calls = Calls();
  EXPECT_NE(calls.find(" -s install -y --no-install-recommends vga-absent-one"), std::string::npos)
      << calls;
  EXPECT_EQ(calls.find("DPkg::Lock::Timeout=600 install"), std::string::npos) << calls;
}

// The group sysroot: its package:ARCH entries unpacked, once, into SYSROOTS/ARCH, with what in
// them points to an absolute path made to point inside, and no device nodes.
TEST_F(InstallDeps, ASysrootIsUnpackedOnceAndPointsIntoItself) {
  // A stand-in that notes its command line and unpacks what Debian's packages hold into the
  // folder it is given last: a CMake package file and a link by absolute paths, and dev/.
  WriteText(dir_.File("bin/mmdebstrap"),
            "#!/bin/sh\necho \"mmdebstrap $*\" >>" + dir_.File("calls.log") +
                "\nfor last; do :; done\nmkdir -p \"$last/usr/lib/cmake/x\" \"$last/lib\" "
                "\"$last/dev\"\n"
                "echo 'set(X \"/usr/lib/libx.so\" \"$<$<CONFIG:DEBUG>:/usr/lib/libz.so>\")' "
                ">\"$last/usr/lib/cmake/x/x-config.cmake\"\n"
                "ln -s /lib/libz.so.1 \"$last/usr/lib/libz.so\"\ntouch \"$last/dev/null\"\n");
  MakeExecutable("bin/mmdebstrap");
  const std::string list =
      "vga-lib-dev:s390x  sysroot  a library\nvga-other-dev:s390x  sysroot  another\n";
  const std::string folder = dir_.File("sysroots/s390x");
  const RunResult r = Install(list, {"sysroot"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "unpacking the s390x libraries into " + folder + ": vga-lib-dev vga-other-dev\n");
  EXPECT_NE(Calls().find("mmdebstrap --quiet --variant=extract --architectures=s390x "
                         "--include=vga-lib-dev vga-other-dev "),
            std::string::npos)
      << Calls();
  EXPECT_EQ(ReadText(folder + "/usr/lib/cmake/x/x-config.cmake"),
            "set(X \"" + folder + "/usr/lib/libx.so\" \"$<$<CONFIG:DEBUG>:" + folder +
                "/usr/lib/libz.so>\")\n");
  EXPECT_EQ(std::filesystem::read_symlink(folder + "/usr/lib/libz.so"), folder + "/lib/libz.so.1");
  EXPECT_FALSE(std::filesystem::exists(folder + "/dev"));

  const std::string before = Calls();
  const RunResult again = Install(list, {"sysroot"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(Calls(), before);
}

// The packages of some groups of tools/packages.txt.
std::set<std::string> ListedPackages(const std::set<std::string>& groups) {
  std::set<std::string> packages;
  std::ifstream list(kSource / "tools" / "packages.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string package, group;
    if (!(fields >> package >> group) || package[0] == '#') continue;
    if (groups.contains(group)) packages.insert(package);
  }
  return packages;
}

// The packages of the README's "apt-get install" line that names `marker`.
std::set<std::string> ReadmeInstallLine(const std::string& marker) {
  std::ifstream readme(kSource / "README.md");
  std::string line;
  while (std::getline(readme, line)) {
    const auto at = line.find("apt-get install ");
    if (at == std::string::npos || line.find(marker) == std::string::npos) continue;
    std::istringstream words(line.substr(at + 16));
    std::set<std::string> packages;
    for (std::string word; words >> word && word[0] != '#';) {
      if (word[0] != '-') packages.insert(word);
    }
    return packages;
  }
  return {};
}

TEST(InstallDepsReadme, ItsInstallLinesAreThePackageList) {
  EXPECT_EQ(ReadmeInstallLine("cmake"), ListedPackages({"build", "optional"}));
  EXPECT_EQ(ReadmeInstallLine("libgtest-dev"), ListedPackages({"test"}));
}

// Configures the project into a folder of the test's own, as make build does (without the tests,
// unless `extra` turns them back on).
RunResult Configure(const TempDir& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-S", kSource.string(), "-B", dir.File("build"),
                                   "-DBUILD_TESTING=OFF"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProgram("/usr/bin/cmake", args, dir.Path().string());
}

// A plain configure on a machine without GoogleTest makes the programs and leaves the tests out,
// saying which package brings them; turned off on purpose, they are left out without a word.
TEST(BuildReport, WithoutGoogleTestTheProgramsAreBuiltAndTheTestsLeftOutInOneLine) {
  const std::string line =
      "Tests left out: GoogleTest not found (package libgtest-dev; make test installs it)";
  TempDir without;
  const RunResult r =
      Configure(without, {"-DBUILD_TESTING=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(without.File("build/programs/leaftorus/Makefile")));
  EXPECT_FALSE(std::filesystem::exists(without.File("build/tests"))) << "tests configured";

  TempDir off;
  const RunResult quiet = Configure(off, {});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("Tests left out"), std::string::npos) << quiet.out;
  EXPECT_FALSE(std::filesystem::exists(off.File("build/tests")));
}

// A clone with nothing beside it: the tests and the fuzz replays read only what the tree holds
// (and the build makes); the exporter's listings, which live outside, are said to be skipped.
TEST(BuildReport, ABareCloneTestsWithWhatTheTreeHolds) {
  TempDir dir;
  const RunResult r =
      Configure(dir, {"-DBUILD_TESTING=ON", "-DVGA_SHARED_FIXTURES=" + dir.File("nothing-here")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("The tests of the exporter's listings are skipped: VGA_SHARED_FIXTURES (" +
                       dir.File("nothing-here") + ") has no asc/ folder"),
            std::string::npos)
      << r.out;
  // Each fuzz target's inputs (the fourth field of its line): the committed corpus, the
  // fixtures the tests hold, the build's own seeds.
  std::istringstream targets(ReadText(dir.File("build/fuzz/targets.txt")));
  int lines = 0;
  for (std::string line; std::getline(targets, line); ++lines) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
    ASSERT_GE(fields.size(), 5u) << line;
    std::istringstream inputs(fields[4]);
    for (std::string input; inputs >> input;) {
      SCOPED_TRACE(input);
      const bool inTree = input.rfind(kSource.string() + "/", 0) == 0;
      const bool inBuild = input.rfind(dir.File("build") + "/", 0) == 0;
      EXPECT_TRUE(inBuild || (inTree && std::filesystem::exists(input)));
    }
  }
  EXPECT_GT(lines, 0);
}

TEST(BuildReport, OptionalLibrariesLeftOutAreNamedInOneLine) {
  TempDir without;
  // FFmpeg's libraries are found through pkg-config.
  const RunResult r = Configure(
      without,
      {"-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_Chafa=ON"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string line =
      "Built without SDL2 (no window, package libsdl2-dev) and libchafa (half blocks only in the "
      "terminal, package libchafa-dev) and giflib (no GIF recording, package libgif-dev) and "
      "FFmpeg (no MP4 or WebM recording, package libavcodec-dev, libavformat-dev, "
      "libswscale-dev): tools/install-deps.sh build optional installs them.";
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  // The same line is the command of the build's last step.
  const std::string rules =
      ReadText(without.File("build/CMakeFiles/missing_libraries.dir/build.make"));
  EXPECT_NE(rules.find(line), std::string::npos);

  TempDir with;
  const RunResult full = Configure(with, {});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  if (full.out.find("Window backend: SDL2") != std::string::npos &&
      full.out.find("GIF recording: giflib") != std::string::npos &&
      full.out.find("Video recording: libavcodec") != std::string::npos &&
      full.out.find("Terminal pixels and symbols: libchafa") != std::string::npos) {
    EXPECT_EQ(full.out.find("Built without"), std::string::npos) << full.out;
  }
}

}  // namespace
