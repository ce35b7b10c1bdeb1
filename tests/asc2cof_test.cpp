// asc2cof: number conversion and line reading in process, then the built program run on a table
// of listings and command lines, and the exporter's own listings read back by LoadObject.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects.h"
#include "engine/state.h"
#include "programs/asc2cof/converter.h"
#include "tests/support/fixtures.h"
#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteBytes;

// The result is a signed 16-bit value even though int carries it. Leading blanks, one sign and a $
// for hexadecimal are accepted, and a text with anything left over, a trailing blank included,
// gives 0 as a whole rather than the digits read so far.
TEST(Asc2cofNumbers, ConvertLikeTheRunTime) {
  struct Case {
    const char* text;
    int value;
  };
  // Values outside 16 bits keep their low 16 bits: 70000 - 65536 = 4464, 32768 becomes -32768,
  // $12345 becomes 0x2345, and 2147483647, whose low half is $FFFF, becomes -1. "- 5" gives 0
  // because a blank may stand before the sign but not after it.
  constexpr Case kCases[] = {
      {"", 0},           {"0", 0},           {"  12", 12},      {"+7", 7},
      {"-7", -7},        {"$1F", 31},        {"$ff", 255},      {"-$10", -16},
      {"$FFFF", -1},     {"$12345", 0x2345}, {"$FFFFFFFF", -1}, {"$100000000", 0},
      {"70000", 4464},   {"-70000", -4464},  {"32768", -32768}, {"2147483647", -1},
      {"2147483648", 0}, {"-2147483647", 1}, {"12 ", 0},        {"1a", 0},
      {"$", 0},          {"-", 0},           {"- 5", 0},        {"$g", 0},
      {"0012", 12},      {" -3", -3},
  };
  for (const Case& c : kCases) {
    // The quotes make leading and trailing blanks visible when a case fails.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(asc2cof::ConvertNumber(c.text), c.value);
  }
}

TEST(Asc2cofLines, EveryLineEndAndTheEndMarker) {
  // CR LF counts as one line end, but LF CR counts as two, which is where the empty line between
  // "d" and "e" comes from. The literal is split after \x1a because an f directly behind it would
  // be read as a further hexadecimal digit of the escape.
  asc2cof::LineReader reader(
      "a\r\nb\rc\nd\n\re\x1a"
      "f\r\n");
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.Next());
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  // The first 255 characters are returned and the other 45 are dropped with the line end, so the
  // next call must give "next" and not the rest of the x's.
  const std::string longLine = std::string(300, 'x') + "\nnext";
  asc2cof::LineReader cut(longLine);
  EXPECT_EQ(cut.Next(), std::string(255, 'x'));
  EXPECT_EQ(cut.Next(), "next");
  EXPECT_TRUE(cut.AtEnd());
}

// Read from a file a block at a time, the listing gives the lines it gives from memory, also
// where a line end, a CR LF or the end marker falls on the edge of a block.
TEST(Asc2cofLines, ReadInBlocksFromAFileAsFromMemory) {
  std::vector<std::string> texts;
  // The heads are 65534 to 65537 bytes long, so what follows them falls just before, across and
  // just after offset 65536. With shift -1 the CR is the last byte of the first 65536 and its LF
  // the first of the next; taking them for two line ends would add an empty line.
  for (int shift = -2; shift <= 1; ++shift) {
    const std::string head(static_cast<std::size_t>(65536 + shift), 'a');
    texts.push_back(head + "\r\nb\r\n");
    texts.push_back(head + "\rc\n");
    texts.push_back(head + "\x1a" + "d\r\n");
    // Here a short line comes first, so the long one does not start at offset 0. The CR lies at
    // 65533 + shift; with shift 1 the LF is byte 65535 and z, which has no line end, starts
    // exactly at 65536.
    texts.push_back("x\r\n" + std::string(static_cast<std::size_t>(65530 + shift), 'y') + "\r\nz");
  }
  // One line longer than three times 65536 bytes: only its first 255 characters are kept, yet the
  // rest must be skipped across several blocks before the empty line behind it is found.
  texts.push_back(std::string(3 * 65536 + 7, 'q') + "\n\n");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    TempDir dir;
    WriteBytes(dir.File("in.asc"), std::vector<std::uint8_t>(text.begin(), text.end()));
    const int fd = ::open(dir.File("in.asc").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The file reader fetches its text while Next is being called, so fd has to stay open until
    // its loop has ended; the test closes it afterwards.
    asc2cof::LineReader fromFile(fd), fromMemory(text);
    std::vector<std::string> a, b;
    while (!fromFile.AtEnd()) a.push_back(fromFile.Next());
    while (!fromMemory.AtEnd()) b.push_back(fromMemory.Next());
    ::close(fd);
    EXPECT_EQ(a, b);
    // The line number counts the lines handed out so far, which makes it the 1-based number of the
    // line Next returned last.
    EXPECT_EQ(fromFile.LineNumber(), b.size());
    EXPECT_EQ(fromFile.ReadError(), 0);
  }
}

