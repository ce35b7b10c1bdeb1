// The .cof and listing readers; see own_readers.h.
#include "programs/meshimport/own_readers.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "engine/object.h"
#include "engine/objects.h"
#include "programs/asc2cof/converter.h"

namespace meshimport {
namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

constexpr std::size_t kStlHeader = 84;  // 80 bytes of text, the facet count
// Twelve floats, the normal and three corners, make 48 bytes; a two-byte attribute word follows.
constexpr std::size_t kStlFacet = 50;

// Goes from the highest byte down, so the bytes 2C 01 00 00 give 1 and then 1 << 8 | 0x2C = 300.
// The cast keeps a byte from 0x80 up from spreading its sign over the higher bits. The caller
// makes sure that four bytes are there.
std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

}  // namespace

// Judged by size alone, since the 80 bytes of text may hold anything, even the "solid" an ASCII
// file begins with: a count of 2 needs exactly 84 + 2 * 50 = 184 bytes. The length test comes
// first because the count lies at bytes 80 to 83, and the product is taken in 64 bits because a
// large count times 50 overflows 32.
bool IsBinaryStl(const std::string& bytes) {
  return bytes.size() >= kStlHeader &&
         bytes.size() - kStlHeader == std::uint64_t{LittleEndian32(bytes, 80)} * kStlFacet;
}

// Call it only when IsBinaryStl holds, as nothing here checks the length again, and with an empty
// mesh, as the face indices count from 0. Each facet gets three points of its own; joining equal
// ones is left to the import.
void ReadBinaryStl(const std::string& bytes, SourceMesh& mesh) {
  const std::size_t facets = LittleEndian32(bytes, 80);
  mesh.points.reserve(3 * facets);
  mesh.faces.reserve(facets);
  for (std::size_t f = 0; f < facets; ++f) {
    // For the second facet this is 84 + 50 + 12 = 146, and the y of its second corner lies at 146
    // + 12 + 4 = 162.
    const std::size_t corners = kStlHeader + f * kStlFacet + 12;  // past the normal
    for (std::size_t k = 0; k < 3; ++k) {
      const auto coordinate = [&](std::size_t axis) {
        // memcpy, not std::bit_cast: the browser build's C++ library has none.
        const std::uint32_t bits = LittleEndian32(bytes, corners + 12 * k + 4 * axis);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      };
      // Negating x mirrors the mesh, which turns every facet's winding round; the face below swaps
      // its last two corners to turn it back. The two belong together: change one alone and the
      // faces look inward.
      mesh.points.push_back({-coordinate(0), coordinate(1), coordinate(2)});
    }
    const auto first = static_cast<std::uint32_t>(3 * f);
    mesh.faces.push_back({first, first + 2, first + 1});
  }
}

std::optional<std::string> ReadObjectFile(const std::string& bytes, SourceMesh& mesh) {
  engine::Object3D object;
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  if (auto refused = engine::LoadObjectFromMemory(data, object)) return refused;
  // PointHigh and FaceHigh are the highest indices, not counts, so 0 means one element and 65535
  // means 65536.
  mesh.points.resize(std::size_t{object.PointHigh} + 1);
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    // Every 16-bit value is exact in a float.
    mesh.points[i] = {static_cast<float>(object.PointX[i]), static_cast<float>(object.PointY[i]),
                      static_cast<float>(object.PointZ[i])};
  }
  mesh.faces.resize(std::size_t{object.FaceHigh} + 1);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    mesh.faces[f] = {object.VertexA[f], object.VertexB[f], object.VertexC[f]};
  }
  // The mesh has its own copies of all values by now, so the engine's arrays can go.
  engine::FreeObject(object);
  return std::nullopt;
}

