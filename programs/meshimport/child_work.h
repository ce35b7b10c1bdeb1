// What the import's reading child does, whatever runs it: a child process natively
// (child_reader.cpp), the reader's own web worker in the browser (reader_module.cpp); and what
// its answer says, which the program takes back (child_reader.cpp, child_reader_browser.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "programs/meshimport/assimp_scene.h"
#include "programs/meshimport/mesh.h"

namespace meshimport {

enum class Format { Object, Listing, Assimp };  // .cof, .asc, anything else

Format FormatOf(const std::string& path);

// The Assimp reader, found when a file needs it (a module opened natively): null, with the
// reason in `failure`, when it cannot be had.
using AssimpReader = ReadSceneFunction (*)(std::string& failure);

// The child's answer for the file at `path`, laid out as assimp_scene.h says ('E' and the
// reason when nothing could be read): .cof and .asc by the project's own readers (own_readers.h),
// a binary STL byte by byte, any other file by the reader `assimp` gives. `files` reads every
// file, the mesh's own included.
std::string ReadAnyFormat(const std::string& path, const SceneFiles& files, AssimpReader assimp);

// The mesh and the reader's note (what it says of a mesh it read all the same, or empty) of a
// child's answer; the reason when the answer holds no mesh.
std::optional<std::string> TakeAnswer(std::string_view answer, SourceMesh& mesh, std::string& note);

}  // namespace meshimport
