// The atomic file's commit as the system sees it: its system calls, watched with strace, come in
// the order that survives a power cut (the last write, fsync of the file, close, rename over the
// target, fsync of the folder), and a writer killed as it enters any one of them leaves the old
// file or the new one whole. The writer is tests/programs/atomic_write, built for this machine:
// the cross builds do not run these tests, as strace would watch their emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld = {'o', 'l', 'd'};
constexpr const char* kStrace = "/usr/bin/strace";
// Every call that can open, write, flush, close or rename a file, and the end of the process.
constexpr const char* kWatched =
    "trace=open,openat,write,pwrite64,fsync,fdatasync,close,rename,renameat,renameat2,exit_group";
const std::vector<std::string> kPieces = {"new ", "data ", "here"};  // one write each
const Bytes kWritten = {'n', 'e', 'w', ' ', 'd', 'a', 't', 'a', ' ', 'h', 'e', 'r', 'e'};

// One line of strace's log: "PID name(arguments) = result".
struct Call {
  std::string name, arguments, result;
};

std::vector<Call> ReadTrace(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream log(path);
  for (std::string line; std::getline(log, line);) {
    const std::size_t open = line.find('('), equals = line.rfind(" = ");
    const std::size_t name = line.find_first_not_of(' ', line.find(' '));  // past the pid
    if (open == std::string::npos || equals == std::string::npos || name > open) continue;
    const std::size_t close = line.rfind(')', equals);
    const std::string result = line.substr(equals + 3);
    calls.push_back({line.substr(name, open - name), line.substr(open + 1, close - open - 1),
                     result.substr(0, result.find(' '))});
  }
  return calls;
}

// Why strace cannot watch a program here, or nothing when it can.
std::optional<std::string> StraceMissing() {
  if (::access(kStrace, X_OK) != 0) return "strace is not installed (tools/packages.txt, test)";
  const RunResult probe = RunProgram(kStrace, {"-qq", "-o", "/dev/null", "/bin/true"}, "/");
  if (probe.exitCode != 0) return "strace cannot trace here: " + probe.err;
  return std::nullopt;
}

// atomic_write of kPieces to `target` under strace, its log in `log`; `inject` adds an
// injection. LeakSanitizer cannot run under a tracer, so the writer runs without it.
RunResult WriteTraced(const TempDir& dir, const std::string& target, const std::string& log,
                      const std::string& inject = "") {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> args = {
      "-f", "-qq",
      "-s", "4096",
      "-o", log,
      "-e", kWatched,
      "-E", std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0"};
  if (!inject.empty()) args.insert(args.end(), {"-e", inject});
  args.insert(args.end(), {"--", BinPath("atomic_write"), target});
  args.insert(args.end(), kPieces.begin(), kPieces.end());
  return RunProgram(kStrace, args, dir.Path().string());
}

// The places in a trace of the commit's steps, in the order they must come.
struct CommitSteps {
  std::size_t openTemporary = 0;
  std::vector<std::size_t> writes;
  std::size_t syncFile = 0, closeFile = 0, rename = 0;
  std::size_t openFolder = 0, syncFolder = 0, closeFolder = 0, exit = 0;

  // Every step, each of which a crash may come just before.
  std::vector<std::size_t> All() const {
    std::vector<std::size_t> all = {openTemporary};
    all.insert(all.end(), writes.begin(), writes.end());
    all.insert(all.end(), {syncFile, closeFile, rename, openFolder, syncFolder, closeFolder, exit});
    return all;
  }
};

// Finds the steps of writing `target` (in `folder`) in the trace; a step not found fails the
// test and is left at 0.
CommitSteps FindSteps(const std::vector<Call>& calls, const std::string& target,
                      const std::string& folder) {
  CommitSteps steps;
  const auto find = [&](const char* step, std::size_t from,
                        const std::function<bool(const Call&)>& is) {
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (is(calls[i])) return i;
    }
    ADD_FAILURE() << "no " << step << " in the trace after call " << from;
    return std::size_t{0};
  };
  const std::string temporaryPrefix = "\"" + target + ".tmp-";
  steps.openTemporary = find("open of the temporary file", 0, [&](const Call& c) {
    return c.name == "openat" && c.arguments.find(temporaryPrefix) != std::string::npos;
  });
  const std::string file = calls[steps.openTemporary].result;
  const auto onFile = [](const std::string& name, const std::string& fd) {
    return [name, fd](const Call& c) { return c.name == name && c.arguments == fd; };
  };
  for (std::size_t i = steps.openTemporary; i < calls.size(); ++i) {
    const bool write = calls[i].name == "write" || calls[i].name == "pwrite64";
    if (write && calls[i].arguments.starts_with(file + ",")) steps.writes.push_back(i);
    if (calls[i].name == "close" && calls[i].arguments == file) break;
  }
  steps.syncFile = find("fsync of the file", steps.openTemporary, onFile("fsync", file));
  steps.closeFile = find("close of the file", steps.openTemporary, onFile("close", file));
  steps.rename = find("rename over the target", 0, [&](const Call& c) {
    return c.name == "rename" && c.arguments.starts_with(temporaryPrefix) &&
           c.arguments.ends_with(", \"" + target + "\"");
  });
  steps.openFolder = find("open of the folder", steps.openTemporary, [&](const Call& c) {
    return c.name == "openat" && c.arguments.find("\"" + folder + "\"") != std::string::npos &&
           c.arguments.find("O_DIRECTORY") != std::string::npos;
  });
  const std::string folderFd = calls[steps.openFolder].result;
  steps.syncFolder = find("fsync of the folder", steps.openFolder, onFile("fsync", folderFd));
  steps.closeFolder = find("close of the folder", steps.openFolder, onFile("close", folderFd));
  steps.exit = find("exit", 0, [](const Call& c) { return c.name == "exit_group"; });
  return steps;
}

