// The mesh converter; see converter.h.
#include "programs/asc2cof/converter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "display/support.h"
#include "pc/arithmetic.h"
#include "pc/console.h"
#include "pc/files.h"

namespace asc2cof {

using pc::console::Stream;

namespace {

constexpr char kEndOfListing = '\x1a';

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number as 32 bits, before its low 16 are taken.
std::optional<std::int32_t> ParseWide(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // wraps like a 32-bit value; hex may fill all 32 bits
  if (i < text.size() && text[i] == '$') {
    ++i;
    const std::size_t digits = text.size() - i;
    if (digits == 0 || digits > 8) return std::nullopt;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint32_t>(d);
    }
  } else {
    if (i == text.size()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > std::int64_t{1} << 31) return std::nullopt;
    }
    if (!negative && magnitude > INT32_MAX) return std::nullopt;
    value = static_cast<std::uint32_t>(magnitude);
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

// The listing is cut from the front: delete the characters up to `k` past the start of the first
// `token`, or the first k characters when the token does not occur.
void DeleteThrough(std::string& s, std::string_view token, std::size_t k) {
  const std::size_t found = s.find(token);
  const std::size_t start = found == std::string::npos ? 0 : found + 1;  // 1-based, 0 if absent
  s.erase(0, std::min(s.size(), start + k));
}

// The text before the first blank; empty when there is none, so a value must end with one.
std::string UpToBlank(const std::string& s) {
  const std::size_t blank = s.find(' ');
  return blank == std::string::npos ? std::string() : s.substr(0, blank);
}

std::int16_t Field(const std::string& text) {
  return ConvertNumber(CutAtPoint(text));
}

// After "X:" the exporters put the value straight after the colon or after one blank; only a
// blank is skipped, so a sign or first digit survives.
void DeleteThroughCoordinate(std::string& s, std::string_view token) {
  DeleteThrough(s, token, 1);
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
}

void Error(const std::string& message) {
  pc::console::WriteLine(Stream::Err, message);
}

constexpr const char* kUsage = "Usage: asc2cof input output [d|m factor]";

constexpr const char* kHelp =
    "Converts an ASCII triangle-mesh listing into the .cof object file the 3D engine loads.\n"
    "\n"
    "  input   the listing: a header line beginning with \"Tri\" (Tri-mesh, Vertices: 8 "
    "Faces: 12),\n"
    "          then lines \"Vertex N: X:... Y:... Z:...\" and \"Face N: A:... B:... C:... \"\n"
    "          (CR LF, LF or CR line ends)\n"
    "  output  the .cof file; it is replaced only by a complete conversion\n"
    "  d N     divide every coordinate by N, towards zero\n"
    "  m N     multiply every coordinate by N, with 16-bit wrap-around\n"
    "\n"
    "Coordinates are cut to whole numbers; a text that is no number is written as 0 and its line\n"
    "reported. The vertex and face being written are shown on a terminal, and the last line says\n"
    "what was written.\n"
    "\n"
    "  --help, -h     this text\n"
    "  --version, -V  the version\n"
    "  --             ends the options: \"asc2cof -- -h.asc out.cof\" converts -h.asc\n"
    "\n"
    "Exit codes:\n"
    "  0  converted; or only an input was given, and nothing was written\n"
    "  1  a message on standard error: \"In file = Outfile ?????\", \"NAME Does not exist!\",\n"
    "     \"Factor must not be 0\", no mesh header, header counts that are no number or unlike\n"
    "     the listing, a vertex line after a face line, a face beyond the vertices, or a file\n"
    "     that cannot be read or written";

// The object file's little-endian words, handed to the output a block at a time.
class WordWriter {
 public:
  explicit WordWriter(pc::AtomicFile& file) : file_(file) {}
  void Word(std::int16_t value) {
    block_.resize(block_.size() + 2);
    pc::PutWord(block_.data() + block_.size() - 2, static_cast<std::uint16_t>(value));
    if (block_.size() >= kBlockBytes) Flush();
  }
  void Words(const Triple& t) {
    Word(t.first);
    Word(t.second);
    Word(t.third);
  }
  void Flush() {
    file_.Write(block_.data(), block_.size());
    block_.clear();
  }

