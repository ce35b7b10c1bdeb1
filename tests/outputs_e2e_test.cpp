// The files the programs write (--screenshot, --record, stein.bla, asc2cof's output), end to end:
// a run that fails leaves existing outputs untouched, a crash leaves no temporary file, links are
// written through, targets that are no regular file are refused at start, and a requested
// output that cannot be written makes the run a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/asset_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
const std::vector<std::string> kTunnel = {"--video=none", "--frames=3", "--ticks-per-frame=5"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(entry.path().filename().string());
  }
  return found;
}

bool StartsWith(const Bytes& bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

// Outputs that hold old contents before a run.
struct OldOutputs {
  explicit OldOutputs(const TempDir& dir) : dir_(dir) {
    WriteBytes(dir.File("shot.png"), kOld);
    WriteBytes(dir.File("run.gif"), kOld);
  }
  void ExpectUntouched() const {
    EXPECT_EQ(ReadBytes(dir_.File("shot.png")), kOld);
    EXPECT_EQ(ReadBytes(dir_.File("run.gif")), kOld);
    EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{});
  }
  const TempDir& dir_;
};

std::vector<std::string> OutputOptions() {
  std::vector<std::string> args{"--screenshot=shot.png"};
  if (VGA_HAVE_GIFLIB) args.push_back("--record=run.gif");
  return args;
}

TEST(Outputs, AFailedRunLeavesExistingOutputsUntouched) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::vector<std::string> assets;
    int exitCode;
  };
  const Case kCases[] = {
      {"engine message: no torus.cof", "leaftorus", kTunnel, {"leaves.pcx", "fargetab.bla"}, 1},
      {"program message: short stein.bla", "rotolight", kTunnel, {}, 1},
      {"heap exhausted", "tunnel", With(kTunnel, {"--heap=1000"}), {}, 203},
      {"run-time error: unreadable picture", "tunnel", kTunnel, {}, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (const auto missing = CopyAssets(dir, c.assets); !missing.empty())
      GTEST_SKIP() << MissingAssetsReason(missing);
    WriteBytes(dir.File("stein.bla"), Bytes(100, 1));
    WriteBytes(dir.File("x_stein.pcx"), Bytes(200, 1));  // shorter than any PCX file
    const OldOutputs old(dir);
    const RunResult r = RunProgram(c.program, With(c.args, OutputOptions()), dir.Path().string());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    old.ExpectUntouched();
  }
}

TEST(Outputs, NoTemporaryFileOutlivesACrashDuringARecording) {
  if (!VGA_HAVE_GIFLIB) GTEST_SKIP() << "built without giflib";
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const OldOutputs old(dir);
    const int pid =
        SpawnProgram("tunnel", {"--video=none", "--record=run.gif", "--screenshot=shot.png"},
                     dir.Path().string(), dir.File("out.txt"), dir.File("err.txt"));
    // Until the recording runs: its temporary file is there and frames go into it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Leftovers(dir).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Leftovers(dir).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, signal);
    const int code = WaitForExit(pid, 10);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    old.ExpectUntouched();
  }
}

