// File tests, reads that do not stop the program, and atomic writing; see files.h.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

// Reads files and replaces them whole, handing failures back to the caller as codes or messages.
// Reading goes through one opener that accepts only regular files, then a loop that gathers short
// reads. Writing runs in the order Open, Write, Commit on a temporary file beside the target, and
// the rename in Commit puts the new content in place. Until then the old file stays as it was.
int OpenRegularFile(const std::string& path, int& error) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here before the type could be
  // tested.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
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

namespace {

// Reads up to `size` bytes; false on a read error.
bool ReadUpTo(int fd, std::uint8_t* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file is a success with got below size.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PrefixRead ReadFilePrefix(const std::string& path, std::uint8_t* data, std::size_t size) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) {
    // A missing file or folder is told apart from one that is there but cannot be read.
    return {error == ENOENT || error == ENOTDIR ? PrefixRead::Missing : PrefixRead::Unreadable, 0};
  }
  std::size_t got = 0;
  const bool ok = ReadUpTo(fd, data, size, got);
  ::close(fd);
  return {ok ? PrefixRead::Read : PrefixRead::Unreadable, got};
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& text) {
  int error = 0;
  const int fd = OpenRegularFile(path, error);
  if (fd >= 0) {
    text.clear();
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    bool ok;
    // Only a pass that gets 0 bytes ends the loop: 70000 bytes take passes of 65536, 4464 and 0.
    while ((ok = ReadUpTo(fd, chunk, sizeof chunk, got)) && got > 0) {
      text.append(reinterpret_cast<const char*>(chunk), got);
    }
    // Saved before close, which may change errno.
    if (!ok) error = errno;
    ::close(fd);
    if (ok) return std::nullopt;
  }
  return "cannot read " + path + ": " + std::strerror(error);
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  // Still open here means Commit was not reached, so the unfinished temporary file is removed.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

std::optional<std::string> AtomicFile::Open() {
  // A target the user may not write keeps its protection, even though a rename could replace it.
  // A file without any write permission is read-only for everyone, root included, as a
  // read-only attribute is.
  struct stat target {};
  if (::stat(path_.c_str(), &target) == 0) {
    if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return "cannot write " + path_ + ": " + std::strerror(EACCES);
    }
    if (::access(path_.c_str(), W_OK) != 0) {
      return "cannot write " + path_ + ": " + std::strerror(errno);
    }
  }
  // The same folder keeps the rename within one file system; mkstemp replaces the X's in place, so
  // temp_ then holds the real name.
  temp_ = path_ + ".tmp-XXXXXX";
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) return "cannot create " + path_ + ": " + std::strerror(errno);
  ::fchmod(fd_, 0644);
  return std::nullopt;
}

bool AtomicFile::Write(const std::uint8_t* data, std::size_t size) {
  // After one failure later writes are refused, so error_ keeps the first cause for Commit.
  if (fd_ < 0 || error_ != 0) return false;
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : ENOSPC;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<std::string> AtomicFile::Commit() {
  if (fd_ < 0) return "cannot create " + path_;
  // Flushed before the rename, so that a crash does not leave the target's name on unwritten data.
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  // Tells the destructor that nothing is left to clean up.
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) error_ = errno;
  if (error_ != 0) {
    ::unlink(temp_.c_str());
    return "cannot write " + path_ + ": " + std::strerror(error_);
  }
  return std::nullopt;
}

std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data,
                                               std::size_t size) {
  AtomicFile file(path);
  if (auto error = file.Open()) return error;
  // The result can be ignored because Commit reports a failed write.
  file.Write(data, size);
  return file.Commit();
}

}  // namespace platform
