// The project's own two mesh formats, read from a file held in memory: the .cof object file
// (through the engine's LoadObject from memory) and the converter's ASCII listing (through the
// converter's own walk of the listing); and binary STL, read here byte by byte rather than by
// Assimp, which takes its numbers in the host's byte order and so refuses every binary STL on a
// big-endian machine.
#pragma once

#include <optional>
#include <string>

#include "programs/meshimport/mesh.h"

namespace meshimport {

// The points and faces of a .cof file as the engine would load them. Returns the reason when the
// engine would refuse the file.
std::optional<std::string> ReadObjectFile(const std::string& bytes, SourceMesh& mesh);

// The vertex and face lines of a listing, taken as the converter takes them, except that the
// numbers keep their fractions: coordinates are read as real numbers, so small models keep their
// shape. A listing of several meshes (a header line before each) is read as one: each mesh's
// faces count its vertices from its own header on. Returns the reason, naming the line, for a
// value that is not a number or a face that names a vertex the mesh does not have.
std::optional<std::string> ReadListing(const std::string& text, SourceMesh& mesh);

// A binary STL file: an 80-byte header, the facet count (32 bits, little-endian) and that many
// facets of 50 bytes (a normal and three corners, twelve little-endian floats, and 2 bytes of
// attributes). It is told from the text form as Assimp tells it, by its size alone.
bool IsBinaryStl(const std::string& bytes);

// Its facets as Assimp gives them, mirrored as ReadWithAssimp mirrors every scene: each corner a
// point of its own, in the file's order, with x negated, and facet f the face (3f, 3f + 2, 3f + 1).
void ReadBinaryStl(const std::string& bytes, SourceMesh& mesh);

}  // namespace meshimport
