// Reading a mesh file in a child process (programs/meshimport/isolation.h), whatever its format:
// the formats Assimp reads through the Assimp module (assimp_scene.h), the engine's .cof files and
// the converter's listings through the project's own readers (own_readers.h). A damaged file
// that makes a reader crash, run away or ask for all the memory there is costs an error
// message, never the program.
//
// The child may take memory in proportion to what it reads: kMemoryPerInputByte for every byte
// of the mesh and of the files it names (a glTF's buffers, an OBJ's materials), and a margin
// for the reader's own start. A file of a few bytes that announces gigabytes then fails in the
// child at once instead of filling the machine's memory first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programs/meshimport/child_work.h"
#include "programs/meshimport/mesh.h"

namespace meshimport {

// Every reader takes at most a few dozen bytes of memory for a byte of its file (a binary PLY of
// 19 bytes a face becomes points and faces several times over in the reader's structures and in
// the answer), and starts with its own tables and buffers.
constexpr std::uint64_t kMemoryPerInputByte = 64;
constexpr std::uint64_t kMemoryMargin = std::uint64_t{256} << 20;

// Every mesh of the file as one, triangles only: see assimp_scene.h for the formats Assimp
// reads, own_readers.h for .cof and .asc. The child is killed when it has not answered within
// `seconds`. Returns the reason when nothing could be read: the reader's own where it gives one.
// `note` is what the reader says of a mesh it read all the same (a listing's texts that are no
// numbers), or empty.
std::optional<std::string> ReadInChild(const std::string& path, double seconds, SourceMesh& mesh,
                                       std::string& note);

}  // namespace meshimport
