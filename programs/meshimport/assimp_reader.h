// Meshes in the formats Assimp reads (OBJ, STL, PLY, glTF, 3DS, OFF, COLLADA, FBX and more).
#pragma once

#include <optional>
#include <string>

#include "programs/meshimport/mesh.h"

namespace meshimport {

// Every mesh of the file's scene, placed by its nodes, as triangles (polygons are split; lines
// and points are left out), joined into one. The formats are right-handed, and the engine's
// screen has x to the viewer's left: x is mirrored and each winding reversed with it, so the
// model is seen as its author saw it. The file and the files it names (an OBJ's materials, a
// glTF's buffers) are read through the platform, in a child process: a damaged file that makes
// the reader crash or run away costs an error message, never the program. Returns the reason,
// Assimp's own where it gives one, when nothing could be read.
std::optional<std::string> ReadWithAssimp(const std::string& path, SourceMesh& mesh);

}  // namespace meshimport
