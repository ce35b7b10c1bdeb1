// The import's steps in order; see import.h.
#include "programs/meshimport/import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/objects.h"
#include "pc/arithmetic.h"
#include "pc/files.h"
#include "programs/meshimport/child_reader.h"
#include "programs/meshimport/cleanup.h"
#include "programs/meshimport/deadline.h"
#include "programs/meshimport/fit.h"
#include "programs/meshimport/header_check.h"
#include "programs/meshimport/simplify.h"

namespace meshimport {
namespace {

// Import hands this to its Deadline once, at its start, so a new limit has to be set before the
// import it is meant for.
double timeLimit = kTimeLimit;

// A reason quoted from a reader is cut to this many bytes: a reader may quote the rest of a
// damaged file (an ASCII STL of garbage gives 80,000 characters), and a file's own bytes could
// hold escape sequences for the terminal, so what is no printable character is shown as '?'.
constexpr std::size_t kLongestReason = 200;

// Each byte taken from the reason puts one byte into `out`, so the difference of the two sizes is
// what was left out. A reason of 80,000 plain characters gives its first 200 and then "... (79800
// more bytes)"; one of exactly 200 comes back whole, without a tail.
std::string Printable(std::string_view reason) {
  std::string out;
  for (const char c : reason.substr(0, kLongestReason)) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for less than 0x20:
    // without the cast every accented letter would turn into '?'.
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7f ? '?' : c);
  }
  if (reason.size() > kLongestReason) {
    // Not inside a character of several bytes: back to the start of the last one.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    // The start byte goes too, even when its character was whole: a two-byte letter at bytes 198
    // and 199 is dropped and counted with the rest, 79802 of 80,000.
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    out += "... (" + std::to_string(reason.size() - out.size()) + " more bytes)";
  }
  return out;
}

// Reasons from the header check and from the child get the path in front and go through Printable;
// an error of the file reads here is returned as it came.
std::optional<std::string> Read(const std::string& path, const Deadline& deadline, SourceMesh& mesh,
                                std::string& note) {
  std::optional<std::string> reason;
  if (FormatOf(path) == Format::Assimp) {
    // The header check reads the file itself; the project's own formats need none.
    std::string bytes;
    const pc::FileRead read = pc::ReadWholeFile(path, bytes);
    if (read.outcome != pc::FileRead::Read) return read.error;
    reason = CheckAnnouncedCounts(bytes);
  } else {
    // One byte is enough to learn whether the file can be read at all, before a child process is
    // started for it.
    std::uint8_t first = 0;
    const pc::FileRead read = pc::ReadFilePrefix(path, &first, 1);
    if (read.outcome != pc::FileRead::Read) return read.error;
  }
  if (!reason) reason = ReadInChild(path, deadline.SecondsLeft(), mesh, note);
  // A reader stopped by the time limit leaves some reason of its own; past the deadline the
  // import's refusal takes its place, so the message names the real cause.
  if (reason && deadline.Passed()) reason = deadline.Refusal();
  if (reason) return path + ": " + Printable(*reason);
  if (!note.empty()) note = path + ": " + Printable(note);
  return std::nullopt;
}

// The shortest fixed notation that reads back as the value: for a radius (1 to 4000), what
// std::to_chars writes, which the browser build's C++ library has not for floating point.
std::string NumberText(double value) {
  // Room for the longest double in fixed notation: a sign, 309 digits, the point, 17 decimals and
  // the closing zero.
  char text[400];
  for (int decimals = 0;; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // For 2.5 the first try gives "2", which reads back as 2, and the second gives "2.5". The stop
    // at 17 decimals ends the loop for a value that no try matches.
    if (std::strtod(text, nullptr) == value || decimals == 17) return text;
  }
}

// The most faces and points the mesh may keep, and how the simplification's note names each.
struct Limits {
  std::size_t faces = kMaxFaces, points = kMaxPoints;
  std::string facesWhy = "the engine's 65535 faces", pointsWhy = "the engine's 65535 points";
};

