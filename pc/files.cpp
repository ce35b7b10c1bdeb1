// Checked reads, reads that do not stop the program, and atomic writing; see files.h.
#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "pc/notices.h"
#include "pc/runtime.h"

namespace pc {
namespace {

std::vector<std::string> searchFolders;
std::string dataFolder;
bool foundInCurrentFolder = false;  // something looked for by name was there

bool AnythingAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string CurrentFolder() {
  char folder[PATH_MAX];
  return ::getcwd(folder, sizeof folder) != nullptr ? folder : ".";
}

// Makes the folder and those above it that are missing, as the XDG base directories are made:
// each only for its owner. An error text when it cannot be made or is no folder.
std::optional<std::string> MakeFolders(const std::string& folder) {
  std::string path;
  std::size_t from = 0;
  while (from <= folder.size()) {
    std::size_t slash = folder.find('/', from);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    from = slash + 1;
    if (path.empty()) continue;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot create the data folder " + folder + ": " + std::strerror(errno);
    }
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "cannot create the data folder " + folder + ": " + std::strerror(ENOTDIR);
  return std::nullopt;
}

}  // namespace

void SetSearchFolders(std::vector<std::string> folders) {
  searchFolders = std::move(folders);
  foundInCurrentFolder = false;
}

const std::vector<std::string>& SearchFolders() {
  return searchFolders;
}

bool IsSearched(const std::string& name) {
  return !searchFolders.empty() && !name.empty() && name.find('/') == std::string::npos;
}

std::string Locate(const std::string& name) {
  if (!IsSearched(name) || AnythingAt(name)) return name;
  for (const std::string& folder : searchFolders) {
    std::string path = folder + "/" + name;
    if (AnythingAt(path)) return path;
  }
  return name;
}

std::string PlacesLookedIn() {
  std::string text = CurrentFolder();
  for (std::size_t i = 0; i < searchFolders.size(); ++i)
    text += (i + 1 == searchFolders.size() ? " or " : ", ") + searchFolders[i];
  return text;
}

std::string NotFound(const std::string& name) {
  return IsSearched(name) ? "not found in " + PlacesLookedIn() : "not found";
}

void SetDataFolder(std::string folder) {
  dataFolder = std::move(folder);
}

std::optional<std::string> OwnOutputPath(const std::string& name, std::string& path) {
  path = name;
  if (dataFolder.empty() || foundInCurrentFolder || name.find('/') != std::string::npos)
    return std::nullopt;
  if (auto error = MakeFolders(dataFolder)) return error;
  path = dataFolder + "/" + name;
  return std::nullopt;
}

int OpenRegularFile(const std::string& name, int& error) {
  const std::string path = Locate(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const int openError = errno;
  // Every file a program reads is opened here: whether any was found tells whether the program
  // was started in a folder that holds its files at all.
  const bool found = fd >= 0 || openError != ENOENT;
  notices::LookedFor(found);
  if (found && path == name && name.find('/') == std::string::npos) foundInCurrentFolder = true;
  if (fd < 0) {
    error = openError;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never block anyway; clearing the flag keeps them ordinary.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool CanOpenForReading(const std::string& path) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<std::string> WhyUnreadable(const std::string& path) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  switch (error) {
    case EISDIR:
      return "is a directory";
    case EINVAL:
      return "is not a regular file";
    case ENOENT: {
      struct stat info {};
      const bool danglingLink = ::lstat(Locate(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
      return danglingLink ? "is a link to a file that does not exist" : "";
    }
    default:
      return std::strerror(error);
  }
}

namespace {

// Reads up to `size` bytes; false on a read error.
bool ReadUpTo(int fd, std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// A read that did not succeed: Missing when nothing is at the path, else Unreadable.
FileRead Failed(const std::string& path, int error, std::size_t bytes) {
  const bool missing = error == ENOENT || error == ENOTDIR;
  return {missing ? FileRead::Missing : FileRead::Unreadable, bytes,
          "cannot read " + path + ": " + std::strerror(error)};
}

// An open that OpenRegularFile refused: a named pipe or a device is said as what it is, not as
// the EINVAL that stands for it there ("Invalid argument").
FileRead FailedToOpen(const std::string& path, int error) {
  if (error != EINVAL) return Failed(path, error, 0);
  return {FileRead::Unreadable, 0, "cannot read " + path + ": not a regular file"};
}

}  // namespace

FileRead ReadFilePrefix(const std::string& path, std::uint8_t* data, std::size_t size) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) return FailedToOpen(path, error);
  std::size_t got = 0;
  const bool ok = ReadUpTo(fd, data, size, got);
  error = errno;
  ::close(fd);
  if (!ok) return Failed(path, error, got);
  return {FileRead::Read, got, ""};
}

FileRead ReadWholeFile(const std::string& path, std::string& text) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) return FailedToOpen(path, error);
  text.clear();
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  bool ok;
  while ((ok = ReadUpTo(fd, chunk, sizeof chunk, got)) && got > 0) {
    text.append(reinterpret_cast<const char*>(chunk), got);
  }
  error = errno;
  ::close(fd);
  if (!ok) return Failed(path, error, text.size());
  return {FileRead::Read, text.size(), ""};
}

namespace {

std::string Describe(std::string_view what, const std::string& name) {
  std::string text(what);
  text += ": ";
  text += name;
  return text;
}

}  // namespace

InputFile::InputFile(std::string name) : name_(std::move(name)), fd_(-1) {
  // Only a regular file has the size and the seeking every loader relies on; a named pipe must
  // not make the program wait for a writer.
  int error = 0;
  fd_ = OpenRegularFile(name_, error);
  // Its messages name the file where it was found (the given name when that is the current
  // folder's), and a file found nowhere with every place looked in.
  const std::string given = name_;
  name_ = Locate(given);
  if (fd_ >= 0) return;
  if (error == EISDIR) RunError(5, Describe("is a directory", name_));
  if (error == EINVAL) RunError(5, Describe("is not a regular file", name_));
  std::string why = std::strerror(error);
  if (error == ENOENT && IsSearched(given)) why += " (" + NotFound(given) + ")";
  RunError(OpenErrorCode(error), Describe(why, name_));
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t InputFile::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) RunError(100, Describe("cannot read the size of", name_));
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t InputFile::ReadSome(std::uint8_t* destination, std::size_t count) {
  std::size_t done = 0;
  if (!ReadUpTo(fd_, destination, count, done)) RunError(100, Describe("read error", name_));
  return done;
}

void InputFile::ReadExact(std::uint8_t* destination, std::size_t count) {
  if (ReadSome(destination, count) != count)
    RunError(100, Describe("read error (file too short)", name_));
}

void InputFile::Seek(std::int64_t position) {
  if (position < 0 || ::lseek(fd_, position, SEEK_SET) < 0) {
    RunError(100, Describe("seek error", name_));
  }
}

bool InputFile::AtEnd() {
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  return here < 0 || here >= Size();
}

namespace {

// Temporary files of open atomic files, for the signal handler below to remove. Each slot holds
// a copy of a path taken with strdup, or null; the handler only loads and unlinks.
constexpr std::size_t kTemporarySlots = 64;
std::atomic<char*> temporaries[kTemporarySlots];

// Signals that end the program without its exit handlers. The last three are taken only while
// nothing else handles them: a graphics program ends on them like on a key press, and its
// outputs are then completed or discarded as usual.
constexpr int kCleanupSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                   SIGQUIT, SIGINT,  SIGTERM, SIGHUP};
struct sigaction previousHandlers[std::size(kCleanupSignals)];

void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  for (auto& slot : temporaries) {
    if (const char* temp = slot.load()) ::unlink(temp);
  }
  // Then the signal takes its course with whatever handled it before (the default action, the
  // terminal's restoration, a sanitizer's report): it is delivered again when this returns.
  for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    if (kCleanupSignals[i] == signal) ::sigaction(signal, &previousHandlers[i], nullptr);
  }
  ::raise(signal);
  errno = savedErrno;
}

