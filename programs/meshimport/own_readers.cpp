// The .cof and listing readers; see own_readers.h.
#include "programs/meshimport/own_readers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <span>

#include "engine/object.h"
#include "engine/objects.h"
#include "programs/asc2cof/converter.h"

namespace meshimport {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A coordinate: a decimal number with its fraction ("-1.013187", "2", ".5").
bool ReadCoordinate(std::string_view text, float& value) {
  const std::string copy(Trimmed(text));
  if (copy.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return std::isfinite(value);
}

// A vertex number: a whole number counted from 0.
bool ReadIndex(std::string_view text, std::uint64_t& value) {
  text = Trimmed(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

constexpr std::size_t kStlHeader = 84;  // 80 bytes of text, the facet count
constexpr std::size_t kStlFacet = 50;

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

}  // namespace

bool IsBinaryStl(const std::string& bytes) {
  return bytes.size() >= kStlHeader &&
         bytes.size() - kStlHeader == std::uint64_t{LittleEndian32(bytes, 80)} * kStlFacet;
}

void ReadBinaryStl(const std::string& bytes, SourceMesh& mesh) {
  const std::size_t facets = LittleEndian32(bytes, 80);
  mesh.points.reserve(3 * facets);
  mesh.faces.reserve(facets);
  for (std::size_t f = 0; f < facets; ++f) {
    const std::size_t corners = kStlHeader + f * kStlFacet + 12;  // past the normal
    for (std::size_t k = 0; k < 3; ++k) {
      const auto coordinate = [&](std::size_t axis) {
        return std::bit_cast<float>(LittleEndian32(bytes, corners + 12 * k + 4 * axis));
      };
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
  engine::FreeObject(object);
  return std::nullopt;
}

std::optional<std::string> ReadListing(const std::string& text, SourceMesh& mesh) {
  asc2cof::LineReader reader(text);
  asc2cof::ListingWalk walk(reader);
  std::string line;
  if (!walk.FindHeader(line)) return "no mesh header (a line beginning with \"Tri\")";
  // Faces are checked at the end: a listing may give them before its vertices.
  struct ListedFace {
    std::uint64_t corners[3];
    std::size_t firstVertex, vertexEnd;  // the vertices of its mesh, once the listing is read
    std::size_t faceLine;
  };
  std::vector<ListedFace> faces;
  std::size_t meshStart = 0, meshFirstFace = 0, vertexLines = 0, faceLines = 0;
  const auto closeMesh = [&] {
    for (std::size_t f = meshFirstFace; f < faces.size(); ++f)
      faces[f].vertexEnd = mesh.points.size();
  };
  asc2cof::RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    if (kind == asc2cof::RecordKind::Header) {
      closeMesh();
      meshStart = mesh.points.size();
      meshFirstFace = faces.size();
    } else if (kind == asc2cof::RecordKind::Vertex) {
      ++vertexLines;
      const asc2cof::FieldTexts t = asc2cof::VertexTexts(line);
      std::array<float, 3> p;
      const std::string* texts[3] = {&t.first, &t.second, &t.third};
      for (int k = 0; k < 3; ++k) {
        if (!ReadCoordinate(*texts[k], p[k])) {
          return "vertex line " + std::to_string(vertexLines) + ": " + std::string{"XYZ"[k]} +
                 " value " + Quoted(*texts[k]) + " is not a number";
        }
      }
      mesh.points.push_back(p);
    } else {
      ++faceLines;
      const asc2cof::FieldTexts t = asc2cof::FaceTexts(line);
      ListedFace face{{}, meshStart, 0, faceLines};
      const std::string* texts[3] = {&t.first, &t.second, &t.third};
      for (int k = 0; k < 3; ++k) {
        if (!ReadIndex(*texts[k], face.corners[k])) {
          return "face line " + std::to_string(faceLines) + ": " + std::string{"ABC"[k]} +
                 " value " + Quoted(*texts[k]) + " is not a vertex number";
        }
      }
      faces.push_back(face);
    }
  }
  closeMesh();
  mesh.faces.reserve(faces.size());
  for (const ListedFace& face : faces) {
    const std::size_t count = face.vertexEnd - face.firstVertex;
    for (const std::uint64_t corner : face.corners) {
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
