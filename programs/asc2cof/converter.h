// asc2cof: converts an ASCII triangle-mesh listing (a "Tri..." header with the vertex and face
// counts, "Vertex" lines with X:, Y:, Z: and "Face" lines with A:, B:, C:) into the .cof object
// file the engine loads. Coordinates are cut to whole numbers and may be divided ("d") or
// multiplied ("m") by a factor. The routines are here so tests can hold each parsing rule.
//
// The listing is read and the object file written as a stream, so memory stays bounded whatever
// the listing's size. A conversion whose file the engine would refuse fails and leaves an
// existing output as it was: header counts that are no number or below 1, counts unlike the
// vertex and face lines the listing holds, a vertex line after a face line (the records are
// written in listing order, the points first in the file), a face naming a vertex beyond them.
// Texts that are no number inside records are still written as 0, each such line reported on
// standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asc2cof {

// Leading blanks, an optional sign, then decimal digits or "$" and hex digits: the low 16 bits of
// the value, read as signed. Anything else (an empty text, any other character, a trailing blank
// included), a decimal value beyond signed 32 bits or more than 8 hex digits is no number.
std::optional<std::int16_t> ParseNumber(std::string_view text);
// The same with 0 for what is no number, as the converter writes it.
std::int16_t ConvertNumber(std::string_view text);

// The listing's lines as DOS text read them, with Linux and old Mac line ends accepted too: a
// line ends at CR LF, CR or LF; 1Ah ends the listing; a line keeps at most 255 characters. Read
// from a text in memory, or from a file descriptor a block at a time.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  explicit LineReader(int fd) : fd_(fd) {}
  std::string Next();  // an empty line at the end of the listing
  bool AtEnd();
  std::uint64_t LineNumber() const { return lines_; }  // of the line Next returned last
  int ReadError() const { return readError_; }         // errno of a failed read, else 0

 private:
  bool Available();  // true when a character is there to look at, reading a block if need be

  std::string_view text_;  // the listing, or the block read last
  std::size_t position_ = 0;
  int fd_ = -1;
  std::string block_;
  int readError_ = 0;
  std::uint64_t lines_ = 0;
};

constexpr std::size_t kMaxLine = 255;

struct Counts {
  std::int16_t vertices, faces;
};
struct Triple {
  std::int16_t first, second, third;
};

// The fraction cut off a value text: everything from its first ".".
std::string CutAtPoint(std::string text);

// A record value as the converter reads it, the one reading of a listing's values that every
// reader of listings shares: the text cut at its point and read as a number, written as 0 when
// it is none. `reported`: the converter reports the line, the text being no number (a fraction
// without a whole part, ".5" or "-.5", is 0 and not reported). `fraction`: what was cut off,
// the digits right after the point up to the first that is not one, as a value below 1 with the
// text's sign, for readers that keep it (the converter writes whole numbers).
struct RecordValue {
  std::int16_t whole = 0;
  double fraction = 0;
  bool reported = false;
};
RecordValue ReadRecordValue(std::string_view text);

bool IsHeaderLine(std::string_view line);  // begins with "Tri"
bool IsVertexLine(std::string_view line);  // "V", and the 8th character is not "l"
bool IsFaceLine(std::string_view line);    // "F", and the 6th character is not "l"

// The three value texts of a line as the field extraction cuts them, before any number is read:
// the header's vertex and face counts (the third empty), a vertex's X, Y, Z, a face's A, B, C.
// Readers that want more than whole numbers convert these texts their own way.
struct FieldTexts {
  std::string first, second, third;
};
FieldTexts HeaderTexts(std::string line);
FieldTexts VertexTexts(std::string line);
FieldTexts FaceTexts(std::string line);

Counts ParseHeader(std::string line);
Triple ParseVertex(std::string line);  // X, Y, Z, unscaled
Triple ParseFace(std::string line);    // A, B, C

// The listing's lines in the order the converter takes them: the lines before the first header
// are skipped, then every vertex and face line follows in listing order. Any later header line is
// reported too (the converter ignores it; a reader of several meshes in one listing starts a new
// mesh there); every other line is skipped.
enum class RecordKind { Header, Vertex, Face };

class ListingWalk {
 public:
  explicit ListingWalk(LineReader& reader) : reader_(reader) {}

  // The first header line; false when the listing ends before one.
  bool FindHeader(std::string& header);
  // The next record line after the header; false at the end of the listing. At least one line
  // is read after the header, even when the listing ends with it.
  bool NextRecord(RecordKind& kind, std::string& line);

 private:
  LineReader& reader_;
  bool afterHeader_ = false;
};

enum class Scaling { None, Divide, Multiply };
std::int16_t Scale(std::int16_t value, Scaling scaling, std::uint16_t factor);

// The whole program: its arguments as given (without the program name); messages go to standard
// error, progress to standard output (only on a terminal). Returns the exit code.
int Run(const std::vector<std::string>& arguments);

}  // namespace asc2cof