// The walk the converter and the mesh import share: what it skips, the order of the records,
// and the value texts before any number is read.
TEST(Asc2cofListing, WalkGivesTheRecordsInOrderWithTheirTexts) {
  // "Vertex 9" stands before the first header and must not come out as a record, and neither must
  // the "Vertex list:" and "Smoothing:" lines. The second Tri-mesh line does come out, as a Header
  // record, so the caller decides what a further mesh means. "V X: 5" shows that a shortened line
  // still counts and that one blank after the colon is dropped.
  asc2cof::LineReader reader(
      "Named object: \"Cube\"\r\nVertex 9: X:1 Y:1 Z:1\r\n"
      "Tri-mesh, Vertices: 8     Faces: 12\r\nVertex list:\r\n"
      "Vertex 0:  X:-1.013187     Y:-0.999930     Z:2.000000\r\n"
      "Face 0:    A:2 B:3 C:1 AB:1 BC:1 CA:1\r\nSmoothing:  1\r\n"
      "Tri-mesh, Vertices: 1 Faces: 1\r\nV X: 5 Y:6 Z:.5\r\n");
  asc2cof::ListingWalk walk(reader);
  std::string line;
  // FindHeader comes before NextRecord: it moves the reader past everything up to the header and
  // leaves that line in line, from which HeaderTexts takes the two counts.
  ASSERT_TRUE(walk.FindHeader(line));
  const asc2cof::FieldTexts counts = asc2cof::HeaderTexts(line);
  EXPECT_EQ(counts.first, "8");
  EXPECT_EQ(counts.second, "12");

  // A header fills only first and second, so third stays empty for it. The defaulted comparison
  // lets whole vectors of records be compared at once.
  struct Record {
    asc2cof::RecordKind kind;
    std::string first, second, third;
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> records;
  asc2cof::RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    // The kind selects which labels are searched for: X, Y, Z for a vertex, A, B, C for a face,
    // the two counts for a header. The edge flags such as AB:1 are not among the texts.
    const asc2cof::FieldTexts t = kind == asc2cof::RecordKind::Vertex ? asc2cof::VertexTexts(line)
                                  : kind == asc2cof::RecordKind::Face ? asc2cof::FaceTexts(line)
                                                                      : asc2cof::HeaderTexts(line);
    records.push_back({kind, t.first, t.second, t.third});
  }
  using K = asc2cof::RecordKind;
  // The texts are still uncut here: "-1.013187" and ".5" keep their fractions, which are removed
  // only when the converter turns them into numbers.
  const std::vector<Record> expected = {{K::Vertex, "-1.013187", "-0.999930", "2.000000"},
                                        {K::Face, "2", "3", "1"},
                                        {K::Header, "1", "1", ""},
                                        {K::Vertex, "5", "6", ".5"}};
  EXPECT_EQ(records, expected);
}

TEST(Asc2cofListing, ALineIsReadAfterTheHeaderAndAListingWithoutOneEnds) {
  asc2cof::LineReader headerLast("x\r\nTri-mesh, Vertices: 1 Faces: 1");
  asc2cof::ListingWalk walk(headerLast);
  std::string line;
  asc2cof::RecordKind kind;
  ASSERT_TRUE(walk.FindHeader(line));
  // NextRecord reads a line even though the header was the last one; it gets an empty line, finds
  // no record and returns false.
  EXPECT_FALSE(walk.NextRecord(kind, line));
  EXPECT_EQ(line, "");  // the empty line read at the end

  asc2cof::LineReader none("Vertex 0: X:1 Y:2 Z:3\r\nFace 0: A:0 B:0 C:0 \r\n");
  asc2cof::ListingWalk noHeader(none);
  // Vertex and face lines do not stand in for a header, so the search runs to the end of the
  // listing and fails.
  EXPECT_FALSE(noHeader.FindHeader(line));
}

