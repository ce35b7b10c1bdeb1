// Mesh files for the tests; see mesh_files.h.
#include "tests/support/mesh_files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <type_traits>

namespace testing_support {
namespace {

// The value's bytes, least significant first, whatever this machine's byte order (a float by
// the bits of its IEEE single).
template <class T>
void PutLittleEndian(std::string& out, T value) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                  std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
  // An 8-byte type falls through to uint8_t above and stops the build here, so a size_t must be
  // cast to a fixed width before it is written.
  static_assert(sizeof(T) == sizeof(Bits));
  auto bits = std::bit_cast<Bits>(value);
  // The shift promotes narrow types to int, hence the cast back to Bits. A 16-bit 0x4110 goes out
  // as 0x10, then 0x41.
  for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<Bits>(bits >> 8)) {
    out.push_back(static_cast<char>(bits & 0xFF));
  }
}

// Both PLY writers share this header. The face count is a parameter of its own, so
// PlyClaimingFaces can state one that its body does not hold.
std::string PlyHeader(std::size_t points, std::uint64_t faces) {
  return "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(points) +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
         std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
}

// Three bytes become four digits of six bits each, and a short last group is filled up with '='.
// The single byte 0x4D gives the group 0x4D0000, whose first two digits are 19 and 16: "TQ==".
// Empty input gives an empty string.
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and spoil the
    // other digits of its group.
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

}  // namespace

// Points are stored ring by ring, with j running fastest, and index() relies on that order. A 4 by
// 3 torus has 12 points and 24 faces.
FileMesh TorusMesh(int around, int across) {
  FileMesh mesh;
  // The remainders close both seams: with 4 around and 3 across, index(4, 2) is 0 * 3 + 2 = 2, a
  // point of the first ring, so no point is stored twice.
  const auto index = [&](int i, int j) {
    return static_cast<std::uint32_t>((i % around) * across + (j % across));
  };
  for (int i = 0; i < around; ++i) {
    const double u = 2 * std::numbers::pi * i / around;
    for (int j = 0; j < across; ++j) {
      const double v = 2 * std::numbers::pi * j / across;
      // The distance from the z axis runs from 0.6 on the inside of the ring to 1.4 on the
      // outside.
      const double r = 1 + 0.4 * std::cos(v);
      mesh.points.push_back({static_cast<float>(r * std::cos(u)),
                             static_cast<float>(r * std::sin(u)),
                             static_cast<float>(0.4 * std::sin(v))});
    }
  }
  // Along u then v is counter-clockwise seen from outside: dP/du x dP/dv points out.
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      // Both faces share the diagonal from (i, j) to (i + 1, j + 1). Swapping two corners of
      // either one would turn it inwards.
      mesh.faces.push_back({index(i, j), index(i + 1, j), index(i + 1, j + 1)});
      mesh.faces.push_back({index(i, j), index(i + 1, j + 1), index(i, j + 1)});
    }
  }
  return mesh;
}

// The body follows the header with no padding: 12 bytes a point, then 13 a face (the count byte
// and three 4-byte indices).
std::string BinaryPly(const FileMesh& mesh) {
  std::string out = PlyHeader(mesh.points.size(), mesh.faces.size());
  for (const auto& p : mesh.points)
    for (const float v : p) PutLittleEndian(out, v);
  for (const auto& f : mesh.faces) {
    out += '\3';
    // The header declares the indices as int, so they are written signed; the four bytes are the
    // same either way.
    for (const std::uint32_t i : f) PutLittleEndian(out, static_cast<std::int32_t>(i));
  }
  return out;
}

std::string AsciiPly(const FileMesh& mesh) {
  std::string header = PlyHeader(mesh.points.size(), mesh.faces.size());
  // 20 is the length of "binary_little_endian"; the two must change together, and the text must
  // stay as PlyHeader spells it.
  header.replace(header.find("binary_little_endian"), 20, "ascii");
  std::ostringstream out;
  // Nine significant digits are enough for any IEEE single to read back as the same float.
  out.precision(9);
  out << header;
  for (const auto& p : mesh.points) out << p[0] << " " << p[1] << " " << p[2] << "\n";
  for (const auto& f : mesh.faces) out << "3 " << f[0] << " " << f[1] << " " << f[2] << "\n";
  return out.str();
}

// The body stays at 49 bytes (36 of points, 13 of one face) whatever count the header states, and
// the 64-bit parameter allows counts beyond 32 bits.
std::string PlyClaimingFaces(std::uint64_t faces) {
  std::string out = PlyHeader(3, faces);
  for (const float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) PutLittleEndian(out, v);
  out += '\3';
  for (const std::int32_t i : {0, 1, 2}) PutLittleEndian(out, i);
  return out;
}

// Points come first and indices straight after them. GltfNaming works out its byte offsets from
// this order, so the two must change together. Each point takes 12 bytes, which keeps the indices
// aligned to four.
std::string GltfBuffer(const FileMesh& mesh) {
  std::string buffer;
  for (const auto& p : mesh.points)
    for (int k = 0; k < 3; ++k) PutLittleEndian(buffer, p[k]);
  for (const auto& f : mesh.faces)
    for (const std::uint32_t i : f) PutLittleEndian(buffer, i);
  return buffer;
}

std::string Gltf(const FileMesh& mesh) {
  return GltfNaming(mesh, "data:application/octet-stream;base64," + Base64(GltfBuffer(mesh)));
}

