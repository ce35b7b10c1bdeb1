// The mesh converter; see converter.h.
#include "programs/asc2cof/converter.h"

#include <algorithm>
#include <utility>

#include "display/support.h"
#include "platform/arithmetic.h"
#include "platform/console.h"
#include "platform/files.h"

namespace asc2cof {

using platform::console::Stream;

namespace {

constexpr char kEndOfListing = '\x1a';

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

// Whole numbers only: the fraction and everything after the first point go.
std::string CutAtPoint(std::string text) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.erase(point);
  return text;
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
  platform::console::WriteLine(Stream::Err, message);
}

std::string Counted(int count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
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
    "Coordinates are cut to whole numbers. The vertex and face being written are shown on a\n"
    "terminal, and the last line says what was written.\n"
    "\n"
    "Exit codes:\n"
    "  0  converted; or only an input was given, and nothing was written\n"
    "  1  one message on standard error: \"In file = Outfile ?????\", \"NAME Does not exist!\",\n"
    "     \"Factor must not be 0\", no mesh header, or a file that cannot be read or written";

void AppendWord(std::vector<std::uint8_t>& out, std::int16_t value) {
  out.resize(out.size() + 2);
  platform::PutWord(out.data() + out.size() - 2, static_cast<std::uint16_t>(value));
}

void AppendTriple(std::vector<std::uint8_t>& out, const Triple& t) {
  AppendWord(out, t.first);
  AppendWord(out, t.second);
  AppendWord(out, t.third);
}

// "Writing vertex: N" lines counting up in place; a file or pipe gets none of them.
class ProgressLine {
 public:
  ProgressLine() : terminal_(platform::console::IsTerminal(Stream::Out)) {}
  void Show(std::string_view label, std::uint16_t counter) {
    if (!terminal_) return;
    platform::console::Write(Stream::Out, std::string(label) + std::to_string(counter));
    platform::console::GotoXY(Stream::Out, 1, platform::console::WhereY(Stream::Out));
    platform::console::Flush(Stream::Out);
  }
  void EndLine() { Say(""); }
  void Say(const std::string& line) {
    if (terminal_) platform::console::WriteLine(Stream::Out, line);
  }

 private:
  bool terminal_;
};

}  // namespace

std::int16_t ConvertNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // wraps like a 32-bit value; hex may fill all 32 bits
  if (i < text.size() && text[i] == '$') {
    ++i;
    const std::size_t digits = text.size() - i;
    if (digits == 0 || digits > 8) return 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return 0;
      value = value << 4 | static_cast<std::uint32_t>(d);
    }
  } else {
    if (i == text.size()) return 0;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > std::int64_t{1} << 31) return 0;
    }
    if (!negative && magnitude > INT32_MAX) return 0;
    value = static_cast<std::uint32_t>(magnitude);
  }
  if (negative) value = 0u - value;
  return platform::Wrap16(value);
}

std::string LineReader::Next() {
  std::string line;
  while (position_ < text_.size()) {
    const char c = text_[position_];
    if (c == kEndOfListing) return line;  // stays unread: the listing is over
    ++position_;
    if (c == '\r') {
      if (position_ < text_.size() && text_[position_] == '\n') ++position_;
      return line;
    }
    if (c == '\n') return line;
    if (line.size() < kMaxLine) line += c;  // the rest of a long line is skipped
  }
  return line;
}

bool LineReader::AtEnd() const {
  return position_ >= text_.size() || text_[position_] == kEndOfListing;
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

int Run(const std::vector<std::string>& parameters) {
  const std::string input = parameters.size() > 0 ? parameters[0] : std::string();
  const std::string output = parameters.size() > 1 ? parameters[1] : std::string();
  if (input == "--help" || input == "-h") {
    platform::console::WriteLine(Stream::Out, std::string(kUsage) + "\n" + kHelp);
    return 0;
  }
  if (input == output) {
    Error("In file = Outfile ?????");
    Error(kUsage);
    return 1;
  }
  if (!display::FileExists(input)) {
    Error(input + " Does not exist!");
    if (const auto why = platform::WhyUnreadable(input); why && !why->empty())
      Error(input + ": " + *why);
    return 1;
  }
  if (parameters.size() < 2) {
    Error("asc2cof: the name of the output file is missing, so nothing was written");
    Error(kUsage);
    return 0;
  }

  Scaling scaling = Scaling::None;
  std::uint16_t factor = 0;
  if (parameters.size() == 4) {
    if (parameters[2] == "d") scaling = Scaling::Divide;
    if (parameters[2] == "m") scaling = Scaling::Multiply;
    factor = static_cast<std::uint16_t>(ConvertNumber(parameters[3]));
    if (scaling == Scaling::Divide && factor == 0) {
      Error("Factor must not be 0");
      return 1;
    }
  }

  std::string listing;
  if (const platform::FileRead read = platform::ReadWholeFile(input, listing);
      read.outcome != platform::FileRead::Read) {
    Error(read.error);
    return 1;
  }
  // The target is replaced only by a complete conversion; any failure leaves it as it was.
  platform::AtomicFile file(output);
  if (auto error = file.Open()) {
    Error(*error);
    return 1;
  }

  LineReader reader(listing);
  ListingWalk walk(reader);
  std::string line;
  if (!walk.FindHeader(line)) {
    Error("No mesh header (a line beginning with \"Tri\") found in " + input);
    return 1;
  }
  std::vector<std::uint8_t> words;
  const Counts counts = ParseHeader(line);
  AppendWord(words, static_cast<std::int16_t>(counts.vertices - 1));
  AppendWord(words, static_cast<std::int16_t>(counts.faces - 1));

  ProgressLine progress;
  std::uint16_t vertexCounter = 1, faceCounter = 1;
  RecordKind kind;
  while (walk.NextRecord(kind, line)) {
    if (kind == RecordKind::Vertex) {
      Triple t = ParseVertex(line);
      t = {Scale(t.first, scaling, factor), Scale(t.second, scaling, factor),
           Scale(t.third, scaling, factor)};
      progress.Show("Writing vertex: ", vertexCounter++);
      AppendTriple(words, t);
    } else if (kind == RecordKind::Face) {
      const Triple t = ParseFace(line);
      if (faceCounter == 1) progress.EndLine();
      progress.Show("Writing face: ", faceCounter++);
      AppendTriple(words, t);
    }
  }

  progress.EndLine();
  progress.EndLine();
  file.Write(words.data(), words.size());
  if (auto error = file.Commit()) {
    Error(*error);
    return 1;
  }
  progress.Say("Wrote " + Counted(vertexCounter - 1, "point") + " and " +
               Counted(faceCounter - 1, "face") + " to " + output);
  return 0;
}

}  // namespace asc2cof