 private:
  static constexpr std::size_t kBlockBytes = 65536;
  pc::AtomicFile& file_;
  std::vector<std::uint8_t> block_;
};

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// "1 vertex line", "2 vertex lines"; "1 vertex", "2 vertices".
std::string Counted(std::uint64_t n, std::string_view one, std::string_view many = {}) {
  const std::string plural = many.empty() ? std::string(one) + "s" : std::string(many);
  return std::to_string(n) + " " + (n == 1 ? std::string(one) : plural);
}

// ".5" or "-.5": a number whose whole part is 0 but has no digit of its own (`whole` is the text
// cut at its point).
bool PureFraction(std::string_view text, std::string_view whole) {
  const std::size_t start = whole.find_first_not_of(' ');
  const std::string_view sign = start == std::string_view::npos ? "" : whole.substr(start);
  const bool noDigits = sign.empty() || sign == "-" || sign == "+";
  return noDigits && text.size() > whole.size() + 1 &&
         std::isdigit(static_cast<unsigned char>(text[whole.size() + 1]));
}

// The record values of a listing line, each text cut at its point and read as a number. A text
// that is no number is written as 0 all the same, and the line is reported on standard error:
// one line for each such listing line, up to a screenful, then how many more there were.
class RecordValues {
 public:
  explicit RecordValues(const std::string& listing) : listing_(listing) {}

  Triple Read(const FieldTexts& texts, std::string_view names, std::uint64_t lineNumber) {
    const std::string* t[3] = {&texts.first, &texts.second, &texts.third};
    std::int16_t values[3];
    std::string bad;
    for (int k = 0; k < 3; ++k) {
      const RecordValue value = ReadRecordValue(*t[k]);
      values[k] = value.whole;
      if (value.reported) {
        bad += (bad.empty() ? "" : ", ") + std::string(1, names[k]) + " " + Quoted(*t[k]);
      }
    }
    if (!bad.empty() && ++reported_ <= kShown) {
      Error("Line " + std::to_string(lineNumber) + " of " + listing_ +
            ": not a number, written as 0: " + bad);
    }
    return {values[0], values[1], values[2]};
  }

  void Close() const {
    if (reported_ > kShown) {
      Error("... and " + Counted(reported_ - kShown, "more line") + " of " + listing_ +
            " with texts that are not numbers");
    }
  }