// The smallest limit wins and brings its own wording. The comparisons are strict, so on a tie the
// earlier reason stays: with a holder of 5000 faces, --faces=2000 gives 2000 and the --faces
// wording, while --faces=5000 keeps the holder's. --faces leaves the point limit alone.
Limits LimitsOf(const Settings& settings) {
  Limits limits;
  if (settings.holder) {
    const Holder& holder = *settings.holder;
    if (holder.faces < limits.faces) {
      limits.faces = holder.faces;
      limits.facesWhy = "the " + std::to_string(holder.faces) + " faces " + holder.name + " hold";
    }
    if (holder.points < limits.points) {
      limits.points = holder.points;
      limits.pointsWhy =
          "the " + std::to_string(holder.points) + " points " + holder.name + " hold";
    }
  }
  if (settings.faces && *settings.faces < limits.faces) {
    limits.faces = *settings.faces;
    limits.facesWhy = "the " + std::to_string(limits.faces) + " faces --faces asks for";
  }
  return limits;
}

// The number in the message is the point's place in the mesh as it was read, so this has to run
// before points are joined or dropped.
std::optional<std::string> NonFinitePoint(const SourceMesh& mesh) {
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    for (const float v : mesh.points[i]) {
      if (!std::isfinite(v)) return "point " + std::to_string(i) + " is not a finite number";
    }
  }
  return std::nullopt;
}

bool ParseRadius(std::string_view text, double& radius) {
  const std::string copy(text);
  char* end = nullptr;
  const double r = std::strtod(copy.c_str(), &end);
  // The range is tested as a negation because a NaN fails both comparisons and would slip through
  // `r < 1 || r > kMaxRadius`. Text left over after the number, as in "59x", is refused by *end.
  if (copy.empty() || *end != '\0' || !(r >= 1 && r <= kMaxRadius)) return false;
  radius = r;
  return true;
}

bool ParseFaces(std::string_view text, std::optional<std::size_t>& faces) {
  std::size_t n = 0;
  // For an unsigned number from_chars takes neither a sign nor a leading space, so "-1" and "+5"
  // fail; "12x" stops early and leaves `end` short, and a number too large for size_t sets
  // `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  if (n < 1 || n > kMaxFaces) return false;
  faces = n;
  return true;
}

}  // namespace

// The numbers here and in TakeSetting's message are plain text: a change to kMaxRadius,
// kDefaultRadius or kMaxFaces has to be repeated in both.
const char* const kSettingsHelp =
    "--radius=R  the farthest point R units from the centre, 1 to 4000 (default 59, the torus's)\n"
    "--faces=N  simplify to at most N faces, 1 to 65535 (more are simplified anyway)";

// True means only that the argument was one of the two settings: a bad value gives true as well,
// so the caller has to look at `error`, which is left untouched on success. After "--faces 500", i
// stands on the "500".
bool TakeSetting(int argc, char** argv, int& i, Settings& settings, std::string& error) {
  const std::string_view arg = argv[i];
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  if (name != "--radius" && name != "--faces") return false;
  // Stays empty when the name is the last argument or nothing follows its '='; both parsers refuse
  // an empty value, so that ends in the error below.
  std::string_view value;
  if (eq != std::string_view::npos) {
    value = arg.substr(eq + 1);
  } else if (i + 1 < argc) {
    value = argv[++i];
  }
  const bool taken =
      name == "--radius" ? ParseRadius(value, settings.radius) : ParseFaces(value, settings.faces);
  if (!taken) {
    error =
        "invalid value '" + std::string(value) + "' for " + std::string(name) +
        (name == "--radius" ? " (a number from 1 to 4000)" : " (a whole number from 1 to 65535)");
  }
  return true;
}

void SetTimeLimit(double seconds) {
  timeLimit = seconds;
}