// Works in two passes: the records are gathered first, then each face is checked against the
// vertices of its own mesh and moved to its place in the joined list. When the first mesh has 8
// vertices, corner 2 of a face in the second becomes point 10.
std::optional<std::string> ReadListing(const std::string& text, SourceMesh& mesh,
                                       std::string& note) {
  asc2cof::LineReader reader(text);
  asc2cof::ListingWalk walk(reader);
  std::string line;
  if (!walk.FindHeader(line)) return "no mesh header (a line beginning with \"Tri\")";
  // Faces are checked at the end: a listing may give them before its vertices.
  struct ListedFace {
    std::uint16_t corners[3];            // the words the converter writes
    std::size_t firstVertex, vertexEnd;  // the vertices of its mesh, once the listing is read
    std::size_t faceLine;
  };
  std::vector<ListedFace> faces;
  std::size_t meshStart = 0, meshFirstFace = 0, faceLines = 0;
  // Gives the faces of the mesh just ended the end of its vertices, which is known only now. It
  // has to run before meshFirstFace moves on, and once more after the loop, or the last mesh's
  // faces would keep a vertexEnd of 0.
  const auto closeMesh = [&] {
    for (std::size_t f = meshFirstFace; f < faces.size(); ++f)
      faces[f].vertexEnd = mesh.points.size();
  };
  // The lines with a text that is no number, each value of which is taken as 0, as the
  // converter writes it.
  std::uint64_t reportedLines = 0;
  std::string firstReported;
  const auto read = [&](const asc2cof::FieldTexts& t, std::string_view names) {
    const std::string* texts[3] = {&t.first, &t.second, &t.third};
    std::array<asc2cof::RecordValue, 3> values;
    std::string bad;
    for (int k = 0; k < 3; ++k) {
      values[k] = asc2cof::ReadRecordValue(*texts[k]);
      if (values[k].reported) {
        bad += (bad.empty() ? "" : ", ") + std::string(1, names[k]) + " " + Quoted(*texts[k]);
      }
    }
    if (!bad.empty() && reportedLines++ == 0) {
      firstReported = "line " + std::to_string(reader.LineNumber()) + ", " + bad;
    }
    return values;
  };
  asc2cof::RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    if (kind == asc2cof::RecordKind::Header) {
      closeMesh();
      meshStart = mesh.points.size();
      meshFirstFace = faces.size();
    } else if (kind == asc2cof::RecordKind::Vertex) {
      const auto values = read(asc2cof::VertexTexts(line), "XYZ");
      std::array<float, 3> p;
      for (int k = 0; k < 3; ++k) {
        // The whole number the converter writes, and the fraction it cuts off.
        p[k] = static_cast<float>(values[k].whole + values[k].fraction);
      }
      mesh.points.push_back(p);
    } else {
      // Runs through the whole listing without starting again at a new mesh, so the "face line" of
      // a refusal is the face's place among all faces, not a line number of the file.
      ++faceLines;
      const auto values = read(asc2cof::FaceTexts(line), "ABC");
      ListedFace face{{}, meshStart, 0, faceLines};
      for (int k = 0; k < 3; ++k) face.corners[k] = static_cast<std::uint16_t>(values[k].whole);
      faces.push_back(face);
    }
  }
  closeMesh();
  if (reportedLines > 0) {
    note = std::to_string(reportedLines) + (reportedLines == 1 ? " line has" : " lines have") +
           " texts that are not numbers, taken as 0 as asc2cof writes them (the first: " +
           firstReported + ")";
  }
  mesh.faces.reserve(faces.size());
  for (const ListedFace& face : faces) {
    const std::size_t count = face.vertexEnd - face.firstVertex;
    for (const std::uint16_t corner : face.corners) {
      // With 8 vertices the corners 0 to 7 pass and 8 is refused; a mesh without vertices refuses
      // any face. Unchecked, such a corner would reach into the next mesh's points or past the
      // last one.
      if (corner >= count) {
        return "face line " + std::to_string(face.faceLine) + " names vertex " +
               std::to_string(corner) + ", but its mesh has " + std::to_string(count) + " vertices";
      }
    }
    mesh.faces.push_back({static_cast<std::uint32_t>(face.firstVertex + face.corners[0]),
                          static_cast<std::uint32_t>(face.firstVertex + face.corners[1]),
                          static_cast<std::uint32_t>(face.firstVertex + face.corners[2])});
  }
  return std::nullopt;
}

}  // namespace meshimport