// One run of the program: a listing (none when empty) in a fresh folder that also holds an
// earlier out.cof, the parameters, and what must come of it.
struct Case {
  // Names the case in failure messages. The test also compares it with "missing listing" to leave
  // out in.asc, so that text must stay the same in both places.
  const char* what;
  // Written to in.asc even when it is empty; the case named "missing listing" is the one that runs
  // without the file.
  std::string listing;
  std::vector<std::string> args;
  int exitCode;
  // The expected file as signed 16-bit words: highest vertex index, highest face index, three
  // coordinates for each vertex, then three vertex indices for each face.
  std::optional<std::vector<int>> words;  // the new out.cof; nullopt: the old one survives
  std::string err;  // standard error exactly, or a part of its one line when it ends in ...
};

// Announces 2 vertices and 1 face. A case that is to succeed with this header needs just as many
// vertex and face lines, since the program refuses a listing whose counts differ.
const std::string kHeader = "Tri-mesh, Vertices: 2     Faces: 1\r\n";
const std::vector<std::string> kInOut = {"in.asc", "out.cof"};
// The usual two file names followed by extra parameters, mostly the scaling letter and its factor.
// Scaling takes effect with exactly four parameters in all.
std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> args = kInOut;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Three bytes, while an object file consists of 16-bit words and so has an even size; a surviving
// old file can therefore not be mistaken for a new one.
const std::vector<std::uint8_t> kOldCof = {0xaa, 0xbb, 0xcc};
const std::string kUsage = "Usage: asc2cof input output [d|m factor]\n";

// 25 vertex lines with an X that is no number: 20 of them reported, then how many more.
std::string ManyNonNumbers(bool reports) {
  // One function builds both sides of the case so that they stay in step: the listing when reports
  // is false, the expected error text when it is true.
  std::string text = reports ? "" : "Tri-mesh, Vertices: 25 Faces: 1\r\n";
  for (int i = 0; i < 25; ++i) {
    if (!reports) text += "Vertex " + std::to_string(i) + ": X:x" + " Y:1 Z:1\r\n";
    if (reports && i < 20) {
      text += "Line " + std::to_string(i + 2) + " of in.asc: not a number, written as 0: X \"x\"\n";
    }
  }
  if (!reports) return text + "Face 0: A:0 B:1 C:2 \r\n";
  return text + "... and 5 more lines of in.asc with texts that are not numbers\n";
}
std::vector<int> ManyNonNumbersWords() {
  // The file begins with the highest indices, not the counts: 25 vertices and 1 face give 24 and
  // 0. Each vertex then reads 0, 1, 1 because the X that is no number is written as 0.
  std::vector<int> words{24, 0};
  for (int i = 0; i < 25; ++i) words.insert(words.end(), {0, 1, 1});
  words.insert(words.end(), {0, 1, 2});
  return words;
}

