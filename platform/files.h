// Files beyond the checked reads of runtime.h: whether a file can be read, and writing without
// losing what was there (the data goes to a temporary file beside the target, which is renamed
// over the target only when everything was written and flushed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Opens a regular file for reading without ever waiting (a named pipe without a writer would
// block an ordinary open). Returns the descriptor, or -1 with `error` set: the open's errno, or
// EISDIR / EINVAL for a directory / another kind of file.
int OpenRegularFile(const std::string& path, int& error);

// True when the path names a regular file (not a directory, pipe or device) that can be opened
// for reading.
bool CanOpenForReading(const std::string& path);

// Reads the first bytes of a file without stopping the program, for callers that treat a missing
// or unreadable file as a case of their own. `bytes` is how many were read (up to `size`).
struct PrefixRead {
  enum Outcome { Read, Missing, Unreadable } outcome;
  std::size_t bytes;
};
PrefixRead ReadFilePrefix(const std::string& path, std::uint8_t* data, std::size_t size);

// Reads a whole file into `text`; an error text naming the file when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& text);

// Returns an error text naming the file when it could not be written; the target is then
// unchanged.
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data,
                                               std::size_t size);

// The same for a file written piece by piece: Open, Write..., then Commit or (by destruction
// without Commit) discard.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // An error text when the temporary file could not be created.
  std::optional<std::string> Open();
  bool Write(const std::uint8_t* data, std::size_t size);  // false after any failure
  std::optional<std::string> Commit();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace platform