TEST(Outputs, LinksAreWrittenThrough) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* link;  // the output named in args, made a link
    std::vector<std::string> assets;
    std::string_view signature;  // what the file must begin with afterwards
    std::size_t size;            // its size when fixed, else 0
  };
  const Case kCases[] = {
      {"--screenshot",
       "tunnel",
       With(kTunnel, {"--screenshot=out.png"}),
       "out.png",
       {},
       "\x89PNG",
       0},
      {"--record", "tunnel", With(kTunnel, {"--record=out.gif"}), "out.gif", {}, "GIF89a", 0},
      {"stein.bla", "stonetorus", kTunnel, "stein.bla", {"torus.cof", "stein.pcx"}, "", 16384},
      {"asc2cof's output", "asc2cof", {"torus.asc", "out.cof"}, "out.cof", {"torus.asc"}, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.args.back() == "--record=out.gif" && !VGA_HAVE_GIFLIB) continue;
    TempDir dir;
    if (const auto missing = CopyAssets(dir, c.assets); !missing.empty())
      GTEST_SKIP() << MissingAssetsReason(missing);
    fs::create_directory(dir.Path() / "shared");
    WriteBytes(dir.File("shared/real"), kOld);
    ASSERT_EQ(::chmod(dir.File("shared/real").c_str(), 0640), 0);
    const std::string link = c.link;
    fs::create_symlink("shared/real", dir.Path() / link);

    const RunResult r = RunProgram(c.program, c.args, dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(fs::is_symlink(dir.Path() / link));
    EXPECT_EQ(fs::read_symlink(dir.Path() / link), "shared/real");
    const Bytes written = ReadBytes(dir.File("shared/real"));
    EXPECT_NE(written, kOld);
    EXPECT_TRUE(StartsWith(written, c.signature));
    if (c.size != 0) {
      EXPECT_EQ(written.size(), c.size);
    }
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("shared/real").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

// Whether a user without rights of its own may run the program: every folder on the way
// searchable, the file executable, by others.
bool AnyoneMayRun(const fs::path& program) {
  for (fs::path p = fs::absolute(program); p != p.root_path(); p = p.parent_path()) {
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

TEST(Outputs, TargetsThatCannotBeWrittenAreRefusedAtStart) {
  // Without --frames the program would run until a key: ending at all shows the check came
  // first. A named pipe must not make it wait for a reader.
  struct Case {
    const char* name;
    const char* option;
    // "pipe", "folder", "readonly", "readonly folder" or "" (a name in a missing folder)
    const char* make;
    const char* file;
    const char* reason;
  };
  constexpr Case kCases[] = {
      {"screenshot: a named pipe", "--screenshot=", "pipe", "out.png", "not a regular file"},
      {"screenshot: a folder", "--screenshot=", "folder", "out.png", "Is a directory"},
      {"screenshot: a missing folder", "--screenshot=", "", "out.png", "No such file or directory"},
      {"screenshot: a read-only file", "--screenshot=", "readonly", "out.png", "Permission denied"},
      {"screenshot: a read-only folder", "--screenshot=", "readonly folder", "out.png",
       "Permission denied"},
      {"record: a named pipe", "--record=", "pipe", "out.gif", "not a regular file"},
      {"record: a folder", "--record=", "folder", "out.gif", "Is a directory"},
      {"record: a missing folder", "--record=", "", "out.gif", "No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.option) == "--record=" && !VGA_HAVE_GIFLIB) continue;
    TempDir dir;
    const std::string make = c.make;
    std::string target = c.file;
    if (make == "pipe") {
      ASSERT_EQ(::mkfifo(dir.File(target).c_str(), 0644), 0);
    }
    if (make == "folder") fs::create_directory(dir.Path() / target);
    if (make == "readonly") {
      WriteBytes(dir.File(target), kOld);
      ::chmod(dir.File(target).c_str(), 0444);
    }
    if (make.empty()) target = "missing/" + target;
    // The program's own output goes elsewhere: the folder under test may be read-only.
    TempDir outputs;
    std::string program = "tunnel";
    std::vector<std::string> args{"--video=none", std::string(c.option) + target};
    if (make == "readonly folder") {
      ::chmod(dir.Path().c_str(), 0555);
      // Root may write a read-only folder all the same: the program runs as nobody then.
      if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv") || !AnyoneMayRun(BinPath("tunnel"))) continue;
        args.insert(args.begin(),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", BinPath("tunnel")});
        program = "/usr/bin/setpriv";
      }
    }
    const int pid = SpawnProgram(program, args, dir.Path().string(), outputs.File("out.txt"),
                                 outputs.File("err.txt"));
    EXPECT_EQ(WaitForExit(pid, 10), 1);
    ::chmod(dir.Path().c_str(), 0700);
    const Bytes err = ReadBytes(outputs.File("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "tunnel: cannot write " + target + ": " + c.reason + "\n");
    if (make == "readonly") {
      EXPECT_EQ(ReadBytes(dir.File(target)), kOld);
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

TEST(Outputs, AnOutputThatCannotBeWrittenAtTheEndIsAFailureAndKeepsTheOldFile) {
  // A file-size limit of 1 KiB stands for a full disk: the outputs are bigger. The run itself
  // ends well; the outputs fail, so it exits with 1 and the old files stay.
  TempDir dir;
  if (const auto missing = CopyAssets(dir, {"x_stein.pcx", "shado.pcx"}); !missing.empty())
    GTEST_SKIP() << MissingAssetsReason(missing);
  const OldOutputs old(dir);
  std::vector<std::string> args{"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"",
                                BinPath("tunnel")};
  args = With(With(args, kTunnel), OutputOptions());
  const RunResult r = RunProgram("/bin/bash", args, dir.Path().string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tunnel: cannot write shot.png: File too large\n"), std::string::npos)
      << r.err;
  if (VGA_HAVE_GIFLIB) {
    EXPECT_NE(r.err.find("tunnel: cannot write the recording"), std::string::npos) << r.err;
  }
  old.ExpectUntouched();
}

TEST(Outputs, SteinBlaThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  // stonetorus's own rule: the table is reported after the run, which still ends well; a named
  // pipe is refused, never waited on.
  struct Case {
    const char* make;
    const char* reason;
  };
  constexpr Case kCases[] = {{"pipe", "not a regular file"}, {"folder", "Is a directory"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.make);
    TempDir dir;
    if (const auto missing = CopyAssets(dir, {"torus.cof", "stein.pcx"}); !missing.empty())
      GTEST_SKIP() << MissingAssetsReason(missing);
    if (std::string(c.make) == "pipe")
      ASSERT_EQ(::mkfifo(dir.File("stein.bla").c_str(), 0644), 0);
    else
      fs::create_directory(dir.Path() / "stein.bla");
    const int pid = SpawnProgram("stonetorus", kTunnel, dir.Path().string(), dir.File("out.txt"),
                                 dir.File("err.txt"));
    EXPECT_EQ(WaitForExit(pid, 20), 0);
    const Bytes err = ReadBytes(dir.File("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              std::string("stonetorus: cannot write stein.bla: ") + c.reason + "\n");
  }
}

}  // namespace