std::vector<Case> Cases() {
  // Two vertices and a face: what the header announces.
  const std::string v = "Vertex 0:  X:-7 Y:5000 Z:12\r\n";
  const std::string v1 = "Vertex 1:  X:1 Y:2 Z:3\r\n";
  // The blank before AB ends the C value. Without a blank after it, C would be read as an empty
  // text and written as 0, as one of the cases below checks.
  const std::string f = "Face 0:    A:0 B:1 C:1 AB:1\r\n";
  const std::string mesh = kHeader + v + v1 + f;
  // 2 vertices and 1 face are stored as 1 and 0, followed by the two points and the face. The
  // cases in which the scaling parameters select nothing expect exactly these words.
  const std::vector<int> meshWords = {1, 0, -7, 5000, 12, 1, 2, 3, 0, 1, 1};
  // The end of the message for a refused count. It fits listings that hold v, v1 and f, whatever
  // their header claims.
  const std::string holds = "; the listing holds 2 vertex lines and 1 face line\n";
  // Worked values: d 3 cuts towards zero, so -7, 5000, 12 become -2, 1666, 4; m $A turns 5000 into
  // 50000 - 65536 = -15536. Face indices are never scaled. A small l as the eighth character of a
  // V line or the sixth of an F line marks a list heading, so "Vertex l" and "Faceslx" are
  // skipped, while "VxyzabcL" and a bare "V" are records. In the long-line case C starts beyond
  // character 255 and is lost with the cut.
  return {
      {"no parameters", "", {}, 1, std::nullopt, "In file = Outfile ?????\n" + kUsage},
      {"same names",
       kHeader,
       {"in.asc", "in.asc"},
       1,
       std::nullopt,
       "In file = Outfile ?????\n" + kUsage},
      {"another path to the listing",
       mesh,
       {"in.asc", "./in.asc"},
       1,
       std::nullopt,
       "In file = Outfile ?????\n" + kUsage},
      {"a link to the listing",
       mesh,
       {"in.asc", "link.asc"},
       1,
       std::nullopt,
       "In file = Outfile ?????\n" + kUsage},
      {"one parameter, existing",
       kHeader,
       {"in.asc"},
       0,
       std::nullopt,
       "asc2cof: the name of the output file is missing, so nothing was written\n" + kUsage},
      {"one parameter, missing", "", {"gone.asc"}, 1, std::nullopt, "gone.asc Does not exist!\n"},
      {"missing listing", "", kInOut, 1, std::nullopt, "in.asc Does not exist!\n"},
      {"exporter listing, CR LF",
       "Ambient light color: Red=0.3\r\n\r\nNamed object: \"x\"\r\n" + kHeader +
           "Vertex list:\r\nVertex 0:  X:-1.013187     Y:-0.999930     Z:2.000000\r\n"
           "Vertex 1:  X:0.98     Y:12.5     Z:-3.7\r\nFace list:\r\n"
           "Face 0:    A:1 B:0 C:1 AB:1 BC:1 CA:1\r\nSmoothing:  1\r\n\r\n  Page 1\r\n",
       kInOut, 0, std::vector<int>{1, 0, -1, 0, 2, 0, 12, -3, 1, 0, 1}, ""},
      {"LF line ends", "Tri-mesh, Vertices: 1 Faces: 1\nVertex 0: X:3 Y:4 Z:5\nF A:0 B:0 C:0 \n",
       kInOut, 0, std::vector<int>{0, 0, 3, 4, 5, 0, 0, 0}, ""},
      {"CR line ends", "Tri-mesh, Vertices: 1 Faces: 1\rVertex 0: X:3 Y:4 Z:5\rF A:0 B:0 C:0 \r",
       kInOut, 0, std::vector<int>{0, 0, 3, 4, 5, 0, 0, 0}, ""},
      {"1Ah ends the listing", mesh + "\x1a" + f, kInOut, 0, meshWords, ""},
      {"one blank after the colon is skipped, a second ends the value",
       kHeader + "V X: 5 Y:  5 Z: 6\r\n" + v1 + f, kInOut, 0,
       std::vector<int>{1, 0, 5, 0, 6, 1, 2, 3, 0, 1, 1},
       "Line 2 of in.asc: not a number, written as 0: Y \"\"\n"},
      {"trailing blanks spoil a Z value unless a point cuts them",
       kHeader + "V X:1 Y:2 Z:3   \r\nV X:1 Y:2 Z:3.0   \r\n" + f, kInOut, 0,
       std::vector<int>{1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 1},
       "Line 2 of in.asc: not a number, written as 0: Z \"3   \"\n"},
      {"fractions are cut", kHeader + "V X:-10.75 Y:0.5 Z:-0.5\r\nV X:.5 Y:-.5 Z:7.\r\n" + f,
       kInOut, 0, std::vector<int>{1, 0, -10, 0, 0, 0, 0, 7, 0, 1, 1}, ""},
      {"a C value needs a blank after it",
       "Tri-mesh, Vertices: 2 Faces: 2\r\n" + v + v1 + "F A:1 B:0 C:1\r\nF A:1 B:0 C:1 \r\n",
       kInOut, 0, std::vector<int>{1, 1, -7, 5000, 12, 1, 2, 3, 1, 0, 0, 1, 0, 1},
       "Line 4 of in.asc: not a number, written as 0: C \"\"\n"},
      {"eighth and sixth characters",
       kHeader +
           "Vertex list:\r\nVertex l\r\nV\r\nVxyzabcL X:1 Y:2 Z:3\r\nFace list:\r\nFaceslx\r\n"
           "F\r\n\r\nNot a record\r\n",
       kInOut, 0, std::vector<int>{1, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0},
       "Line 4 of in.asc: not a number, written as 0: X \"\", Y \"\", Z \"\"\n"
       "Line 8 of in.asc: not a number, written as 0: A \"\", B \"\", C \"\"\n"},
      // Written in listing order, the face would be read as a point and a point as the face.
      {"faces before vertices", kHeader + f + v + v1, kInOut, 1, std::nullopt,
       "Vertex line 3 of in.asc follows face line 2; the object file holds every vertex before "
       "the faces: Vertex 0:  X:-7 Y:5000 Z:12\n"},
      {"a vertex line among the faces, which name only vertices there are",
       "Tri-mesh, Vertices: 2 Faces: 2\r\n" + v + f + v1 + f, kInOut, 1, std::nullopt,
       "Vertex line 4 of in.asc follows face line 3; the object file holds every vertex before "
       "the faces: Vertex 1:  X:1 Y:2 Z:3\n"},
      {"the order is the first mesh's only", mesh + "Tri-mesh\r\n" + f + v, kInOut, 0,
       std::vector<int>{1, 0, -7, 5000, 12, 1, 2, 3, 0, 1, 1, 0, 1, 1, -7, 5000, 12}, ""},
      {"a second Tri line is ignored, its records appended",
       mesh + "Tri-mesh, Vertices: 9 Faces: 9\r\n" + v, kInOut, 0,
       std::vector<int>{1, 0, -7, 5000, 12, 1, 2, 3, 0, 1, 1, -7, 5000, 12}, ""},
      {"a long line is cut at 255 characters",
       "Tri-mesh, Vertices: 2 Faces: 2\r\n" + v + v1 + "F A:1 B:0 " + std::string(250, 'x') +
           " C:1 \r\n" + f,
       kInOut, 0, std::vector<int>{1, 1, -7, 5000, 12, 1, 2, 3, 1, 0, 0, 0, 1, 1},
       "Line 4 of in.asc: not a number, written as 0: C \"\"\n"},
      {"d divides vertices towards zero", mesh, With({"d", "3"}), 0,
       std::vector<int>{1, 0, -2, 1666, 4, 0, 0, 1, 0, 1, 1}, ""},
      {"m multiplies with the 16-bit wrap", mesh, With({"m", "$A"}), 0,
       std::vector<int>{1, 0, -70, -15536, 120, 10, 20, 30, 0, 1, 1}, ""},
      {"upper-case D selects nothing", mesh, With({"D", "3"}), 0, meshWords, ""},
      {"three parameters: unscaled", mesh, With({"d"}), 0, meshWords, ""},
      {"five parameters: unscaled", mesh, With({"d", "3", "x"}), 0, meshWords, ""},
      {"d by 0", mesh, With({"d", "0"}), 1, std::nullopt, "Factor must not be 0\n"},
      {"d by a text that converts to 0", mesh, With({"d", "three"}), 1, std::nullopt,
       "Factor must not be 0\n"},
      {"d by 65536 (low 16 bits 0)", mesh, With({"d", "65536"}), 1, std::nullopt,
       "Factor must not be 0\n"},
      {"m by 0 would zero the mesh", mesh, With({"m", "0"}), 1, std::nullopt,
       "Factor must not be 0\n"},
      {"m by a text that is no number", mesh, With({"m", "abc"}), 1, std::nullopt,
       "Factor must not be 0\n"},
      {"no mesh header", "Vertex 0: X:1 Y:2 Z:3 \r\nTr\r\n", kInOut, 1, std::nullopt,
       "No mesh header (a line beginning with \"Tri\") found in in.asc\n"},
      {"empty listing", "", {"in.asc", "out.cof"}, 1, std::nullopt, "No mesh header ..."},
      {"a count with a trailing blank is no number",
       "Tri-mesh, Vertices: 2 Faces: 1 \r\n" + v + v1 + f, kInOut, 1, std::nullopt,
       "Face count \"1 \" in the header of in.asc is not a number" + holds},
      {"a count with a fraction is no number", "Tri-mesh, Vertices: 2.0 Faces: 1\r\n" + v + v1 + f,
       kInOut, 1, std::nullopt,
       "Vertex count \"2.0\" in the header of in.asc is not a number" + holds},
      {"a count of 0", "Tri-mesh, Vertices: 0 Faces: 1\r\n" + v + v1 + f, kInOut, 1, std::nullopt,
       "Vertex count \"0\" in the header of in.asc is below 1" + holds},
      {"a count that wraps below 1", "Tri-mesh, Vertices: 2 Faces: 40000\r\n" + v + v1 + f, kInOut,
       1, std::nullopt,
       "Face count \"40000\" in the header of in.asc is below 1 (40000 wraps to -25536 in 16 "
       "bits; a count goes up to 32767)" +
           holds},
      {"a count of millions that wraps below 1",
       "Tri-mesh, Vertices: 2600000 Faces: 1\r\n" + v + v1 + f, kInOut, 1, std::nullopt,
       "Vertex count \"2600000\" in the header of in.asc is below 1 (2600000 wraps to -21440 in 16 "
       "bits; a count goes up to 32767)" +
           holds},
      {"fewer vertex lines than announced", kHeader + v + f, kInOut, 1, std::nullopt,
       "The header of in.asc gives 2 vertices and 1 face; the listing holds 1 vertex line and 1 "
       "face line\n"},
      {"more face lines than announced", mesh + f, kInOut, 1, std::nullopt,
       "The header of in.asc gives 2 vertices and 1 face; the listing holds 2 vertex lines and 2 "
       "face lines\n"},
      {"header counts wrap to 16 bits", "Tri-mesh, Vertices: 70000 Faces: $C\r\n", kInOut, 1,
       std::nullopt,
       "The header of in.asc gives 4464 vertices (70000 wraps to 4464 in 16 bits; a count goes up "
       "to 32767) and 12 faces; the listing holds 0 vertex lines and 0 face lines\n"},
      {"header as the last line, no line end", "junk\r\nTri-mesh, Vertices: 1 Faces: 1", kInOut, 1,
       std::nullopt,
       "The header of in.asc gives 1 vertex and 1 face; the listing holds 0 vertex lines and 0 "
       "face lines\n"},
      {"a face beyond the vertices", kHeader + v + v1 + "Face 0: A:0 B:2 C:1 AB:1\r\n", kInOut, 1,
       std::nullopt,
       "Face line 4 of in.asc names vertex 2, beyond the 2 vertices: Face 0: A:0 B:2 C:1 AB:1\n"},
      {"a face with a negative vertex", kHeader + v + v1 + "F A:1 B:-1 C:0 \r\n", kInOut, 1,
       std::nullopt,
       "Face line 4 of in.asc names vertex -1, beyond the 2 vertices: F A:1 B:-1 C:0 \n"},
      {"texts that are no number: a screenful reported, then a count", ManyNonNumbers(false),
       kInOut, 0, ManyNonNumbersWords(), ManyNonNumbers(true)},
      {"output folder missing",
       mesh,
       {"in.asc", "nodir/out.cof"},
       1,
       std::nullopt,
       "nodir/out.cof..."},
      {"output is a folder", mesh, {"in.asc", "folder"}, 1, std::nullopt, "folder..."},
  };
}

