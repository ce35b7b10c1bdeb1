// The capture folder: where the captures a person asks for while watching go (F12's screenshots,
// F9's recordings, the page's Screenshot button), as a desktop program keeps its screenshots.
// --capture-dir names it; by default it is vga-suite in the user's pictures folder
// (user_folders.h). It is created when the first capture is saved, not before, and each capture
// is named after the program with a number, PROGRAM-NNNN.EXT, one count for every kind, so the
// names sort in the order they were taken and none is ever written over.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"

namespace host::captures {

// The folder --capture-dir names, else PicturesFolder()/vga-suite.
std::string Folder(const Options& options);

// The number after the highest one in `folder` of `program`'s captures: 1 for the first.
int NextNumber(const std::string& folder, const std::string& program);

// Makes `folder` (with the folders above it) when it is not there, and takes the next name of
// `program`'s captures with `extension` (".png") in it: the file is created empty, so no other run
// takes the same name, and the capture is then written over it. Returns the error, one line
// naming the folder ("cannot save captures in DIR: Permission denied"); nothing is made then.
std::optional<std::string> Reserve(const std::string& folder, const std::string& program,
                                   const char* extension, std::string& path);

// Gives back a name Reserve took whose capture could not be written: the file goes when it is
// still the empty one Reserve made.
void Release(const std::string& path);

}  // namespace host::captures