 private:
  static constexpr std::uint64_t kShown = 20;
  const std::string& listing_;
  std::uint64_t reported_ = 0;
};

// Two names of one file (the same text, another path, a link): the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What the first mesh of the listing (up to a further header line) holds, against which its
// header is checked. Later meshes are converted and appended, as they always were; the engine
// reads only the first.
struct FirstMesh {
  bool open = true;
  std::uint64_t vertexLines = 0, faceLines = 0;
  std::uint64_t firstFaceLine = 0;  // the listing line of the first face line
  // The records are written in listing order and the engine reads the points first, so a vertex
  // line after a face line would put a face among the points and a point among the faces.
  std::optional<std::string> vertexAfterFace;
  std::optional<std::string> faceBeyond;  // the first face naming a vertex beyond the count
};

// A header count is read into 16 bits, as the object file holds it: " (2600000 wraps to -21440
// in 16 bits; a count goes up to 32767)" when the number does not fit, else nothing.
std::string WrapNote(std::string_view text) {
  const std::optional<std::int32_t> wide = ParseWide(text);
  if (!wide) return "";
  const std::int16_t low = pc::Wrap16(static_cast<std::uint32_t>(*wide));
  if (*wide == low) return "";
  return " (" + std::to_string(*wide) + " wraps to " + std::to_string(low) +
         " in 16 bits; a count goes up to 32767)";
}

// Why the object file would not hold the first mesh as the engine reads it (the header's counts,
// the order of its lines, a face beyond its vertices), or nothing when it would.
std::optional<std::string> MeshProblem(const FieldTexts& texts, const FirstMesh& mesh,
                                       const std::string& listing) {
  const std::string holds = "the listing holds " + Counted(mesh.vertexLines, "vertex line") +
                            " and " + Counted(mesh.faceLines, "face line");
  const std::string* countTexts[2] = {&texts.first, &texts.second};
  const char* names[2] = {"Vertex", "Face"};
  for (int k = 0; k < 2; ++k) {
    const std::optional<std::int16_t> count = ParseNumber(*countTexts[k]);
    const std::string which =
        std::string(names[k]) + " count " + Quoted(*countTexts[k]) + " in the header of " + listing;
    if (!count) return which + " is not a number; " + holds;
    if (*count < 1) return which + " is below 1" + WrapNote(*countTexts[k]) + "; " + holds;
  }
  const auto vertices = static_cast<std::uint64_t>(ConvertNumber(texts.first));
  const auto faces = static_cast<std::uint64_t>(ConvertNumber(texts.second));
  if (vertices != mesh.vertexLines || faces != mesh.faceLines) {
    return "The header of " + listing + " gives " + Counted(vertices, "vertex", "vertices") +
           WrapNote(texts.first) + " and " + Counted(faces, "face") + WrapNote(texts.second) +
           "; " + holds;
  }
  if (mesh.vertexAfterFace) return mesh.vertexAfterFace;
  return mesh.faceBeyond;
}

// "Writing vertex: N" lines counting up in place; a file or pipe gets none of them.
class ProgressLine {
 public:
  ProgressLine() : terminal_(pc::console::IsTerminal(Stream::Out)) {}
  void Show(std::string_view label, std::uint16_t counter) {
    if (!terminal_) return;
    pc::console::Write(Stream::Out, std::string(label) + std::to_string(counter));
    pc::console::GotoXY(Stream::Out, 1, pc::console::WhereY(Stream::Out));
    pc::console::Flush(Stream::Out);
  }
  void EndLine() { Say(""); }
  void Say(const std::string& line) {
    if (terminal_) pc::console::WriteLine(Stream::Out, line);
  }

 private:
  bool terminal_;
};

}  // namespace

std::optional<std::int16_t> ParseNumber(std::string_view text) {
  const std::optional<std::int32_t> wide = ParseWide(text);
  if (!wide) return std::nullopt;
  return pc::Wrap16(static_cast<std::uint32_t>(*wide));
}

std::int16_t ConvertNumber(std::string_view text) {
  return ParseNumber(text).value_or(0);
}

std::string CutAtPoint(std::string text) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.erase(point);
  return text;
}

RecordValue ReadRecordValue(std::string_view text) {
  const std::string whole = CutAtPoint(std::string(text));
  const std::optional<std::int16_t> value = ParseNumber(whole);
  RecordValue read;
  read.whole = value.value_or(0);
  read.reported = !value && !PureFraction(text, whole);
  if (read.reported || whole.size() == text.size()) return read;
  std::string digits = "0.";
  for (std::size_t k = whole.size() + 1;
       k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
    digits += text[k];
  }
  read.fraction = std::strtod(digits.c_str(), nullptr);
  const std::size_t first = whole.find_first_not_of(' ');
  if (first != std::string::npos && whole[first] == '-') read.fraction = -read.fraction;
  return read;
}

bool LineReader::Available() {
  if (position_ < text_.size()) return true;
  if (fd_ < 0 || readError_ != 0) return false;
  block_.resize(65536);
  for (;;) {
    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) readError_ = errno;
    if (got <= 0) {
      fd_ = -1;  // the end of the file (or a read error): nothing more comes
      block_.clear();
      text_ = {};
      position_ = 0;
      return false;
    }
    text_ = std::string_view(block_.data(), static_cast<std::size_t>(got));
    position_ = 0;
    return true;
  }
}

