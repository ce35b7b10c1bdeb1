// The folders a program reads and writes on this computer besides the current one: the asset
// pack, and the user's data folder. The pack is the one installed with the programs, found from
// the program's own place (/proc/self/exe, so an installed tree still works when moved), or the
// one $VGA_SUITE_DATA names; the data folder is $XDG_DATA_HOME/vga-suite (by default
// ~/.local/share/vga-suite), where a program run outside the pack writes the files it makes
// (stonetorus's stein.bla) and finds them again. A program that is not installed (the build's
// bin/) and has no $VGA_SUITE_DATA knows the current folder only, as the programs always did.
//
// Start finds them, tells them to the PC model's files (pc/files.h: the search folders and the
// data folder) and names them in --help.
#pragma once

#include <string>

#include "host/program.h"

namespace host {

struct Folders {
  std::string current;               // the current folder, by its full name
  std::string pack;                  // the asset pack looked in; empty when there is none
  bool packFromEnvironment = false;  // named by $VGA_SUITE_DATA rather than installed
  std::string data;     // the user's data folder; empty when only the current folder is used
  std::string problem;  // one line about a $VGA_SUITE_DATA that is not a folder, or empty
};

Folders FindFolders();

// The search folders (the data folder, then the pack) and the data folder, to pc/files.h.
void TellFolders(const Folders& folders);

// The body of --help's "Folders" section: where files are read, in order, and where the
// program's own outputs go.
std::string FoldersHelp(const Folders& folders, const ProgramInfo& program);

}  // namespace host
