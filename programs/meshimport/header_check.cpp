// The header counts of PLY, OFF and binary glTF files against their size, OFF faces against the
// points, and the corners of faces; see header_check.h.
#include "programs/meshimport/header_check.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace meshimport {
namespace {

constexpr std::size_t kLongestHeader = 1 << 16;

// The readers split a face of many corners into triangles by cutting off one ear after another,
// which takes the square of its corners: 10000 corners in a third of a second, 30000 in three
// seconds, a million in an hour. No model has faces of more than a few hundred corners.
constexpr std::uint64_t kMostCorners = 10000;

std::string TooManyCorners(std::string_view where, std::uint64_t corners) {
  return "its face " + std::string(where) + " has " + std::to_string(corners) +
         " corners, more than the " + std::to_string(kMostCorners) +
         " a face may have to be split into triangles in time";
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t\r");
    words.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return words;
}

// The number of words of a line, without making them.
std::uint64_t WordCount(std::string_view line) {
  std::uint64_t words = 0;
  bool inWord = false;
  for (const char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    words += !blank && !inWord;
    inWord = !blank;
  }
  return words;
}

bool Count(std::string_view text, std::uint64_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size();
}

std::string Refusal(std::uint64_t count, std::string_view what, std::uint64_t bytes) {
  return "its header announces " + std::to_string(count) + " " + std::string(what) +
         ", more than the " + std::to_string(bytes) + " bytes after it can hold";
}

// Bytes of a PLY scalar type; 0 for a name that is none.
std::uint64_t ScalarBytes(std::string_view type) {
  for (const std::string_view t : {"char", "uchar", "int8", "uint8"})
    if (type == t) return 1;
  for (const std::string_view t : {"short", "ushort", "int16", "uint16"})
    if (type == t) return 2;
  for (const std::string_view t : {"int", "uint", "int32", "uint32", "float", "float32"})
    if (type == t) return 4;
  for (const std::string_view t : {"double", "float64"})
    if (type == t) return 8;
  return 0;
}

struct PlyProperty {
  std::uint64_t countBytes = 0;  // a list's count; 0 for a single value
  std::uint64_t valueBytes = 0;  // in a binary file
};

struct PlyElement {
  std::string_view name;
  bool IsFace() const { return name == "face"; }
  std::uint64_t count = 0;
  std::vector<PlyProperty> properties;
  // The fewest bytes one element can take: in text a digit and a separator a property (a list
  // at least its count), in binary its values (a list at least its count).
  std::uint64_t LeastBytes(bool binary) const {
    std::uint64_t bytes = 0;
    for (const PlyProperty& p : properties)
      bytes += binary ? (p.countBytes ? p.countBytes : p.valueBytes) : 2;
    return bytes;
  }
};

std::uint64_t ReadCount(std::string_view bytes, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = static_cast<unsigned char>(bytes[bigEndian ? k : bytes.size() - 1 - k]);
    value = value << 8 | byte;
  }
  return value;
}

std::string EndsInside(const PlyElement& e, std::uint64_t index) {
  return "it ends inside its elements \"" + std::string(e.name) + "\", at " +
         std::to_string(index + 1) + " of " + std::to_string(e.count);
}

// Every element of a binary body, lists by their counts: where the file ends too soon.
std::optional<std::string> WalkBinary(std::string_view body,
                                      const std::vector<PlyElement>& elements, bool bigEndian) {
  std::uint64_t at = 0;
  for (const PlyElement& e : elements) {
    for (std::uint64_t i = 0; i < e.count; ++i) {
      for (const PlyProperty& p : e.properties) {
        if (p.countBytes == 0) {
          at += p.valueBytes;
        } else {
          if (at + p.countBytes > body.size()) return EndsInside(e, i);
          const std::uint64_t items = ReadCount(body.substr(at, p.countBytes), bigEndian);
          at += p.countBytes;
          if (e.IsFace() && items > kMostCorners) {
            return TooManyCorners(std::to_string(i + 1) + " of " + std::to_string(e.count), items);
          }
          if (items > (body.size() - at) / p.valueBytes) return EndsInside(e, i);
          at += items * p.valueBytes;
        }
        if (at > body.size()) return EndsInside(e, i);
      }
    }
  }
  return std::nullopt;
}

