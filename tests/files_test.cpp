// The atomic writer every output goes through: the replaced file keeps its mode, links are
// written through to the file they name, targets that are not regular files (or may not be
// written) are refused before anything is written, and no temporary file outlives a crash, nor,
// once its writer is gone, a kill. And where a file named without a folder is found: the current
// folder first, then the search folders; and where a program's own outputs go.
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

// The two contents differ in length as well as in bytes, so a read back tells an untouched file
// from a replaced one and from one only partly overwritten.
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', ' ', 'd', 'a', 't', 'a'};

// Every entry of a folder (and its subfolders) whose name holds ".tmp-": a temporary file left.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> found;
  // The walk goes into subfolders because a link may lead the writer to a file in another folder,
  // and a temporary file could be left beside that one.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

mode_t ModeOf(const std::string& path) {
  // Zeroed first, because a failed EXPECT does not stop the function: after a failed stat the mode
  // returned is 0 and not an indeterminate value.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  return info.st_mode & 07777;
}

// Restores the process's umask at the end of a case.
class Umask {
 public:
  // The mask belongs to the whole process, and umask hands back the old value only while setting a
  // new one, so the constructor has to catch it here for the destructor.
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

// A current folder and two search folders (a data folder and a pack), with the process's current
// folder and search folders put back afterwards.
class SearchFolders : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"here", "data", "pack"}) fs::create_directory(dir_.File(folder));
    previous_ = fs::current_path();
    fs::current_path(dir_.File("here"));
    pc::SetSearchFolders({dir_.File("data"), dir_.File("pack")});
    pc::SetDataFolder(dir_.File("data"));
  }
  void TearDown() override {
    fs::current_path(previous_);
    pc::SetSearchFolders({});
    pc::SetDataFolder("");
  }

  void Put(const std::string& folder, const std::string& name, const std::string& text) {
    WriteBytes(dir_.File(folder + "/" + name), Bytes(text.begin(), text.end()));
  }
  std::string Read(const std::string& name) {
    std::string text;
    const pc::FileRead read = pc::ReadWholeFile(name, text);
    return read.outcome == pc::FileRead::Read ? text : "(unread)";
  }

  TempDir dir_;
  fs::path previous_;
};

TEST_F(SearchFolders, TheCurrentFolderComesFirstThenEachFolderInTurn) {
  struct Case {
    const char* here;  // what each folder holds by the name; nullptr: nothing
    const char* data;
    const char* pack;
    const char* read;
  };
  constexpr Case kCases[] = {
      {"h", "d", "p", "h"},
      {nullptr, "d", "p", "d"},
      {nullptr, nullptr, "p", "p"},
      {"h", nullptr, "p", "h"},
      {nullptr, nullptr, nullptr, "(unread)"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    const std::string name = "file" + std::to_string(++n) + ".pcx";
    SCOPED_TRACE(name);
    if (c.here) Put("here", name, c.here);
    if (c.data) Put("data", name, c.data);
    if (c.pack) Put("pack", name, c.pack);
    EXPECT_EQ(Read(name), c.read);
    EXPECT_EQ(pc::CanOpenForReading(name), c.here || c.data || c.pack);
    // A name with a folder is taken as given.
    EXPECT_EQ(Read("./" + name), c.here ? c.here : "(unread)");
  }
  // Without search folders, the current folder alone.
  pc::SetSearchFolders({});
  EXPECT_EQ(Read("file3.pcx"), "(unread)");
}

// What the current folder holds by the name is what is opened, as without the search: a folder,
// or a link to nothing, is not passed over for the pack's file.
TEST_F(SearchFolders, AnythingByTheNameInTheCurrentFolderHidesThePack) {
  Put("pack", "folder.pcx", "p");
  Put("pack", "link.pcx", "p");
  fs::create_directory(dir_.File("here/folder.pcx"));
  fs::create_symlink(dir_.File("here/nothing"), dir_.File("here/link.pcx"));
  EXPECT_EQ(Read("folder.pcx"), "(unread)");
  EXPECT_EQ(pc::WhyUnreadable("folder.pcx"), "is a directory");
  EXPECT_EQ(pc::WhyUnreadable("link.pcx"), "is a link to a file that does not exist");
  EXPECT_EQ(pc::WhyUnreadable("nowhere.pcx"), "");
}

TEST_F(SearchFolders, ANameFoundNowhereIsSaidWithEveryPlaceLookedIn) {
  const std::string here = fs::canonical(dir_.File("here")).string();
  EXPECT_EQ(pc::NotFound("x.pcx"),
            "not found in " + here + ", " + dir_.File("data") + " or " + dir_.File("pack"));
  EXPECT_EQ(pc::NotFound("./x.pcx"), "not found");
  EXPECT_EXIT(pc::InputFile("x.bla"), testing::ExitedWithCode(2),
              "^Runtime error 2: No such file or directory \\(not found in " + here +
                  ", .*/data or .*/pack\\): x\\.bla\n$");
  pc::SetSearchFolders({});
  EXPECT_EQ(pc::NotFound("x.pcx"), "not found");
}

// A file read from the pack is named where it was found.
TEST_F(SearchFolders, AFileFoundElsewhereIsNamedWhereItIs) {
  Put("pack", "short.bla", "p");
  pc::InputFile file("short.bla");
  EXPECT_EQ(file.Name(), dir_.File("pack") + "/short.bla");
  EXPECT_EXIT(
      {
        std::uint8_t bytes[4];
        file.ReadExact(bytes, sizeof bytes);
      },
      testing::ExitedWithCode(100), "read error \\(file too short\\): .*/pack/short\\.bla");
}

TEST_F(SearchFolders, OwnOutputsGoToTheDataFolderUnlessTheCurrentFolderHeldAFileRead) {
  const std::string nested = dir_.File("home/.local/share/vga-suite");
  pc::SetDataFolder(nested);
  std::string path;
  // Nothing found here yet: the data folder, made with its missing parents for its owner alone.
  EXPECT_EQ(pc::OwnOutputPath("stein.bla", path), std::nullopt);
  EXPECT_EQ(path, nested + "/stein.bla");
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(ModeOf(nested), 0700u);
  EXPECT_EQ(ModeOf(dir_.File("home/.local")), 0700u);
  // A file of the pack does not make the current folder the program's.
  Put("pack", "torus.cof", "p");
  EXPECT_EQ(Read("torus.cof"), "p");
  EXPECT_EQ(pc::OwnOutputPath("stein.bla", path), std::nullopt);
  EXPECT_EQ(path, nested + "/stein.bla");
  // One found here does.
  Put("here", "stein.pcx", "h");
  EXPECT_EQ(Read("stein.pcx"), "h");
  EXPECT_EQ(pc::OwnOutputPath("stein.bla", path), std::nullopt);
  EXPECT_EQ(path, "stein.bla");
}

TEST_F(SearchFolders, ADataFolderThatCannotBeMadeIsSaidAndNothingIsWrittenInItsPlace) {
  Put("here", "file", "x");
  for (const std::string& folder : {dir_.File("here/file/vga-suite"), dir_.File("here/file")}) {
    SCOPED_TRACE(folder);
    pc::SetSearchFolders({});  // nothing found here
    pc::SetDataFolder(folder);
    std::string path;
    const auto error = pc::OwnOutputPath("stein.bla", path);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "cannot create the data folder " + folder + ": Not a directory");
  }
  // No data folder: the current folder, as the programs always wrote.
  pc::SetDataFolder("");
  std::string path;
  EXPECT_EQ(pc::OwnOutputPath("stein.bla", path), std::nullopt);
  EXPECT_EQ(path, "stein.bla");
}

}  // namespace