std::string LineReader::Next() {
  std::string line;
  ++lines_;
  while (Available()) {
    const std::string_view rest = text_.substr(position_);
    const std::size_t end = rest.find_first_of("\r\n\x1a");
    const std::string_view piece = rest.substr(0, end);
    // The rest of a long line is skipped.
    if (line.size() < kMaxLine) line.append(piece.substr(0, kMaxLine - line.size()));
    position_ += piece.size();
    if (end == std::string_view::npos) continue;  // the line goes on in the next block
    const char c = text_[position_];
    if (c == kEndOfListing) return line;  // stays unread: the listing is over
    ++position_;
    if (c == '\r' && Available() && text_[position_] == '\n') ++position_;
    return line;
  }
  return line;
}

bool LineReader::AtEnd() {
  return !Available() || text_[position_] == kEndOfListing;
}

bool IsHeaderLine(std::string_view line) {
  return line.starts_with("Tri");
}

bool IsVertexLine(std::string_view line) {
  return !line.empty() && line[0] == 'V' && (line.size() < 8 || line[7] != 'l');
}

bool IsFaceLine(std::string_view line) {
  return !line.empty() && line[0] == 'F' && (line.size() < 6 || line[5] != 'l');
}

FieldTexts HeaderTexts(std::string s) {
  DeleteThrough(s, ":", 1);
  std::string vertices = UpToBlank(s);
  DeleteThrough(s, ":", 1);
  return {std::move(vertices), std::move(s), {}};
}

FieldTexts VertexTexts(std::string s) {
  DeleteThroughCoordinate(s, "X:");
  std::string x = UpToBlank(s);
  DeleteThroughCoordinate(s, "Y:");
  std::string y = UpToBlank(s);
  DeleteThroughCoordinate(s, "Z:");
  return {std::move(x), std::move(y), std::move(s)};
}

FieldTexts FaceTexts(std::string s) {
  DeleteThrough(s, "A:", 1);
  std::string a = UpToBlank(s);
  DeleteThrough(s, "B:", 1);
  std::string b = UpToBlank(s);
  DeleteThrough(s, "C:", 1);
  return {std::move(a), std::move(b), UpToBlank(s)};
}

Counts ParseHeader(std::string line) {
  const FieldTexts t = HeaderTexts(std::move(line));
  return {Field(t.first), Field(t.second)};
}

Triple ParseVertex(std::string line) {
  const FieldTexts t = VertexTexts(std::move(line));
  return {Field(t.first), Field(t.second), Field(t.third)};
}

Triple ParseFace(std::string line) {
  const FieldTexts t = FaceTexts(std::move(line));
  return {Field(t.first), Field(t.second), Field(t.third)};
}

bool ListingWalk::FindHeader(std::string& header) {
  while (!reader_.AtEnd()) {
    header = reader_.Next();
    if (IsHeaderLine(header)) {
      afterHeader_ = true;
      return true;
    }
  }
  return false;
}

bool ListingWalk::NextRecord(RecordKind& kind, std::string& line) {
  for (;;) {
    // The end test comes after each line read, so the line right after the header is always
    // read, even at the end of the listing.
    if (!afterHeader_ && reader_.AtEnd()) return false;
    afterHeader_ = false;
    line = reader_.Next();
    if (IsVertexLine(line)) {
      kind = RecordKind::Vertex;
      return true;
    }
    if (IsFaceLine(line)) {
      kind = RecordKind::Face;
      return true;
    }
    if (IsHeaderLine(line)) {
      kind = RecordKind::Header;
      return true;
    }
  }
}

std::int16_t Scale(std::int16_t value, Scaling scaling, std::uint16_t factor) {
  switch (scaling) {
    case Scaling::Divide:
      return static_cast<std::int16_t>(value / static_cast<int>(factor));  // towards zero
    case Scaling::Multiply:
      return static_cast<std::int16_t>(
          static_cast<std::uint16_t>(static_cast<std::int32_t>(value) * factor));
    case Scaling::None:
      break;
  }
  return value;
}

