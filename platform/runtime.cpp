// Exit paths and checked file reads; see runtime.h.
#include "platform/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {
int endingCode = 0;
bool throwOnExit = false;
}  // namespace

void ThrowOnExit(bool enabled) {
  throwOnExit = enabled;
}

void Exit(int code) {
  std::fflush(stdout);
  if (throwOnExit) throw ExitRequest{code};  // the process goes on: nothing is ending
  endingCode = code;
  std::exit(code);  // the session's exit handler restores the display
}

int EndingCode() {
  return endingCode;
}

void RunError(int code, std::string_view what) {
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d: %.*s\n", code, static_cast<int>(what.size()),
               what.data());
  Exit(code);
}

int OpenErrorCode(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    default:
      return 5;
  }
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
  if (fd_ >= 0) return;
  if (error == EISDIR) RunError(5, Describe("is a directory", name_));
  if (error == EINVAL) RunError(5, Describe("is not a regular file", name_));
  RunError(OpenErrorCode(error), Describe(std::strerror(error), name_));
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
  while (done < count) {
    const ssize_t got = ::read(fd_, destination + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RunError(100, Describe("read error", name_));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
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

}  // namespace platform