// Joins the bytes low byte first and reads each pair as signed, so F9 FF becomes -7.
std::vector<int> Words(const std::vector<std::uint8_t>& bytes) {
  std::vector<int> words;
  // Testing i + 1 against the size leaves a last single byte out and also holds for an empty file,
  // where size() - 1 would wrap to a huge number.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    words.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  // The loop drops a last odd byte, which would otherwise go unnoticed. 1048576 does not fit in 16
  // bits, so it differs from any word a case can expect.
  if (bytes.size() % 2 != 0) words.push_back(1 << 20);  // an odd size never matches
  return words;
}

TEST(Asc2cofProgram, ListingsAndCommandLines) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.what != std::string("missing listing")) {
      WriteBytes(dir.File("in.asc"), std::vector<std::uint8_t>(c.listing.begin(), c.listing.end()));
    }
    // Every run starts with an earlier output in place: a refused run must leave these bytes
    // alone, and a successful one must replace them.
    WriteBytes(dir.File("out.cof"), kOldCof);
    std::filesystem::create_directory(dir.File("folder"));
    // The target is relative to the link's own folder, so it names this case's listing. The link
    // can be made without the listing too, and it then still counts as an entry of the folder.
    std::filesystem::create_symlink("in.asc", dir.File("link.asc"));

    // The program runs inside the temporary folder, so the plain names in the parameters and in
    // the expected messages refer to the files made here.
    const auto result = RunProgram("asc2cof", c.args, dir.Path().string());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, "");  // progress lines only on a terminal
    if (c.err.ends_with("...")) {
      // Drops the three dots and looks for the rest anywhere in the message, so the test does not
      // depend on the exact wording that follows.
      const std::string part = c.err.substr(0, c.err.size() - 3);
      EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
      // The first line end must also be the last character, which means exactly one line. With an
      // empty err both sides would be npos, but the check above has failed by then.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    } else {
      EXPECT_EQ(result.err, c.err);
    }
    if (c.words) {
      EXPECT_EQ(Words(ReadBytes(dir.File("out.cof"))), *c.words);
    } else {
      EXPECT_EQ(ReadBytes(dir.File("out.cof")), kOldCof) << "an earlier output must survive";
    }
    if (c.what != std::string("missing listing")) {
      // The listing must come through unchanged, which matters most where the output name leads
      // back to it directly, through "./" or through the link.
      EXPECT_EQ(ReadBytes(dir.File("in.asc")),
                std::vector<std::uint8_t>(c.listing.begin(), c.listing.end()));
    }
    // No temporary file is left behind, whatever happened.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      (void)entry;
      ++entries;
    }
    // in.asc, out.cof, folder, link.asc
    EXPECT_EQ(entries, c.what == std::string("missing listing") ? 3 : 4);
  }
}

