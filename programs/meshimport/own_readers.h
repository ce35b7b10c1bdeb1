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

// The vertex and face lines of a listing, each value read as the converter reads it
// (asc2cof::ReadRecordValue), except that coordinates keep the fractions it cuts off, so small
// models keep their shape. A text that is no number is taken as 0, as the converter writes it,
// and `note` then says how many lines had one. A listing of several meshes (a header line before
// each) is read as one: each mesh's faces count its vertices from its own header on. Returns the
// reason, naming the line, for a face that names a vertex its mesh does not have.
std::optional<std::string> ReadListing(const std::string& text, SourceMesh& mesh,
                                       std::string& note);

// A binary STL file: an 80-byte header, the facet count (32 bits, little-endian) and that many
// facets of 50 bytes (a normal and three corners, twelve little-endian floats, and 2 bytes of
// attributes). It is told from the text form as Assimp tells it, by its size alone.
bool IsBinaryStl(const std::string& bytes);

// Its facets as Assimp gives them, mirrored as ReadWithAssimp mirrors every scene: each corner a
// point of its own, in the file's order, with x negated, and facet f the face (3f, 3f + 2, 3f + 1).
void ReadBinaryStl(const std::string& bytes, SourceMesh& mesh);

}  // namespace meshimport
