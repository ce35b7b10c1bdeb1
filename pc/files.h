// Every file the programs touch, in two stories for reading and one for writing:
//  - checked reads (InputFile): every failure stops the program with its run-time error
//    (2, 3 or 5 when the file cannot be opened, 100 when it is short), naming the file; the
//    loaders of objects, pictures and shade tables read this way;
//  - reads that never stop (ReadFilePrefix, ReadWholeFile): the caller gets a FileRead and
//    decides what a missing or unreadable file means;
//  - outputs, written so that what was there is never lost (the atomic file below).
// Every read opens through OpenRegularFile, which never waits and refuses what is no regular
// file, and finds the file where the search folders below say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// Where a file is found. A program opens its files by name ("torus.cof"), as on the PC, and a
// name without a folder means the current folder. This machine extends the current folder by the
// search folders: a name that nothing in the current folder answers to is looked for in each of
// them in turn (the host tells them at start: the user's data folder, then the asset pack). The
// first place where anything by that name is (a file, a link, a folder) is the one opened,
// whatever it turns out to be, so what the current folder holds is read exactly as without the
// search. A name with a folder in it ("./x.pcx", "/tmp/y.pcx") is taken as given, and so is every
// name while no search folders are set. Setting them starts afresh the record of whether files
// were found in the current folder (OwnOutputPath below).
void SetSearchFolders(std::vector<std::string> folders);
const std::vector<std::string>& SearchFolders();

// True when `name` is looked for beyond the current folder: it has no folder in it, and search
// folders are set.
bool IsSearched(const std::string& name);

// The path a read of `name` opens: the first search folder's entry when the current folder has
// nothing by that name and that folder has; otherwise `name` itself.
std::string Locate(const std::string& name);

// The places a name without a folder is looked in, as notices name them: the current folder and
// the search folders, "/home/u, /home/u/.local/share/vga-suite or /usr/share/vga-suite/assets".
std::string PlacesLookedIn();

// How a notice says that `name` is nowhere: "not found", or, when more than the current folder
// was looked in, "not found in /home/u, /home/u/.local/share/vga-suite or /usr/share/...".
std::string NotFound(const std::string& name);

// The program's own outputs, files it writes by name of its own accord (stonetorus's stein.bla):
// they go to the current folder when it holds the program's files (something the program looked
// for by name was found there), else to the data folder, which is created when first needed.
// Without a data folder they always go to the current folder.
void SetDataFolder(std::string folder);

// Where the output `name` goes; an error text naming the data folder when it is needed and
// cannot be created (nothing is then to be written anywhere in its place).
std::optional<std::string> OwnOutputPath(const std::string& name, std::string& path);

// Opens a regular file for reading without ever waiting (a named pipe without a writer would
// block an ordinary open). Returns the descriptor, or -1 with `error` set: the open's errno, or
// EISDIR / EINVAL for a directory / another kind of file.
int OpenRegularFile(const std::string& path, int& error);

// True when the path names a regular file (not a directory, pipe or device) that can be opened
// for reading.
bool CanOpenForReading(const std::string& path);

// Why a file cannot be opened for reading; nothing when it can. An empty text when there is
// nothing by that name at all; otherwise what is there instead: "is a directory", "is not a
// regular file", "is a link to a file that does not exist", or the system's reason ("Permission
// denied", "Too many levels of symbolic links").
std::optional<std::string> WhyUnreadable(const std::string& path);

// A file opened for reading through the run time's checked I/O: every failure stops the program
// with its run-time error, naming the file.
class InputFile {
 public:
  explicit InputFile(std::string name);  // stops with 2, 3 or 5 when the file cannot be opened
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Name() const { return name_; }
  std::int64_t Size();
  std::size_t ReadSome(std::uint8_t* destination, std::size_t count);  // up to count bytes
  void ReadExact(std::uint8_t* destination, std::size_t count);        // 100 when short
  void Seek(std::int64_t position);
  bool AtEnd();

 private:
  std::string name_;
  int fd_;
};

// What a read that never stops found.
struct FileRead {
  enum Outcome { Read, Missing, Unreadable } outcome;
  std::size_t bytes;  // how many were read
  std::string error;  // unless Read: "cannot read NAME: reason"
};

// The first bytes of a file, up to `size`.
FileRead ReadFilePrefix(const std::string& path, std::uint8_t* data, std::size_t size);
// The whole file into `text`.
FileRead ReadWholeFile(const std::string& path, std::string& text);

// Writing outputs. Every output of the programs goes through one mechanism, the atomic file: the
// data goes to a temporary file beside the target, which is renamed over the target only when
// everything was written and flushed, so the target is either the old file or the complete new
// one. The commit's steps, in this order: the last write, fsync of the file, close, rename over
// the target, fsync of the target's folder; so also after a power cut the name holds the old
// data or the whole new data, never a file whose data had not reached the disk. Beyond that:
//  - a target that is a symbolic link is written through: the file the link names is replaced
//    and the link stays (a chain of links is followed to its end, which may not exist yet);
//  - the replaced file's permission bits are kept; a new file gets 0666 less the umask;
//  - a target that exists but is not a regular file (a directory, a named pipe, a device) or
//    that the user may not write is refused before anything is written;
//  - temporary files still open when the program dies by a crash signal (or by SIGINT, SIGTERM
//    or SIGHUP where nothing else handles them) are removed before the signal takes its course;
//  - one left by a writer that had no such chance (kill -9) is removed by the next write of the
//    same target, once its writer is gone; a live writer's, in this process or another, never.

// An error text naming the file when `path` cannot be an output: the checks above, and for a new
// file a folder that exists and can be written. Nothing is created. For checks at start-up of
// outputs written only at the end.
std::optional<std::string> CheckOutputTarget(const std::string& path);

// Writes the whole file at once; an error text naming the file when it could not be written
// (the target is then unchanged).
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data,
                                               std::size_t size);

// The same for a file written piece by piece: Open, Write..., then Commit, or Discard (which
// destruction does too) to leave the target as it was.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // An error text when the target is refused or the temporary file could not be created.
  std::optional<std::string> Open();
  bool Write(const std::uint8_t* data, std::size_t size);  // false after any failure
  // Positional access for writers that go back to patch what they wrote (a video container's
  // sizes and index). They leave Write's position alone; ReadAt returns the bytes read, or -1.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
  long ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size);
  std::optional<std::string> Commit();
  void Discard();

  // The temporary file while it is open (between Open and Commit or Discard), for writers that
  // need a descriptor or a path of their own; what they write there is what Commit renames.
  int Descriptor() const { return fd_; }
  const std::string& TemporaryPath() const { return temp_; }

 private:
  std::string path_;    // as given, for messages
  std::string target_;  // the file renamed over: path_ with its links followed
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t end_ = 0;  // where Write appends
};

}  // namespace pc
