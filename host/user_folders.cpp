// The user's folders; see user_folders.h.
#include "host/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

std::string WholePathOrEmpty(const char* value) {
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FileText(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  std::fclose(file);
  return text;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir)
    return account->pw_dir;
  return "";
}

std::string UserConfigFolder() {
  if (std::string folder = WholePathOrEmpty(std::getenv("XDG_CONFIG_HOME")); !folder.empty())
    return folder;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config";
}

// The lines are NAME="VALUE", the value a whole path or "$HOME" and the rest of one, with
// backslashes quoting the character after them; lines that are not so are passed over.
std::string UserDirsValue(std::string_view text, std::string_view name, const std::string& home) {
  std::string found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? "" : text.substr(end + 1);
    const auto skipBlanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with(name)) continue;
    line.remove_prefix(name.size());
    skipBlanks();
    if (!line.starts_with("=")) continue;
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with("\"")) continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        closed = true;
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      const std::string rest = value.substr(5);
      if (!rest.empty() && rest[0] != '/') continue;
      if (home.empty()) continue;
      value = home + rest;
    } else if (!value.starts_with("/")) {
      continue;
    }
    found = value;  // the last line that sets it counts, as where a shell reads the file
  }
  // The home folder itself is how a user says there is no such folder.
  if (!found.empty() && WithoutTrailingSlashes(found) == WithoutTrailingSlashes(home)) return "";
  return found;
}

std::string PicturesFolder() {
  const std::string home = HomeFolder();
  const std::string config = UserConfigFolder();
  if (!config.empty()) {
    const std::string set =
        UserDirsValue(FileText(config + "/user-dirs.dirs"), "XDG_PICTURES_DIR", home);
    if (!set.empty()) return WithoutTrailingSlashes(set);
  }
  return home.empty() ? "" : home + "/Pictures";
}

}  // namespace host
