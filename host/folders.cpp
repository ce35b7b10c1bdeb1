// The asset pack and the user's data folder; see folders.h.
#include "host/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "pc/files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// An environment variable's value, or empty when it is not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The pack installed with the program: VGA_PACK_FROM_BIN is its place relative to the folder
// of the programs (the build says it, from its install folders), so the whole tree can move.
std::string InstalledPack() {
#ifdef VGA_PACK_FROM_BIN
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const fs::path pack = (program.parent_path() / VGA_PACK_FROM_BIN).lexically_normal();
  if (fs::is_directory(pack, error)) return pack.string();
#endif
  return "";
}

// $XDG_DATA_HOME/vga-suite; the XDG base directories ignore an empty or relative value, and
// default to ~/.local/share.
std::string DataFolder() {
  std::string base = Environment("XDG_DATA_HOME");
  if (base.empty() || base.front() != '/') {
    std::string home = Environment("HOME");
    if (home.empty()) {
      if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        home = user->pw_dir;
    }
    if (home.empty()) return "";
    base = home + "/.local/share";
  }
  return (fs::path(base) / "vga-suite").lexically_normal().string();
}

}  // namespace

Folders FindFolders() {
  Folders folders;
  std::error_code error;
  folders.current = fs::current_path(error).string();
  const std::string named = Environment("VGA_SUITE_DATA");
  if (!named.empty()) {
    folders.packFromEnvironment = true;
    const fs::path pack = fs::absolute(named, error).lexically_normal();
    const fs::file_status status = fs::status(pack, error);
    if (fs::is_directory(status)) {
      folders.pack = pack.string();
    } else {
      folders.problem = "$VGA_SUITE_DATA is " + named + ", which " +
                        (fs::exists(status) ? "is not a folder" : "does not exist") +
                        ": files not in the current folder are read from the data folder only";
    }
  } else {
    folders.pack = InstalledPack();
  }
  // Without a pack to look in, the program keeps to the current folder, reads and writes alike.
  if (!folders.pack.empty() || folders.packFromEnvironment) folders.data = DataFolder();
  return folders;
}

void TellFolders(const Folders& folders) {
  std::vector<std::string> search;
  if (!folders.data.empty()) search.push_back(folders.data);
  if (!folders.pack.empty()) search.push_back(folders.pack);
  pc::SetSearchFolders(std::move(search));
  pc::SetDataFolder(folders.data);
}

std::string FoldersHelp(const Folders& folders, const ProgramInfo& program) {
  if (!*program.files && !*program.writes) return "";  // it reads and writes nothing by name
  std::string text = "current folder  " + folders.current + "\n";
  if (!folders.data.empty())
    text += "data folder  " + folders.data + " ($XDG_DATA_HOME/vga-suite)\n";
  if (!folders.pack.empty()) {
    text += "asset pack  " + folders.pack + "\n";
    text += folders.packFromEnvironment
                ? "  (named by $VGA_SUITE_DATA)\n"
                : "  (installed with the program; $VGA_SUITE_DATA names another)\n";
  } else if (folders.packFromEnvironment) {
    text += "asset pack  none: " + folders.problem.substr(0, folders.problem.find(':')) + "\n";
  } else {
    text += "asset pack  none installed with this program; $VGA_SUITE_DATA names one\n";
  }
  if (*program.writes) {
    text += std::string(program.writes) + "  written to the current folder";
    text += folders.data.empty() ? "\n"
                                 : " when the program's files are there,\n"
                                   "  else to the data folder";
  }
  return text;
}

}  // namespace host
