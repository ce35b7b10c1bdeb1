// The reading child's work and its answer; see child_work.h.
#include "programs/meshimport/child_work.h"

#include <cstdint>
#include <cstring>

#include "programs/meshimport/own_readers.h"

namespace meshimport {
namespace {

// Chooses a reader for a mesh file from its name, and for .stl also from its contents, and returns
// the outcome as one byte string that TakeAnswer later unpacks. A failure is 'E' and its reason. A
// mesh, as TakeAnswer reads it, is 'M', two 64-bit counts, the points as float triples, the faces
// as 32-bit index triples, then the note. Take consumes these in that order, shortening its view
// each time, and copies because numbers after a one-byte tag need not be aligned.
template <class T>
bool Take(std::string_view& in, T* data, std::size_t count) {
  const std::size_t bytes = count * sizeof(T);
  if (in.size() < bytes) return false;
  if (bytes > 0) std::memcpy(data, in.data(), bytes);
  in.remove_prefix(bytes);
  return true;
}

std::string Failure(const std::string& reason) {
  return "E" + reason;
}

std::string AnswerOf(const SourceMesh& mesh) {
  static_assert(sizeof mesh.points[0] == 3 * sizeof(float));
  static_assert(sizeof mesh.faces[0] == 3 * sizeof(std::uint32_t));
  return MeshAnswer(reinterpret_cast<const float*>(mesh.points.data()), mesh.points.size(),
                    reinterpret_cast<const std::uint32_t*>(mesh.faces.data()), mesh.faces.size());
}

std::string ReadOwnFormat(const std::string& path, Format format, const SceneFiles& files) {
  std::string bytes;
  if (!files.read(path.c_str(), bytes)) return Failure("it cannot be read");
  SourceMesh mesh;
  std::string note;
  if (auto reason =
          format == Format::Object ? ReadObjectFile(bytes, mesh) : ReadListing(bytes, mesh, note)) {
    return Failure(*reason);
  }
  // The note goes last without a length, since TakeAnswer takes whatever follows the faces as the
  // note.
  return AnswerOf(mesh) + note;
}

bool NamedStl(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".stl";
}

}  // namespace

Format FormatOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: in "a.cof/mesh" the dot is at 1 and the
  // slash at 5, so the file goes to Assimp.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return Format::Assimp;
  }
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == ".cof") return Format::Object;
  if (extension == ".asc") return Format::Listing;
  return Format::Assimp;
}

std::string ReadAnyFormat(const std::string& path, const SceneFiles& files, AssimpReader assimp) {
  const Format format = FormatOf(path);
  if (format != Format::Assimp) return ReadOwnFormat(path, format, files);
  // A binary STL is read here, byte by byte (own_readers.h): Assimp would take its numbers in
  // the host's byte order.
  if (NamedStl(path)) {
    std::string bytes;
    // An .stl file that cannot be read, or is not binary, falls through to Assimp below.
    if (files.read(path.c_str(), bytes) && IsBinaryStl(bytes)) {
      SourceMesh mesh;
      ReadBinaryStl(bytes, mesh);
      return AnswerOf(mesh);
    }
  }
  std::string failure;
  const ReadSceneFunction read = assimp(failure);
  if (read == nullptr) return Failure(failure);
  std::string answer;
  read(path.c_str(), files, answer);
  return answer;
}

std::optional<std::string> TakeAnswer(std::string_view in, SourceMesh& mesh, std::string& note) {
  if (!in.empty() && in.front() == 'E') return std::string(in.substr(1));
  std::uint64_t counts[2];
  // The comma expression steps over the tag only once 'M' is confirmed, and before Take reads the
  // counts.
  if (in.empty() || in.front() != 'M' || (in.remove_prefix(1), !Take(in, counts, 2))) {
    return "the reader gave no answer";
  }
  static_assert(sizeof mesh.points[0] == 3 * sizeof(float));
  static_assert(sizeof mesh.faces[0] == 3 * sizeof(std::uint32_t));
  // Dividing the bytes left, not multiplying the counts, keeps a huge count from overflowing, and
  // checking before the resizes bounds their memory. With 100 bytes left, 5 points pass (at most 8
  // fit) and leave 40 bytes, so at most 3 faces.
  if (counts[0] > in.size() / sizeof mesh.points[0] ||
      counts[1] > (in.size() - counts[0] * sizeof mesh.points[0]) / sizeof mesh.faces[0]) {
    return "the reader's answer was cut short";
  }
  mesh.points.resize(counts[0]);
  mesh.faces.resize(counts[1]);
  if (!Take(in, reinterpret_cast<float*>(mesh.points.data()), counts[0] * 3) ||
      !Take(in, reinterpret_cast<std::uint32_t*>(mesh.faces.data()), counts[1] * 3)) {
    return "the reader's answer was cut short";
  }
  note = in;
  return std::nullopt;
}

}  // namespace meshimport