std::optional<std::string> Import(const std::string& path, const Settings& settings,
                                  Imported& imported) {
  const Deadline deadline(timeLimit);
  const auto late = [&] { return path + ": " + deadline.Refusal(); };
  SourceMesh mesh;
  if (auto error = Read(path, deadline, mesh, imported.note)) return error;
  if (auto bad = NonFinitePoint(mesh)) return path + ": " + *bad;
  // Joining comes first because a reader may give each face its own copies of its corners, as
  // ReadBinaryStl does: only shared indices show that two faces are the same. Unused points go
  // last, since dropping faces is what leaves points without a use.
  JoinIdenticalPoints(mesh);
  DropDegenerateFaces(mesh);
  DropRepeatedFaces(mesh);
  DropUnusedPoints(mesh);
  if (mesh.faces.empty()) return path + ": holds no triangles";
  if (deadline.Passed()) return late();

  imported.readFaces = mesh.faces.size();
  imported.radius = settings.radius;
  const Limits limits = LimitsOf(settings);
  // A mesh exactly at a limit is left as it is. When both counts are over, the note names the
  // limit on faces.
  imported.simplified = mesh.faces.size() > limits.faces || mesh.points.size() > limits.points;
  if (imported.simplified) {
    imported.limit = mesh.faces.size() > limits.faces ? limits.facesWhy : limits.pointsWhy;
    // Simplify returns false both when time runs out and when the limits cannot be met; the
    // deadline tells the two apart.
    if (!Simplify(mesh, limits.faces, limits.points, deadline)) {
      if (deadline.Passed()) return late();
      return path + ": cannot be brought within " + std::to_string(limits.faces) + " faces and " +
             std::to_string(limits.points) + " points (it has " +
             std::to_string(mesh.faces.size()) + " faces and " +
             std::to_string(mesh.points.size()) + " points)";
    }
  }
  // Taken before the fit, so that SimplificationNote can tell the faces lost to rounding from
  // those simplified away.
  imported.simplifiedFaces = mesh.faces.size();
  if (deadline.Passed()) return late();

  imported.mesh = Fit(mesh, settings.radius);
  // The cleaning is repeated because rounding to whole units makes new identical points: corners a
  // fraction of a unit apart can land on the same coordinates, and their faces then have no area.
  JoinIdenticalPoints(imported.mesh);
  DropDegenerateFaces(imported.mesh);
  DropRepeatedFaces(imported.mesh);
  DropUnusedPoints(imported.mesh);
  OrientConsistently(imported.mesh);
  if (imported.mesh.faces.empty()) {
    return path + ": holds no triangles large enough for radius " +
           std::to_string(static_cast<long>(settings.radius)) +
           " (every face lost its area in whole units; a larger --radius keeps them)";
  }
  if (deadline.Passed()) return late();
  return std::nullopt;
}

// Meant for a result with `simplified` set, as `limit` is empty otherwise. With 100000 faces read,
// 65535 after simplification and 65500 in the fitted mesh, `merged` is 35 and the longer wording
// is used.
std::string SimplificationNote(const std::string& path, const Imported& imported) {
  const std::size_t faces = imported.mesh.faces.size();
  std::string note = path + ": simplified from " + std::to_string(imported.readFaces) + " to " +
                     std::to_string(faces) + " faces";
  const std::size_t merged = imported.simplifiedFaces - faces;
  if (merged == 0) return note + ", to keep within " + imported.limit;
  return note + ": to " + std::to_string(imported.simplifiedFaces) + " to keep within " +
         imported.limit + ", then " + std::to_string(merged) +
         " more lost their area as their points were rounded to whole units at radius " +
         NumberText(imported.radius) + " (a larger --radius keeps them)";
}

// The mesh needs at least one point and one face, as the file stores the highest indices, size() -
// 1. For 4 points and 4 faces, 2 + 12 + 12 = 26 words are put, 52 bytes; `put` checks no bounds,
// so the size asked of the engine has to match the words written.
std::vector<std::uint8_t> ObjectFileBytes(const FittedMesh& mesh) {
  std::vector<std::uint8_t> out(
      engine::ObjectFileBytes(mesh.points.size() - 1, mesh.faces.size() - 1));
  std::uint8_t* at = out.data();
  const auto put = [&at](std::uint16_t word) {
    pc::PutWord(at, word);
    at += 2;
  };
  put(static_cast<std::uint16_t>(mesh.points.size() - 1));
  put(static_cast<std::uint16_t>(mesh.faces.size() - 1));
  // The cast keeps the bits of a negative coordinate: -1 is written as 0xFFFF.
  for (const auto& p : mesh.points)
    for (const std::int16_t v : p) put(static_cast<std::uint16_t>(v));
  for (const auto& f : mesh.faces)
    for (const std::uint16_t v : f) put(v);
  return out;
}

void MakeObject(const FittedMesh& mesh, engine::Object3D& object) {
  // Both highest indices have to be set before TakeObjectArrays, which is given nothing but the
  // object to size the arrays by.
  object.PointHigh = static_cast<std::uint16_t>(mesh.points.size() - 1);
  object.FaceHigh = static_cast<std::uint16_t>(mesh.faces.size() - 1);
  engine::TakeObjectArrays(object);
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    object.PointX[i] = mesh.points[i][0];
    object.PointY[i] = mesh.points[i][1];
    object.PointZ[i] = mesh.points[i][2];
  }
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    object.VertexA[f] = mesh.faces[f][0];
    object.VertexB[f] = mesh.faces[f][1];
    object.VertexC[f] = mesh.faces[f][2];
  }
}

}  // namespace meshimport