// A text body: one line an element, in the order of the header; a face's lists (its corners)
// are read by their counts.
std::optional<std::string> WalkText(std::string_view body,
                                    const std::vector<PlyElement>& elements) {
  std::uint64_t wanted = 0;
  for (const PlyElement& e : elements) wanted += e.count;
  std::uint64_t lines = 0;
  std::size_t at = 0;
  for (const PlyElement& e : elements) {
    for (std::uint64_t i = 0; i < e.count;) {
      if (at >= body.size()) {
        return "it ends after " + std::to_string(lines) + " of the " + std::to_string(wanted) +
               " lines its header announces";
      }
      const std::size_t end = std::min(body.find('\n', at), body.size());
      const std::string_view line = body.substr(at, end - at);
      at = end + 1;
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      ++lines;
      ++i;
      if (!e.IsFace()) continue;
      const std::vector<std::string_view> w = Words(line);
      std::size_t word = 0;
      for (const PlyProperty& p : e.properties) {
        std::uint64_t items = 0;
        if (p.countBytes == 0 || word >= w.size() || !Count(w[word], items)) {
          ++word;
          continue;
        }
        if (items > kMostCorners) {
          return TooManyCorners(std::to_string(i) + " of " + std::to_string(e.count), items);
        }
        word += 1 + items;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckPly(std::string_view file) {
  // The PLY reader looks for the header's end for ever.
  const std::size_t end = file.substr(0, kLongestHeader).find("end_header");
  if (end == std::string_view::npos) {
    return "its header has no end_header line" +
           std::string(file.size() > kLongestHeader
                           ? " in its first " + std::to_string(kLongestHeader) + " bytes"
                           : "");
  }
  const std::size_t lineEnd = file.find('\n', end);
  const std::string_view body =
      lineEnd == std::string_view::npos ? std::string_view() : file.substr(lineEnd + 1);
  std::string_view format;
  std::vector<PlyElement> elements;
  std::string_view header = file.substr(0, end);
  while (!header.empty()) {
    const std::size_t next = header.find('\n');
    const std::vector<std::string_view> w = Words(header.substr(0, next));
    header.remove_prefix(next == std::string_view::npos ? header.size() : next + 1);
    if (w.empty()) continue;
    if (w[0] == "format" && w.size() >= 2) {
      format = w[1];
    } else if (w[0] == "element" && w.size() == 3) {
      PlyElement e{w[1], 0, {}};
      if (!Count(w[2], e.count)) return std::nullopt;
      elements.push_back(e);
    } else if (w[0] == "property" && !elements.empty()) {
      PlyProperty p;
      if (w.size() >= 4 && w[1] == "list") {
        p.countBytes = ScalarBytes(w[2]);
        p.valueBytes = ScalarBytes(w[3]);
        if (p.countBytes == 0) return std::nullopt;
      } else {
        p.valueBytes = w.size() >= 2 ? ScalarBytes(w[1]) : 0;
      }
      if (p.valueBytes == 0) return std::nullopt;
      elements.back().properties.push_back(p);
    }
  }
  const bool binary = format != "ascii";
  if (binary && format != "binary_little_endian" && format != "binary_big_endian")
    return std::nullopt;
  std::uint64_t left = body.size();
  for (const PlyElement& e : elements) {
    // An element of no properties takes no bytes, but every reader (and the walk below) goes
    // through its items one by one: announced beyond the bytes after the header, it is refused
    // as any other element would be.
    const std::uint64_t least = std::max<std::uint64_t>(e.LeastBytes(binary), 1);
    if (e.count > left / least) {
      return Refusal(e.count, "elements \"" + std::string(e.name) + "\"", body.size());
    }
    left -= e.count * least;
  }
  return binary ? WalkBinary(body, elements, format == "binary_big_endian")
                : WalkText(body, elements);
}

// The faces of a text OFF body after `points` point lines: the reader takes a corner past the
// points for the last point, which gives another mesh than the file's, so such a face is refused.
// A body it cannot follow line by line is left to the reader.
std::optional<std::string> CheckOffFaces(std::string_view body, std::uint64_t points,
                                         std::uint64_t faces) {
  std::uint64_t pointLines = 0, face = 0;
  while (face < faces && !body.empty()) {
    const std::size_t next = body.find('\n');
    std::string_view line = body.substr(0, next);
    body.remove_prefix(next == std::string_view::npos ? body.size() : next + 1);
    const std::vector<std::string_view> w = Words(line.substr(0, line.find('#')));
    if (w.empty()) continue;
    if (pointLines < points) {
      ++pointLines;
      continue;
    }
    ++face;
    std::uint64_t corners = 0;
    if (!Count(w[0], corners)) return std::nullopt;
    if (corners > kMostCorners) return TooManyCorners(std::to_string(face), corners);
    if (corners >= w.size()) return std::nullopt;
    for (std::size_t k = 1; k <= corners; ++k) {
      std::uint64_t corner = 0;
      if (!Count(w[k], corner)) return std::nullopt;
      if (corner >= points) {
        return "its face " + std::to_string(face) + " names point " + std::to_string(corner) +
               ", past its " + std::to_string(points) + " points (counted from 0)";
      }
    }
  }
  return std::nullopt;
}

// OFF: the keyword (with its variants' prefixes, "COFF", "NOFF", ...), then the vertex, face and
// edge counts, on the keyword's line or the next one that is not a comment.
std::optional<std::string> CheckOff(std::string_view file) {
  std::string_view rest = file.substr(0, kLongestHeader);
  std::vector<std::string_view> counts;
  bool keyword = true;
  while (counts.size() < 2 && !rest.empty()) {
    const std::size_t next = rest.find('\n');
    std::string_view line = rest.substr(0, next);
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> w = Words(line);
    if (keyword && !w.empty()) {
      w.erase(w.begin());
      keyword = false;
    }
    counts.insert(counts.end(), w.begin(), w.end());
  }
  if (counts.size() < 2) return std::nullopt;
  std::uint64_t points = 0, faces = 0;
  if (!Count(counts[0], points) || !Count(counts[1], faces)) return std::nullopt;
  const std::uint64_t body = file.size() - static_cast<std::size_t>(rest.data() - file.data());
  // A point is three numbers and a line end, "0 0 0\n"; a face at least a count and one index.
  constexpr std::uint64_t kPointBytes = 6, kFaceBytes = 4;
  if (points > body / kPointBytes) return Refusal(points, "points", body);
  if (faces > (body - points * kPointBytes) / kFaceBytes) return Refusal(faces, "faces", body);
  // "nOFF" puts a dimension before the counts, which the count lines above do not follow.
  const bool dimensionFirst =
      file.substr(0, file.find_first_of(" \t\r\n")).find('n') != std::string_view::npos;
  return dimensionFirst ? std::nullopt
                        : CheckOffFaces(file.substr(file.size() - body), points, faces);
}

bool IsOffKeyword(std::string_view file) {
  const std::string_view first = file.substr(0, file.find_first_of(" \t\r\n"));
  return first.size() >= 3 && first.size() <= 8 && first.ends_with("OFF");
}

// OBJ faces: "f" lines, a word a corner; a line that ends in a backslash goes on in the next
// one, as the OBJ reader joins them. Any file that is none of the others is looked at so: the
// readers take a file for OBJ by its contents too.
std::optional<std::string> CheckObjFaces(std::string_view file) {
  std::uint64_t lineNumber = 0;
  for (std::size_t at = 0; at < file.size();) {
    const std::uint64_t faceLine = ++lineNumber;
    std::size_t end = std::min(file.find('\n', at), file.size());
    const std::size_t start = file.find_first_not_of(" \t", at);
    const bool face = start < end && file[start] == 'f' && start + 1 < end &&
                      (file[start + 1] == ' ' || file[start + 1] == '\t');
    std::uint64_t corners = 0;
    for (;;) {
      std::string_view line = file.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const bool goesOn = !line.empty() && line.back() == '\\';
      if (goesOn) line.remove_suffix(1);
      if (face) corners += WordCount(line);
      at = end + 1;
      if (!goesOn || at >= file.size()) break;
      ++lineNumber;
      end = std::min(file.find('\n', at), file.size());
    }
    if (face && corners - 1 > kMostCorners) {
      return TooManyCorners("on line " + std::to_string(faceLine), corners - 1);
    }
  }
  return std::nullopt;
}

std::uint32_t Little32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[k]);
  return value;
}

// Binary glTF: "glTF", the version and the file's length, then chunks of a length, a type and
// the bytes. The reader takes memory by a chunk's length before it reads the chunk.
std::optional<std::string> CheckGlb(std::string_view file) {
  constexpr std::size_t kHeader = 12, kChunkHeader = 8;
  if (file.size() < kHeader) return std::nullopt;
  const std::uint32_t length = Little32(file.substr(8));
  if (length > file.size()) {
    return "its header announces " + std::to_string(length) + " bytes, more than the file's " +
           std::to_string(file.size());
  }
  std::size_t at = kHeader;
  for (int chunk = 1; at + kChunkHeader <= file.size(); ++chunk) {
    const std::uint64_t chunkLength = Little32(file.substr(at));
    const std::uint64_t after = file.size() - at - kChunkHeader;
    if (chunkLength > after) {
      return "its chunk " + std::to_string(chunk) + " announces " + std::to_string(chunkLength) +
             " bytes, more than the " + std::to_string(after) + " after it hold";
    }
    at += kChunkHeader + chunkLength;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckAnnouncedCounts(const std::string& bytes) {
  const std::string_view file = bytes;
  if (file.starts_with("ply\n") || file.starts_with("ply\r\n")) return CheckPly(file);
  if (IsOffKeyword(file)) return CheckOff(file);
  if (file.starts_with("glTF")) return CheckGlb(file);
  return CheckObjFaces(file);
}

}  // namespace meshimport