// The uri goes into the JSON unescaped, so it must not contain a quote or a backslash. The buffer
// is built here only for its length.
std::string GltfNaming(const FileMesh& mesh, const std::string& uri) {
  const std::size_t bufferBytes = GltfBuffer(mesh).size();
  // glTF requires bounds on the position accessor. Starting from the infinities, the first point
  // sets both ends.
  float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (const auto& p : mesh.points) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  }
  // For 12 points and 24 faces the indices start at byte 144 and take 288, which makes a buffer of
  // 432 bytes.
  const std::size_t indexOffset = mesh.points.size() * 12;
  std::ostringstream json;
  // The bounds need the same nine digits, so that they read back equal to the floats in the
  // buffer.
  json.precision(9);
  // Accessor 0 reads the points through view 0, and accessor 1 the indices through view 1. The
  // second count is of indices, three a face, not of faces.
  json << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
       << "\"nodes\":[{\"mesh\":0}],"
       << "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
       << "\"buffers\":[{\"byteLength\":" << bufferBytes << ",\"uri\":\"" << uri << "\"}],"
       << "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" << indexOffset
       << "},{\"buffer\":0,\"byteOffset\":" << indexOffset
       << ",\"byteLength\":" << bufferBytes - indexOffset << "}],"
       << "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" << mesh.points.size()
       << ",\"type\":\"VEC3\",\"min\":[" << low[0] << "," << low[1] << "," << low[2]
       << "],\"max\":[" << high[0] << "," << high[1] << "," << high[2] << "]},"
       << "{\"bufferView\":1,\"componentType\":5125,\"count\":" << mesh.faces.size() * 3
       << ",\"type\":\"SCALAR\"}]}";
  return json.str();
}

std::string Obj(const FileMesh& mesh) {
  std::ostringstream out;
  out.precision(9);
  for (const auto& p : mesh.points) out << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
  // OBJ numbers its vertices from 1, so face 0 1 2 is written as "f 1 2 3".
  for (const auto& f : mesh.faces)
    out << "f " << f[0] + 1 << " " << f[1] + 1 << " " << f[2] + 1 << "\n";
  return out.str();
}

// STL has no shared points: each face repeats the coordinates of its corners, so 24 faces give 72
// vertex lines and the point indices are lost.
std::string AsciiStl(const FileMesh& mesh) {
  std::ostringstream out;
  out.precision(9);
  out << "solid test\n";
  for (const auto& f : mesh.faces) {
    out << "facet normal 0 0 0\nouter loop\n";
    for (const std::uint32_t i : f) {
      const auto& p = mesh.points[i];
      out << "vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
    }
    out << "endloop\nendfacet\n";
  }
  out << "endsolid test\n";
  return out.str();
}

// A facet takes 50 bytes: 12 for the normal, 36 for the corners and 2 for the attribute word. With
// the 84 bytes before them, 24 faces make 1284. The types of the zeros decide how many bytes are
// written.
std::string BinaryStl(const FileMesh& mesh) {
  std::string out(80, '\0');
  PutLittleEndian(out, static_cast<std::uint32_t>(mesh.faces.size()));
  for (const auto& f : mesh.faces) {
    for (int k = 0; k < 3; ++k) PutLittleEndian(out, 0.0f);
    for (const std::uint32_t i : f)
      for (const float v : mesh.points[i]) PutLittleEndian(out, v);
    PutLittleEndian(out, std::uint16_t{0});
  }
  return out;
}

std::string Off(const FileMesh& mesh) {
  std::ostringstream out;
  out.precision(9);
  // The third count is of edges, which OFF readers commonly ignore.
  out << "OFF\n" << mesh.points.size() << " " << mesh.faces.size() << " 0\n";
  for (const auto& p : mesh.points) out << p[0] << " " << p[1] << " " << p[2] << "\n";
  for (const auto& f : mesh.faces) out << "3 " << f[0] << " " << f[1] << " " << f[2] << "\n";
  return out.str();
}

// Chunks are built from the inside out, because each one's length can be written only once its
// contents are complete.
std::string ThreeDs(const FileMesh& mesh) {
  // A chunk: its 16-bit id, its 32-bit length with these six bytes, its contents.
  const auto chunk = [](std::uint16_t id, const std::string& contents) {
    std::string out;
    PutLittleEndian(out, id);
    // The length covers nested chunks as well. A version chunk, with four bytes of contents,
    // states 10.
    PutLittleEndian(out, static_cast<std::uint32_t>(6 + contents.size()));
    return out + contents;
  };
  std::string points, faces;
  // Counts and corner indices are 16 bits wide here; a larger mesh would wrap round, hence the
  // limit given in the header.
  PutLittleEndian(points, static_cast<std::uint16_t>(mesh.points.size()));
  for (const auto& p : mesh.points)
    for (const float v : p) PutLittleEndian(points, v);
  PutLittleEndian(faces, static_cast<std::uint16_t>(mesh.faces.size()));
  for (const auto& f : mesh.faces) {
    for (const std::uint32_t i : f) PutLittleEndian(faces, static_cast<std::uint16_t>(i));
    PutLittleEndian(faces, std::uint16_t{0});  // the face's flags
  }
  std::string version;
  PutLittleEndian(version, std::uint32_t{3});
  // The length 5 keeps the zero byte after "mesh", which ends the object's name in the file;
  // without it a reader would run on into the next chunk.
  const std::string object = chunk(
      0x4000, std::string("mesh", 5) + chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
  return chunk(0x4D4D, chunk(0x0002, version) + chunk(0x3D3D, chunk(0x3D3E, version) + object));
}

}  // namespace testing_support
