// The atomic writer every output goes through: the replaced file keeps its mode, links are
// written through to the file they name, targets that are not regular files (or may not be
// written) are refused before anything is written, and no temporary file outlives a crash, nor,
// once its writer is gone, a kill.
#include "pc/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'd', 'a', 't', 'a'};

// Every entry of a folder (and its subfolders) whose name holds ".tmp-": a temporary file left.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Restores the process's umask at the end of a case.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(AtomicFile, TheReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  struct Case {
    bool exists;
    mode_t mode;  // of the existing file
    mode_t umask;
    mode_t expected;
  };
  constexpr Case kCases[] = {
      {true, 0600, 022, 0600}, {true, 0755, 022, 0755}, {true, 0640, 077, 0640},
      {true, 0666, 022, 0666}, {false, 0, 022, 0644},   {false, 0, 077, 0600},
      {false, 0, 002, 0664},
  };
  for (const Case& c : kCases) {
    char trace[64];
    std::snprintf(trace, sizeof trace, "exists %d, mode %o, umask %03o", c.exists, c.mode, c.umask);
    SCOPED_TRACE(trace);
    TempDir dir;
    const std::string path = dir.File("out.bin");
    if (c.exists) {
      WriteBytes(path, kOld);
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    const Umask mask(c.umask);
    ASSERT_EQ(pc::WriteFileAtomically(path, kNew.data(), kNew.size()), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kNew);
    EXPECT_EQ(ModeOf(path), c.expected);
  }
}

TEST(AtomicFile, LinksAreWrittenThroughAndStay) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link name, what it holds
    const char* written;                                     // the path given to the writer
    const char* file;                                        // the file that must receive the data
    bool fileExisted;
  };
  const Case kCases[] = {
      {"relative link", {{"out.bin", "shared/real.bin"}}, "out.bin", "shared/real.bin", true},
      {"link in a subfolder, relative to it",
       {{"sub/out.bin", "../shared/real.bin"}},
       "sub/out.bin",
       "shared/real.bin",
       true},
      {"chain of two links",
       {{"out.bin", "middle.bin"}, {"middle.bin", "shared/real.bin"}},
       "out.bin",
       "shared/real.bin",
       true},
      {"link to a file not there yet",
       {{"out.bin", "shared/new.bin"}},
       "out.bin",
       "shared/new.bin",
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.Path() / "shared");
    fs::create_directories(dir.Path() / "sub");
    WriteBytes(dir.File("shared/real.bin"), kOld);
    ASSERT_EQ(::chmod(dir.File("shared/real.bin").c_str(), 0640), 0);
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir.Path() / link);

    ASSERT_EQ(pc::WriteFileAtomically(dir.File(c.written), kNew.data(), kNew.size()), std::nullopt);
    EXPECT_EQ(ReadBytes(dir.File(c.file)), kNew);
    for (const auto& [link, to] : c.links) {
      ASSERT_TRUE(fs::is_symlink(dir.Path() / link)) << link;
      EXPECT_EQ(fs::read_symlink(dir.Path() / link), to);
    }
    if (c.fileExisted) {
      EXPECT_EQ(ModeOf(dir.File(c.file)), 0640u);
    }
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