// Something by the listing's name that is no readable file: "Does not exist!" as for a missing
// listing, then the real reason on a line of its own; the earlier output survives.
TEST(Asc2cofProgram, AListingThatIsNoReadableFileGivesTheReasonOnASecondLine) {
  struct Unreadable {
    const char* what;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // this also lets the table be constexpr. The pipe case needs care in the program: an ordinary
    // open for reading would wait for a writer that never comes, and the run would hang.
    void (*make)(const TempDir& dir);  // puts something by the name in.asc
    const char* second;                // the line after "in.asc Does not exist!", or ""
  };
  constexpr Unreadable kCases[] = {
      {"nothing", [](const TempDir&) {}, ""},
      {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d.File("in.asc")); },
       "in.asc: is a directory\n"},
      {"a named pipe", [](const TempDir& d) { ::mkfifo(d.File("in.asc").c_str(), 0644); },
       "in.asc: is not a regular file\n"},
      {"a link loop",
       [](const TempDir& d) {
         // The two links point at each other, so following the name never reaches a file and the
         // system reports too many levels.
         std::filesystem::create_symlink("loop.asc", d.File("in.asc"));
         std::filesystem::create_symlink("in.asc", d.File("loop.asc"));
       },
       "in.asc: Too many levels of symbolic links\n"},
      {"a link to nothing",
       [](const TempDir& d) { std::filesystem::create_symlink("gone.asc", d.File("in.asc")); },
       "in.asc: is a link to a file that does not exist\n"},
  };
  for (const Unreadable& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    WriteBytes(dir.File("out.cof"), kOldCof);
    const auto result = RunProgram("asc2cof", kInOut, dir.Path().string());
    EXPECT_EQ(result.exitCode, 1);
    // For a listing that is simply absent, second is empty and the message must end after its
    // first line.
    EXPECT_EQ(result.err, "in.asc Does not exist!\n" + std::string(c.second));
    EXPECT_EQ(ReadBytes(dir.File("out.cof")), kOldCof);
  }
}