TEST(AtomicFile, TheCommitWritesSyncsClosesRenamesAndSyncsTheFolderInThatOrder) {
  if (const auto why = StraceMissing()) GTEST_SKIP() << *why;
  TempDir dir;
  const std::string target = dir.File("out.bin");
  WriteBytes(target, kOld);
  const RunResult r = WriteTraced(dir, target, dir.File("trace.log"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(target), kWritten);
  const std::vector<Call> calls = ReadTrace(dir.File("trace.log"));
  const CommitSteps s = FindSteps(calls, target, dir.Path().string());
  ASSERT_FALSE(HasFailure());

  ASSERT_EQ(s.writes.size(), kPieces.size());
  const std::size_t lastWrite = s.writes.back();
  const std::pair<const char*, std::size_t> kOrder[] = {
      {"the last write", lastWrite},       {"fsync of the file", s.syncFile},
      {"its close", s.closeFile},          {"the rename", s.rename},
      {"the folder's open", s.openFolder}, {"fsync of the folder", s.syncFolder},
      {"its close", s.closeFolder}};
  for (std::size_t i = 1; i < std::size(kOrder); ++i) {
    EXPECT_LT(kOrder[i - 1].second, kOrder[i].second)
        << kOrder[i - 1].first << " must come before " << kOrder[i].first;
  }
  for (const std::size_t step : {s.syncFile, s.closeFile, s.rename, s.syncFolder}) {
    EXPECT_EQ(calls[step].result, "0") << calls[step].name << "(" << calls[step].arguments << ")";
  }
}

// What a target holds after a crash, in words.
std::string WhatIsAt(const std::string& path) {
  if (!fs::exists(path)) return "no file";
  const Bytes bytes = ReadBytes(path);
  if (bytes == kOld) return "the old file";
  if (bytes == kWritten) return "the new file";
  return std::to_string(bytes.size()) + " bytes of neither";
}

// A crash just before each step of the commit: the writer is killed as it enters the step's
// system call (strace's injection of SIGKILL into the n-th call of that name, n taken from a
// whole run), so the step never happens. Up to the rename the target is the old file, or no file
// where there was none; from the rename on it is the whole new file; never anything in between.
TEST(AtomicFile, AKillBeforeAnyStepOfTheCommitLeavesTheOldFileOrTheNewOneWhole) {
  if (const auto why = StraceMissing()) GTEST_SKIP() << *why;
  for (const bool oldFileThere : {true, false}) {
    SCOPED_TRACE(oldFileThere ? "replacing a file" : "a new file");
    TempDir dir;
    const std::string target = dir.File("out.bin");
    if (oldFileThere) WriteBytes(target, kOld);
    ASSERT_EQ(WriteTraced(dir, target, dir.File("whole.log")).exitCode, 0);
    const std::vector<Call> whole = ReadTrace(dir.File("whole.log"));
    const CommitSteps steps = FindSteps(whole, target, dir.Path().string());
    ASSERT_FALSE(HasFailure());

    for (const std::size_t step : steps.All()) {
      const Call& call = whole[step];
      SCOPED_TRACE("killed entering " + call.name + "(" + call.arguments + ")");
      fs::remove(target);
      for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
          fs::remove(entry.path());  // a kill leaves its temporary file; this run needs none
      }
      if (oldFileThere) WriteBytes(target, kOld);
      const auto nth = std::count_if(whole.begin(), whole.begin() + step + 1,
                                     [&](const Call& c) { return c.name == call.name; });
      const RunResult r =
          WriteTraced(dir, target, dir.File("killed.log"),
                      "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(nth));
      EXPECT_EQ(r.exitCode, 128 + SIGKILL) << r.err;
      // The run was killed at the same call (a temporary file's name differs from run to run).
      const std::vector<Call> killed = ReadTrace(dir.File("killed.log"));
      ASSERT_FALSE(killed.empty());
      EXPECT_EQ(killed.back().name, call.name);
      if (call.name != "rename" && step != steps.openTemporary) {
        EXPECT_EQ(killed.back().arguments, call.arguments);
      }
      EXPECT_EQ(killed.back().result, "?");

      const char* expected = step > steps.rename ? "the new file"
                             : oldFileThere      ? "the old file"
                                                 : "no file";
      EXPECT_EQ(WhatIsAt(target), expected);
    }
  }
}

}  // namespace