namespace {

// How the coordinates are scaled ("d N" or "m N" after the names).
struct Scaled {
  Scaling scaling = Scaling::None;
  std::uint16_t factor = 0;
  Triple Of(const Triple& t) const {
    return {Scale(t.first, scaling, factor), Scale(t.second, scaling, factor),
            Scale(t.third, scaling, factor)};
  }
};

// What the command line answers before anything is converted: --help and --version, and the
// names that cannot be converted (the same file twice, a listing that is not there, no output
// named). An exit code, or nothing when the conversion is to go ahead.
std::optional<int> AnswerBeforeConverting(const std::vector<std::string>& parameters,
                                          bool optionsEnded) {
  const std::string input = parameters.size() > 0 ? parameters[0] : std::string();
  const std::string output = parameters.size() > 1 ? parameters[1] : std::string();
  if (!optionsEnded && (input == "--help" || input == "-h")) {
    pc::console::WriteLine(Stream::Out, std::string(kUsage) + "\n" + kHelp);
    return 0;
  }
  if (!optionsEnded && (input == "--version" || input == "-V")) {
    pc::console::WriteLine(Stream::Out, std::string("asc2cof ") + VGA_VERSION);
    return 0;
  }
  if (input == output) {
    Error("In file = Outfile ?????");
    Error(kUsage);
    return 1;
  }
  if (!display::FileExists(input)) {
    Error(input + " Does not exist!");
    if (const auto why = pc::WhyUnreadable(input); why && !why->empty()) Error(input + ": " + *why);
    return 1;
  }
  if (parameters.size() < 2) {
    Error("asc2cof: the name of the output file is missing, so nothing was written");
    Error(kUsage);
    return 0;
  }
  // Another name of the listing (a path, a link) would have it replaced by its own conversion.
  if (SameFile(input, output)) {
    Error("In file = Outfile ?????");
    Error(kUsage);
    return 1;
  }
  return std::nullopt;
}

// "d N" or "m N": false (and the message) for a factor of 0.
bool ReadScaling(const std::vector<std::string>& parameters, Scaled& scaled) {
  if (parameters.size() != 4) return true;
  if (parameters[2] == "d") scaled.scaling = Scaling::Divide;
  if (parameters[2] == "m") scaled.scaling = Scaling::Multiply;
  scaled.factor = static_cast<std::uint16_t>(ConvertNumber(parameters[3]));
  // Multiplying by 0 (or by a text that is no number) would zero the whole mesh.
  if (scaled.scaling != Scaling::None && scaled.factor == 0) {
    Error("Factor must not be 0");
    return false;
  }
  return true;
}

// The walk of one listing into the object file's words: every vertex and face line is written
// as it comes, and what the first mesh's lines say against its header is kept for the end.
class Conversion {
 public:
  Conversion(const std::string& input, const Scaled& scaled, const LineReader& reader,
             WordWriter& words, std::uint16_t highestVertex)
      : input_(input),
        scaled_(scaled),
        reader_(reader),
        words_(words),
        highestVertex_(highestVertex),
        values_(input) {}

  void Header() { mesh_.open = false; }

  void Vertex(const std::string& line) {
    const Triple t = scaled_.Of(values_.Read(VertexTexts(line), "XYZ", reader_.LineNumber()));
    progress_.Show("Writing vertex: ", vertexCounter_++);
    words_.Words(t);
    if (!mesh_.open) return;
    ++mesh_.vertexLines;
    if (mesh_.faceLines > 0 && !mesh_.vertexAfterFace) {
      mesh_.vertexAfterFace = "Vertex line " + std::to_string(reader_.LineNumber()) + " of " +
                              input_ + " follows face line " + std::to_string(mesh_.firstFaceLine) +
                              "; the object file holds every vertex before the faces: " + line;
    }
  }