TEST(AtomicFile, TargetsThatAreNoRegularFileAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the path to write
    const char* reason;
  };
  const Case kCases[] = {
      {"a folder",
       [](const TempDir& d) {
         fs::create_directory(d.Path() / "out");
         return d.File("out");
       },
       "Is a directory"},
      {"a named pipe",
       [](const TempDir& d) {
         ::mkfifo(d.File("out").c_str(), 0644);
         return d.File("out");
       },
       "not a regular file"},
      {"a device", [](const TempDir&) { return std::string("/dev/null"); }, "not a regular file"},
      {"a link to a folder",
       [](const TempDir& d) {
         fs::create_directory(d.Path() / "folder");
         fs::create_symlink("folder", d.Path() / "out");
         return d.File("out");
       },
       "Is a directory"},
      {"a link loop",
       [](const TempDir& d) {
         fs::create_symlink("b", d.Path() / "a");
         fs::create_symlink("a", d.Path() / "b");
         return d.File("a");
       },
       "Too many levels of symbolic links"},
      {"a missing folder", [](const TempDir& d) { return d.File("missing/out"); },
       "No such file or directory"},
      {"a file without write permission",
       [](const TempDir& d) {
         WriteBytes(d.File("out"), kOld);
         ::chmod(d.File("out").c_str(), 0444);
         return d.File("out");
       },
       "Permission denied"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.make(dir);
    const auto before = fs::symlink_status(path).type();
    const auto checked = pc::CheckOutputTarget(path);
    ASSERT_NE(checked, std::nullopt);
    EXPECT_EQ(*checked, "cannot write " + path + ": " + c.reason);
    pc::AtomicFile file(path);
    EXPECT_EQ(file.Open(), checked);
    EXPECT_FALSE(file.Write(kNew.data(), kNew.size()));
    EXPECT_NE(file.Commit(), std::nullopt);
    EXPECT_EQ(pc::WriteFileAtomically(path, kNew.data(), kNew.size()), checked);
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

TEST(AtomicFile, ATargetThatCanBeWrittenPassesTheCheckAndNothingIsCreated) {
  TempDir dir;
  EXPECT_EQ(pc::CheckOutputTarget(dir.File("new.png")), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.File("new.png")));
  WriteBytes(dir.File("old.png"), kOld);
  EXPECT_EQ(pc::CheckOutputTarget(dir.File("old.png")), std::nullopt);
  EXPECT_EQ(ReadBytes(dir.File("old.png")), kOld);
}

TEST(AtomicFile, DiscardAndAFailedWriteLeaveTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  WriteBytes(path, kOld);
  {
    pc::AtomicFile file(path);
    ASSERT_EQ(file.Open(), std::nullopt);
    EXPECT_TRUE(file.Write(kNew.data(), kNew.size()));
    EXPECT_TRUE(fs::exists(file.TemporaryPath()));
    file.Discard();
    EXPECT_FALSE(fs::exists(file.TemporaryPath()));
  }
  {
    pc::AtomicFile file(path);
    ASSERT_EQ(file.Open(), std::nullopt);
    ::close(file.Descriptor());  // every write now fails
    EXPECT_FALSE(file.Write(kNew.data(), kNew.size()));
    EXPECT_NE(file.Commit(), std::nullopt);
  }
  {
    pc::AtomicFile file(path);
    ASSERT_EQ(file.Open(), std::nullopt);
    file.Write(kNew.data(), kNew.size());
  }  // destroyed without Commit
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

TEST(AtomicFile, NoTemporaryFileOutlivesAnEndingSignal) {
  // SIGSEGV and SIGABRT stand for a crash; SIGINT and SIGTERM end a program that has no handler
  // of its own for them (asc2cof). The program still ends by the signal (or, for a fault, by a
  // sanitizer's report of it).
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    const std::string path = dir.File("out.bin");
    WriteBytes(path, kOld);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      ::freopen("/dev/null", "w", stderr);  // a sanitizer's report of the fault is expected
      pc::AtomicFile first(path);
      pc::AtomicFile second(dir.File("other.bin"));
      if (first.Open() || second.Open()) ::_exit(3);
      first.Write(kNew.data(), kNew.size());
      ::raise(signal);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) >= 3));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_FALSE(fs::exists(dir.File("other.bin")));
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

// A process id no process has: a child's, once it has ended and been waited for.
pid_t GoneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(AtomicFile, TheNextWriteRemovesATemporaryOnlyOnceItsWriterIsGone) {
  // A temporary is TARGET.tmp-PID-XXXXXX, locked by its writer. One whose writer was killed
  // (kill -9) is removed by the next write of its target; one whose writer lives, never: its
  // process is there (it may be between making the file and locking it), or someone holds its
  // lock (a writer in another process namespace, whose id means nothing here).
  const std::string gone = std::to_string(GoneProcess());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool locked;
    bool folder;  // a folder of that name, not a file
    bool removed;
  };
  const Case kCases[] = {
      {"out.bin.tmp-" + gone + "-aB3xYz", false, false, true},
      {"out.bin.tmp-" + gone + "-aB3xYz", true, false, false},
      {"out.bin.tmp-" + alive + "-aB3xYz", false, false, false},
      {"out.bin.tmp-" + alive + "-aB3xYz", true, false, false},
      {"out.bin.tmp-" + gone + "-aB3xYz", false, true, false},
      {"other.bin.tmp-" + gone + "-aB3xYz", false, false, false},  // another target's
      {"out.bin.tmp-aB3xYz", false, false, false},                 // no writer named: nothing tells
      {"out.bin.tmp-" + gone + "-aB3", false, false, false},
      {"out.bin.tmp-x" + gone + "-aB3xYz", false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + (c.locked ? ", locked" : "") + (c.folder ? ", a folder" : ""));
    TempDir dir;
    const std::string path = dir.File("out.bin");
    const std::string temporary = dir.File(c.name);
    if (c.folder) {
      fs::create_directory(temporary);
    } else {
      WriteBytes(temporary, kOld);
    }
    const int lock = c.locked ? ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (c.locked) {
      ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    }
    ASSERT_EQ(pc::WriteFileAtomically(path, kNew.data(), kNew.size()), std::nullopt);
    EXPECT_EQ(ReadBytes(path), kNew);
    EXPECT_EQ(fs::exists(temporary), !c.removed);
    if (lock >= 0) ::close(lock);
  }
}

TEST(AtomicFile, AWriterInAnotherProcessKeepsItsTemporaryAndCommits) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    pc::AtomicFile file(path);
    if (file.Open() || !file.Write(kOld.data(), kOld.size())) ::_exit(3);
    char byte = 0;
    if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(4);
    ::_exit(file.Commit() ? 5 : 0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const std::vector<std::string> before = Leftovers(dir);
  ASSERT_EQ(before.size(), 1u);
  // Written meanwhile by another writer, which looks for stale temporaries first.
  ASSERT_EQ(pc::WriteFileAtomically(path, kNew.data(), kNew.size()), std::nullopt);
  EXPECT_EQ(Leftovers(dir), before);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(path), kOld);  // the last to commit
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