// Installs the handler wherever it is not in place; called at every Open, as another part of the
// program may have put its own handler back since.
void InstallCleanupHandler() {
  for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
    const int signal = kCleanupSignals[i];
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == OnEndingSignal || current.sa_handler == SIG_IGN) continue;
    const bool quit = signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
    if (quit && current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_ONSTACK;  // on the alternate stack where there is one
    ::sigaction(signal, &action, &previousHandlers[i]);
  }
}

void RegisterTemporary(const std::string& temp) {
  char* copy = ::strdup(temp.c_str());
  if (copy == nullptr) return;
  for (auto& slot : temporaries) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  std::free(copy);  // more open files than slots: this one is not removed after a crash
}

void ForgetTemporary(const std::string& temp) {
  for (auto& slot : temporaries) {
    char* held = slot.load();
    if (held != nullptr && temp == held && slot.compare_exchange_strong(held, nullptr)) {
      std::free(held);
      return;
    }
  }
}

std::string CannotWrite(const std::string& path, std::string_view why) {
  return "cannot write " + path + ": " + std::string(why);
}

// The name of the file a chain of symbolic links ends at (it may not exist yet).
std::optional<std::string> FollowLinks(const std::string& path, std::string& target) {
  target = path;
  constexpr int kMostLinks = 40;  // as the kernel's own limit, beyond which a chain is a loop
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    std::string next(PATH_MAX, '\0');
    const ssize_t size = ::readlink(target.c_str(), next.data(), next.size());
    if (size < 0) return CannotWrite(path, std::strerror(errno));
    next.resize(static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    if (!next.starts_with('/') && slash != std::string::npos)
      next = target.substr(0, slash + 1) + next;
    target = next;
  }
  return CannotWrite(path, std::strerror(ELOOP));
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// The checks of CheckOutputTarget on the target with its links followed. `existing` receives the
// target's status when it exists.
std::optional<std::string> CheckTarget(const std::string& path, const std::string& target,
                                       std::optional<struct stat>& existing) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return CannotWrite(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return CannotWrite(path, "not a regular file");
    // A target the user may not write keeps its protection, even though a rename could replace
    // it. A file without any write permission is read-only for everyone, root included, as a
    // read-only attribute is.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      return CannotWrite(path, std::strerror(EACCES));
    if (::access(target.c_str(), W_OK) != 0) return CannotWrite(path, std::strerror(errno));
    existing = info;
  } else if (errno != ENOENT) {
    return CannotWrite(path, std::strerror(errno));
  }
  // The temporary file is made, and renamed, in the target's folder.
  if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0)
    return CannotWrite(path, std::strerror(errno));
  return std::nullopt;
}

