// The config file of the common options, for the options a user always wants (--scale=3,
// --terminal-pixels=sixel, --record-fps=30) without typing them every time. It is TOML, read
// with toml++: a table [all] for every program and a table per program ([tunnel]), each key an
// option's long name without its dashes and each value as the command line would give it
// (record-fps = 30, terminal-pixels = "sixel", fullscreen = true). A program's table wins over
// [all], and the command line over both. Only the common options are set this way, the host's;
// what a program does of its own (meshview's --texture) is never configured.
//
// The file is $XDG_CONFIG_HOME/vga-suite/config.toml, ~/.config/vga-suite/config.toml when that
// variable is unset or not a whole path, as desktop programs find their settings. --config=FILE
// reads another, --no-config none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"

namespace host {

// Where the config file is looked for; empty when there is no home folder to look in.
std::string DefaultConfigPath();

// The settings `program` takes from a config file's text: those of [all], then those of its own
// table, which come after them and so override them. Every table is checked, whichever program it
// is for, so a mistake shows in any program's run. An error names the file, the line and the
// option: "PATH:LINE: invalid value '500' for record-fps (N)".
std::optional<std::string> ReadConfigText(std::string_view text, const std::string& path,
                                          const std::string& program,
                                          std::vector<Setting>& settings);

// The same from the file at `path`. A file that is not there is no error unless it must exist
// (one --config names); `found` says whether it was there.
std::optional<std::string> ReadConfigFile(const std::string& path, bool mustExist,
                                          const std::string& program,
                                          std::vector<Setting>& settings, bool& found);

}  // namespace host
