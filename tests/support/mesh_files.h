// Mesh files made by the tests themselves, in formats no one else in the project writes: PLY,
// glTF 2.0 with its buffer inside or beside it, OBJ, STL, OFF and 3DS, from a mesh of
// floating-point points.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct FileMesh {
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<std::uint32_t, 3>> faces;  // counter-clockwise seen from outside
};

// A torus about the z axis of `around` by `across` quads, two faces each, wound outwards; the
// ring's radius 1, the tube's 0.4.
FileMesh TorusMesh(int around, int across);

// Little-endian binary PLY: float x, y, z, and faces as a uchar count with int indices.
std::string BinaryPly(const FileMesh& mesh);
// The same as text.
std::string AsciiPly(const FileMesh& mesh);
// A PLY whose header claims `faces` faces while the file holds three points and one face.
std::string PlyClaimingFaces(std::uint64_t faces);

// glTF 2.0: one mesh of one triangle primitive, its buffer a base64 data URI.
std::string Gltf(const FileMesh& mesh);
// The same with its buffer in a file of its own, named by `uri`, which holds GltfBuffer.
std::string GltfNaming(const FileMesh& mesh, const std::string& uri);
std::string GltfBuffer(const FileMesh& mesh);

// OBJ ("v" and "f" lines) and ASCII STL (one facet a face).
std::string Obj(const FileMesh& mesh);
std::string AsciiStl(const FileMesh& mesh);
// Binary STL: an 80-byte header of zeros, the count, then each facet's normal (zero), corners and
// attribute word.
std::string BinaryStl(const FileMesh& mesh);
// OFF: the keyword, the counts, the points, then each face as a count and its corners.
std::string Off(const FileMesh& mesh);
// 3DS: one object of one triangle mesh (its points and faces chunks), nothing else; at most 65535
// points and faces.
std::string ThreeDs(const FileMesh& mesh);

}  // namespace testing_support