// Makes a rename in `folder` last through a power cut: the folder's entries are flushed to the
// disk as a file's data is. Best effort: by now the new file has replaced the old one, and a file
// system that cannot flush a folder (some refuse) leaves it to its own next flush.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A temporary file is named TARGET.tmp-PID-XXXXXX, PID its writer's process, and its writer holds
// an exclusive lock (flock) on it from just after it is made until just before it is renamed.
// Where a writer was killed without a chance to remove it (kill -9, a power cut), the next write
// of the same target removes it, once both tell that its writer is gone: no process has that
// id, and nobody holds the lock. The lock alone would leave two moments open, between making the
// file and locking it and between unlocking it and the rename, where another writer could take
// a live temporary for a stale one; the process id covers those. The id alone could name a
// writer in another process namespace sharing the folder; the lock covers that (the kernel drops
// it when its holder dies). A dead writer's id that a new process has taken keeps its file until
// that process is gone too.
std::string TemporaryPrefix(const std::string& target) {
  return target + ".tmp-";
}

// The process id in a temporary's name after its prefix ("PID-XXXXXX"), or 0 for another name.
pid_t WriterOf(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 7) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = TemporaryPrefix(target).substr(target.rfind('/') + 1);
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const pid_t writer = WriterOf(name.substr(prefix.size()));
    if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Removed only while locked here, and only the file that was locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(entries);
}

}  // namespace

std::optional<std::string> CheckOutputTarget(const std::string& path) {
  std::string target;
  if (auto error = FollowLinks(path, target)) return error;
  std::optional<struct stat> existing;
  return CheckTarget(path, target, existing);
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  Discard();
}

std::optional<std::string> AtomicFile::Open() {
  if (auto error = FollowLinks(path_, target_)) return error;
  std::optional<struct stat> existing;
  if (auto error = CheckTarget(path_, target_, existing)) return error;
  InstallCleanupHandler();
  RemoveStaleTemporaries(target_);
  temp_ = TemporaryPrefix(target_) + std::to_string(::getpid()) + "-XXXXXX";
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) return "cannot create " + path_ + ": " + std::strerror(errno);
  RegisterTemporary(temp_);
  ::flock(fd_, LOCK_EX | LOCK_NB);  // held until Commit or Discard closes it
  if (existing) {
    // The new file takes the place of the old one with its owner (where the user may give it)
    // and its permissions.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())
      (void)::fchown(fd_, existing->st_uid, existing->st_gid);
    ::fchmod(fd_, existing->st_mode & 07777);
  } else {
    ::fchmod(fd_, NewFileMode());
  }
  return std::nullopt;
}

bool AtomicFile::Write(const std::uint8_t* data, std::size_t size) {
  if (!WriteAt(end_, data, size)) return false;
  end_ += size;
  return true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0 || error_ != 0) return false;
  while (size > 0) {
    const ssize_t put = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : ENOSPC;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

long AtomicFile::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return -1;
  ssize_t got;
  do {
    got = ::pread(fd_, data, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

std::optional<std::string> AtomicFile::Commit() {
  if (fd_ < 0) return "cannot create " + path_;
  // The order is what survives a power cut: the data is on the disk before the name points at
  // it (a rename first could leave the name on an empty file), and the folder is flushed after
  // the rename so that the new entry is too. A close can report a write the fsync did not.
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) ::unlink(temp_.c_str());
  ForgetTemporary(temp_);
  if (error_ != 0) return CannotWrite(path_, std::strerror(error_));
  SyncFolder(FolderOf(target_));
  return std::nullopt;
}

void AtomicFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  ForgetTemporary(temp_);
}

std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data,
                                               std::size_t size) {
  AtomicFile file(path);
  if (auto error = file.Open()) return error;
  file.Write(data, size);
  return file.Commit();
}

}  // namespace pc
