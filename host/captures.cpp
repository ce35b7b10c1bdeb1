// The capture folder and the captures' names; see captures.h.
#include "host/captures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/user_folders.h"

namespace host::captures {
namespace {

// mkdir -p: each missing folder on the way, with 0777 less the umask as any new folder.
int MakeFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    // Cuts the path at each slash and at its end, so "/a/b" tries "/a", then "/a/b"; starting at 1
    // skips a leading slash.
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    // Making first and looking afterwards means a folder another run creates in between still
    // counts as there. stat follows links, so a link to a folder will do.
    if (::mkdir(part.c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

}  // namespace

std::string Folder(const Options& options) {
  if (!options.captureDir.empty()) return options.captureDir;
  const std::string pictures = PicturesFolder();
  return pictures.empty() ? "vga-suite" : pictures + "/vga-suite";
}

int NextNumber(const std::string& folder, const std::string& program) {
  int highest = 0;
  DIR* listing = ::opendir(folder.c_str());
  // A folder that cannot be listed, such as one not made yet, starts the count at 1.
  if (listing == nullptr) return 1;
  const std::string prefix = program + "-";
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    std::size_t at = prefix.size();
    long number = 0;
    // The bound keeps the number at 999999999 or less, so it fits an int; digits left over then
    // fail the test for a dot.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && number < 100000000) {
      number = number * 10 + (name[at] - '0');
      ++at;
    }
    // "-0007.png" after the program's name counts as 7, while "-7x.png" and "-.png" are passed
    // over.
    if (at == prefix.size() || at == name.size() || name[at] != '.') continue;
    highest = std::max(highest, static_cast<int>(number));
  }
  ::closedir(listing);
  return highest + 1;
}

std::optional<std::string> Reserve(const std::string& folder, const std::string& program,
                                   const char* extension, std::string& path) {
  const auto refused = [&folder](int error) {
    return "cannot save captures in " + folder + ": " + std::strerror(error);
  };
  if (const int error = MakeFolders(folder)) return refused(error);
  // NextNumber only gives the starting point: when another run takes that name first, O_EXCL makes
  // open fail with EEXIST and the next number is tried.
  for (int number = NextNumber(folder, program), tries = 0; tries < 1000; ++number, ++tries) {
    char name[64];
    std::snprintf(name, sizeof name, "-%04d%s", number, extension);
    path = folder + "/" + program + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (errno != EEXIST) return refused(errno);
  }
  return refused(EEXIST);
}

void Release(const std::string& path) {
  struct stat info {};
  // lstat does not follow a link, so only a regular file that is still empty is removed.
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
    ::unlink(path.c_str());
}

}  // namespace host::captures