  void Face(const std::string& line) {
    const Triple t = values_.Read(FaceTexts(line), "ABC", reader_.LineNumber());
    if (faceCounter_ == 1) progress_.EndLine();
    progress_.Show("Writing face: ", faceCounter_++);
    words_.Words(t);
    if (!mesh_.open) return;
    if (mesh_.faceLines++ == 0) mesh_.firstFaceLine = reader_.LineNumber();
    for (const std::int16_t vertex : {t.first, t.second, t.third}) {
      // As the engine's loader compares: a word above the highest point index.
      if (static_cast<std::uint16_t>(vertex) > highestVertex_ && !mesh_.faceBeyond) {
        mesh_.faceBeyond = "Face line " + std::to_string(reader_.LineNumber()) + " of " + input_ +
                           " names vertex " + std::to_string(vertex) + ", beyond the " +
                           Counted(std::uint64_t{highestVertex_} + 1, "vertex", "vertices") + ": " +
                           line;
      }
    }
  }

  // The walk has ended: the progress line closed, the notes on the values written.
  void End() {
    progress_.EndLine();
    progress_.EndLine();
    values_.Close();
  }

  const FirstMesh& FirstMeshSeen() const { return mesh_; }

  void SayWritten(const std::string& output) {
    progress_.Say("Wrote " + Counted(vertexCounter_ - 1u, "point") + " and " +
                  Counted(faceCounter_ - 1u, "face") + " to " + output);
  }

 private:
  const std::string& input_;
  const Scaled& scaled_;
  const LineReader& reader_;
  WordWriter& words_;
  const std::uint16_t highestVertex_;
  ProgressLine progress_;
  RecordValues values_;
  FirstMesh mesh_;
  std::uint16_t vertexCounter_ = 1, faceCounter_ = 1;
};

// The listing converted into `output`, which is replaced only when the whole conversion went
// well; any failure leaves it as it was.
int Convert(const std::string& input, const std::string& output, const Scaled& scaled) {
  int openError = 0;
  const int listingFd = pc::OpenRegularFile(input, openError);
  if (listingFd < 0) {
    Error("cannot read " + input + ": " + std::strerror(openError));
    return 1;
  }
  struct CloseListing {
    int fd;
    ~CloseListing() { ::close(fd); }
  } closeListing{listingFd};
  pc::AtomicFile file(output);
  if (auto error = file.Open()) {
    Error(*error);
    return 1;
  }

  LineReader reader(listingFd);
  ListingWalk walk(reader);
  std::string line;
  const auto readFailed = [&] {
    if (reader.ReadError() == 0) return false;
    Error("cannot read " + input + ": " + std::strerror(reader.ReadError()));
    return true;
  };
  if (!walk.FindHeader(line)) {
    if (readFailed()) return 1;
    Error("No mesh header (a line beginning with \"Tri\") found in " + input);
    return 1;
  }
  // The counts are whole numbers as they stand: no fraction is cut from them.
  const FieldTexts counts = HeaderTexts(line);
  WordWriter words(file);
  words.Word(static_cast<std::int16_t>(ConvertNumber(counts.first) - 1));
  words.Word(static_cast<std::int16_t>(ConvertNumber(counts.second) - 1));
  const auto highestVertex = static_cast<std::uint16_t>(ConvertNumber(counts.first) - 1);

  Conversion conversion(input, scaled, reader, words, highestVertex);
  RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    switch (kind) {
      case RecordKind::Header:
        conversion.Header();
        break;
      case RecordKind::Vertex:
        conversion.Vertex(line);
        break;
      case RecordKind::Face:
        conversion.Face(line);
        break;
    }
  }
  conversion.End();
  if (readFailed()) return 1;
  if (auto problem = MeshProblem(counts, conversion.FirstMeshSeen(), input)) {
    Error(*problem);
    return 1;
  }
  words.Flush();
  if (auto error = file.Commit()) {
    Error(*error);
    return 1;
  }
  conversion.SayWritten(output);
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& arguments) {
  // "--" ends the options (--help, --version): a listing may then be called "-h".
  const bool optionsEnded = !arguments.empty() && arguments[0] == "--";
  const std::vector<std::string> parameters(arguments.begin() + (optionsEnded ? 1 : 0),
                                            arguments.end());
  if (auto code = AnswerBeforeConverting(parameters, optionsEnded)) return *code;
  Scaled scaled;
  if (!ReadScaling(parameters, scaled)) return 1;
  return Convert(parameters[0], parameters[1], scaled);
}

}  // namespace asc2cof