// A listing typed by hand, converted and read back by the engine's loader.
TEST(Asc2cofProgram, HandTypedCubeLoadsBack) {
  std::string listing = "Tri-mesh, Vertices: 8 Faces: 12\nVertex list:\n";
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the signs: bit 0 for X, bit 1 for Y, bit 2 for Z. Vertex 5 (binary 101)
    // is 10, -10, 10. X has a blank after its colon and the others have none, so both ways of
    // typing are read.
    listing += "Vertex " + std::to_string(i) + ": X: " + std::to_string(i & 1 ? 10 : -10) +
               " Y:" + std::to_string(i & 2 ? 10 : -10) + " Z:" + std::to_string(i & 4 ? 10 : -10) +
               "\n";
  }
  listing += "Face list:\n";
  for (int f = 0; f < 12; ++f) {
    // The faces need not form a real cube; they only have to name vertices 0 to 7 in a pattern
    // that can be worked out again below. Face 7, for example, is 7, 0, 2.
    listing += "Face " + std::to_string(f) + ": A:" + std::to_string(f % 8) +
               " B:" + std::to_string((f + 1) % 8) + " C:" + std::to_string((f + 3) % 8) +
               " AB:1\n";
  }
  TempDir dir;
  WriteBytes(dir.File("cube.asc"), std::vector<std::uint8_t>(listing.begin(), listing.end()));
  const auto result = RunProgram("asc2cof", {"cube.asc", "cube.cof"}, dir.Path().string());
  // An assertion rather than an expectation, because without the converted file there is nothing
  // for the loader to read.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  engine::StartUp();
  engine::Object3D cube;
  engine::LoadObject(dir.File("cube.cof"), cube);
  // The loaded object keeps the highest indices, as the file does: 7 for 8 points and 11 for 12
  // faces.
  EXPECT_EQ(cube.PointHigh, 7);
  EXPECT_EQ(cube.FaceHigh, 11);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cube.PointX[i], i & 1 ? 10 : -10);
    EXPECT_EQ(cube.PointY[i], i & 2 ? 10 : -10);
    EXPECT_EQ(cube.PointZ[i], i & 4 ? 10 : -10);
  }
  for (int f = 0; f < 12; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(cube.VertexA[f], f % 8);
    EXPECT_EQ(cube.VertexB[f], (f + 1) % 8);
    EXPECT_EQ(cube.VertexC[f], (f + 3) % 8);
  }
  engine::FreeObject(cube);
}

