// The notes that wait for text mode; see notices.h.
#include "pc/notices.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "pc/files.h"

namespace pc::notices {
namespace {

std::vector<std::string> lines;
std::size_t written = 0;
int lookedFor = 0, found = 0;

// The build puts the asset pack beside the programs' folder: bin/../assets. (An installed
// program is told where its pack is, and looks there itself.)
std::string AssetPack() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path pack = program.parent_path().parent_path() / "assets";
    if (std::filesystem::is_directory(pack, error)) return pack.string();
  }
  return "build/assets (made by make build)";
}

std::string CurrentFolder() {
  char folder[PATH_MAX];
  return ::getcwd(folder, sizeof folder) != nullptr ? folder : ".";
}

}  // namespace

void LookedFor(bool wasThere) {
  ++lookedFor;
  if (wasThere) ++found;
}

void Add(const std::string& line) {
  if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

void WritePending() {
  for (; written < lines.size(); ++written) std::fprintf(stderr, "%s\n", lines[written].c_str());
}

void WriteAtExit() {
  std::fflush(stdout);  // the program's own messages come first
  WritePending();
  if (lookedFor == 0 || found > 0) return;
  if (SearchFolders().empty()) {
    std::fprintf(stderr, "%s: none of its files is in %s; the asset pack is %s\n",
                 program_invocation_short_name, CurrentFolder().c_str(), AssetPack().c_str());
  } else {  // the places looked in include the pack, if there is one
    std::fprintf(stderr, "%s: none of its files is in %s\n", program_invocation_short_name,
                 PlacesLookedIn().c_str());
  }
}

}  // namespace pc::notices
