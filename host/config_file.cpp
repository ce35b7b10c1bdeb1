// Reading the config file with toml++; see config_file.h.
//
// toml++ is used header-only here, in this one file: the programs then need no library of it at
// run time, and a run that reads no config file costs nothing of it.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include "host/config_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/user_folders.h"

namespace host {
namespace {

// The value as the command line would spell it; nothing for a kind no option takes (an array, a
// date, a table).
std::optional<std::string> CommandLineSpelling(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  if (const auto* number = node.as_integer()) return std::to_string(number->get());
  if (const auto* boolean = node.as_boolean()) return boolean->get() ? "true" : "false";
  if (const auto* number = node.as_floating_point()) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, number->get());
    return std::string(text, result.ptr);
  }
  return std::nullopt;
}

std::string Where(const std::string& path, const toml::source_region& region) {
  return path + ":" + std::to_string(region.begin.line);
}

}  // namespace

std::string DefaultConfigPath() {
  const std::string folder = UserConfigFolder();
  return folder.empty() ? "" : folder + "/vga-suite/config.toml";
}

std::optional<std::string> ReadConfigText(std::string_view text, const std::string& path,
                                          const std::string& program,
                                          std::vector<Setting>& settings) {
  const toml::parse_result parsed = toml::parse(text, path);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return Where(path, error.source()) + ": " + std::string(error.description());
  }
  // The tables keep their keys sorted by name: the file's own order is put back by line, so the
  // settings keep it and the first mistake is the one reported.
  struct Entry {
    std::uint32_t line;
    std::string table;
    Setting setting;
    std::optional<std::string> error;
  };
  std::vector<Entry> entries;
  for (const auto& [tableName, tableNode] : parsed.table()) {
    const std::string name(tableName.str());
    const toml::table* table = tableNode.as_table();
    if (table == nullptr) {
      entries.push_back({tableName.source().begin.line,
                         name,
                         {},
                         Where(path, tableName.source()) + ": " + name +
                             " is outside a table: options go under [all] or [PROGRAM]"});
      continue;
    }
    for (const auto& [key, node] : *table) {
      const std::string where = Where(path, key.source());
      Entry entry{key.source().begin.line, name, {}, std::nullopt};
      if (const std::optional<std::string> value = CommandLineSpelling(node)) {
        entry.setting = {std::string(key.str()), *value, where + " [" + name + "]"};
        Options scratch;  // each table is checked, whichever program it is for
        if (auto error = ApplySetting(entry.setting, scratch)) entry.error = where + ": " + *error;
      } else {
        entry.error = where + ": " + std::string(key.str()) + " in [" + name +
                      "] is no option's value (a text, a number, true or false)";
      }
      entries.push_back(std::move(entry));
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.line < b.line; });
  std::vector<Setting> all, own;
  for (const Entry& entry : entries) {
    if (entry.error) return entry.error;
    if (entry.table == "all") all.push_back(entry.setting);
    if (entry.table == program) own.push_back(entry.setting);
  }
  settings.insert(settings.end(), all.begin(), all.end());
  settings.insert(settings.end(), own.begin(), own.end());
  return std::nullopt;
}

std::optional<std::string> ReadConfigFile(const std::string& path, bool mustExist,
                                          const std::string& program,
                                          std::vector<Setting>& settings, bool& found) {
  found = false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT && !mustExist) return std::nullopt;
    return "cannot read the config file " + path + ": " + std::strerror(errno);
  }
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return "cannot read the config file " + path + ": " + std::strerror(error);
  found = true;
  return ReadConfigText(text, path, program, settings);
}

}  // namespace host