// The exporter's own files: written by no one here, so they test what real listings look like.
TEST(Asc2cofProgram, ExporterListingsLoadBack) {
  // The listings may be absent from a checkout; the test is then skipped with the reason instead
  // of failing.
  if (!testing_support::HaveListingFixtures())
    GTEST_SKIP() << testing_support::ListingsMissingReason();
  const std::filesystem::path folder = testing_support::kListingFixtures;
  struct Fixture {
    const char* name;
    // One below the numbers of points and faces. They also fix the file size checked at the end:
    // two header words plus 6 bytes for each point and face, so cube01 takes 4 + 6 * 8 + 6 * 12 =
    // 124 bytes, the same as 16 + 6 * 7 + 6 * 11.
    int pointHigh, faceHigh;
    int firstPoint[3];
    int firstFace[3];
  };
  // From the first vertex and face lines of each file ("X:-0.654339" cuts to 0).
  constexpr Fixture kFixtures[] = {
      {"cube01", 7, 11, {-1, 0, 0}, {2, 3, 1}},
      {"sphere01", 481, 959, {0, 0, 4}, {117, 3, 114}},
      {"car01", 560, 572, {0, 3, 0}, {0, 1, 2}},
  };
  engine::StartUp();
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    TempDir dir;
    // The listing is read from the fixture folder while the program runs in a temporary one, so
    // nothing is written beside the fixtures.
    const std::string listing = (folder / (std::string(f.name) + ".asc")).string();
    const auto result = RunProgram("asc2cof", {listing, "mesh.cof"}, dir.Path().string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    engine::Object3D mesh;
    engine::LoadObject(dir.File("mesh.cof"), mesh);  // also refuses any face beyond the points
    EXPECT_EQ(mesh.PointHigh, f.pointHigh);
    EXPECT_EQ(mesh.FaceHigh, f.faceHigh);
    EXPECT_EQ(mesh.PointX[0], f.firstPoint[0]);
    EXPECT_EQ(mesh.PointY[0], f.firstPoint[1]);
    EXPECT_EQ(mesh.PointZ[0], f.firstPoint[2]);
    EXPECT_EQ(mesh.VertexA[0], f.firstFace[0]);
    EXPECT_EQ(mesh.VertexB[0], f.firstFace[1]);
    EXPECT_EQ(mesh.VertexC[0], f.firstFace[2]);
    // The whole file is exactly the announced points and faces.
    EXPECT_EQ(ReadBytes(dir.File("mesh.cof")).size(), 16u + 6u * f.pointHigh + 6u * f.faceHigh);
    engine::FreeObject(mesh);
  }
}

TEST(Asc2cofProgram, HelpInBothFormsWritesNothing) {
  for (const char* form : {"--help", "-h"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    const auto result = RunProgram("asc2cof", {form}, dir.Path().string());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help begins with the usage line.
    EXPECT_EQ(result.out.rfind(kUsage, 0), 0u) << result.out;
    for (const char* part : {"d N", "m N", "Exit codes:", "In file = Outfile ?????"}) {
      EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
    // Neither form of the request may be taken for a file name, so the folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

// On a terminal the progress counts up in place and one line says what was written.
TEST(Asc2cofProgram, OnATerminalEndsWithOneSummaryLine) {
  TempDir dir;
  const std::string listing =
      kHeader + "Vertex 0: X:1 Y:2 Z:3\r\nVertex 1: X:4 Y:5 Z:6\r\n" + "Face 0: A:0 B:1 C:1 \r\n";
  WriteBytes(dir.File("in.asc"), std::vector<std::uint8_t>(listing.begin(), listing.end()));
  testing_support::PtyOptions options;
  options.workDir = dir.Path().string();
  // The program gets a pseudo-terminal here, which turns on the progress lines that the runs above
  // expect to be absent.
  testing_support::PtyProgram asc2cof("asc2cof", {"in.asc", "out.cof"}, options);
  // Finish gives the exit code once the program has ended; the checks on output below rely on
  // having all of it.
  EXPECT_EQ(asc2cof.Finish(), 0) << asc2cof.output;
  EXPECT_NE(asc2cof.output.find("Writing vertex: 2"), std::string::npos) << asc2cof.output;
  EXPECT_NE(asc2cof.output.find("Writing face: 1"), std::string::npos) << asc2cof.output;
  // The terminal turns each line feed into CR LF, hence the \r\n. The listing has 2 points and 1
  // face so that both the plural and the singular are covered.
  const std::string summary = "Wrote 2 points and 1 face to out.cof\r\n";
  // Has to stop the test: with an output shorter than the summary the subtraction below would
  // wrap, and substr would throw.
  ASSERT_GE(asc2cof.output.size(), summary.size());
  EXPECT_EQ(asc2cof.output.substr(asc2cof.output.size() - summary.size()), summary)
      << asc2cof.output;
}

}  // namespace
