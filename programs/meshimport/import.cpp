// The import's steps in order; see import.h.
#include "programs/meshimport/import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/objects.h"
#include "platform/arithmetic.h"
#include "platform/files.h"
#include "programs/meshimport/assimp_reader.h"
#include "programs/meshimport/cleanup.h"
#include "programs/meshimport/fit.h"
#include "programs/meshimport/header_check.h"
#include "programs/meshimport/own_readers.h"
#include "programs/meshimport/simplify.h"

namespace meshimport {
namespace {

std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

std::optional<std::string> Read(const std::string& path, SourceMesh& mesh) {
  std::string bytes;
  const platform::FileRead read = platform::ReadWholeFile(path, bytes);
  if (read.outcome != platform::FileRead::Read) return read.error;
  const std::string extension = LowerExtension(path);
  std::optional<std::string> reason;
  if (extension == ".cof") {
    reason = ReadObjectFile(bytes, mesh);
  } else if (extension == ".asc") {
    reason = ReadListing(bytes, mesh);
  } else if (extension == ".stl" && IsBinaryStl(bytes)) {
    ReadBinaryStl(bytes, mesh);
  } else if (!(reason = CheckAnnouncedCounts(bytes))) {
    bytes = std::string();  // the reader reads the file itself
    reason = ReadWithAssimp(path, mesh);
  }
  if (reason) return path + ": " + *reason;
  return std::nullopt;
}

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
  if (copy.empty() || *end != '\0' || !(r >= 1 && r <= kMaxRadius)) return false;
  radius = r;
  return true;
}

bool ParseFaces(std::string_view text, std::optional<std::size_t>& faces) {
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return false;
  if (n < 1 || n > kMaxFaces) return false;
  faces = n;
  return true;
}

}  // namespace

const char* const kSettingsHelp =
    "--radius=R  the farthest point R units from the centre, 1 to 4000 (default 59, the torus's)\n"
    "--faces=N  simplify to at most N faces, 1 to 65535 (more are simplified anyway)";

bool TakeSetting(int argc, char** argv, int& i, Settings& settings, std::string& error) {
  const std::string_view arg = argv[i];
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  if (name != "--radius" && name != "--faces") return false;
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

std::optional<std::string> Import(const std::string& path, const Settings& settings,
                                  Imported& imported) {
  SourceMesh mesh;
  if (auto error = Read(path, mesh)) return error;
  if (auto bad = NonFinitePoint(mesh)) return path + ": " + *bad;
  JoinIdenticalPoints(mesh);
  DropDegenerateFaces(mesh);
  DropUnusedPoints(mesh);
  if (mesh.faces.empty()) return path + ": holds no triangles";

  imported.readFaces = mesh.faces.size();
  const std::size_t maxFaces = std::min(settings.faces.value_or(kMaxFaces), kMaxFaces);
  imported.simplified = mesh.faces.size() > maxFaces || mesh.points.size() > kMaxPoints;
  if (imported.simplified && !Simplify(mesh, maxFaces, kMaxPoints)) {
    return path + ": cannot be brought within " + std::to_string(maxFaces) + " faces and " +
           std::to_string(kMaxPoints) + " points (it has " + std::to_string(mesh.faces.size()) +
           " faces and " + std::to_string(mesh.points.size()) + " points)";
  }

  imported.mesh = Fit(mesh, settings.radius);
  JoinIdenticalPoints(imported.mesh);
  DropDegenerateFaces(imported.mesh);
  DropUnusedPoints(imported.mesh);
  OrientConsistently(imported.mesh);
  if (imported.mesh.faces.empty()) {
    return path + ": holds no triangles large enough for radius " +
           std::to_string(static_cast<long>(settings.radius)) +
           " (every face lost its area in whole units; a larger --radius keeps them)";
  }
  return std::nullopt;
}

std::string SimplificationNote(const std::string& path, const Imported& imported) {
  return path + ": simplified from " + std::to_string(imported.readFaces) + " to " +
         std::to_string(imported.mesh.faces.size()) + " faces";
}

std::vector<std::uint8_t> ObjectFileBytes(const FittedMesh& mesh) {
  std::vector<std::uint8_t> out(
      engine::ObjectFileBytes(mesh.points.size() - 1, mesh.faces.size() - 1));
  std::uint8_t* at = out.data();
  const auto put = [&at](std::uint16_t word) {
    platform::PutWord(at, word);
    at += 2;
  };
  put(static_cast<std::uint16_t>(mesh.points.size() - 1));
  put(static_cast<std::uint16_t>(mesh.faces.size() - 1));
  for (const auto& p : mesh.points)
    for (const std::int16_t v : p) put(static_cast<std::uint16_t>(v));
  for (const auto& f : mesh.faces)
    for (const std::uint16_t v : f) put(v);
  return out;
}

void MakeObject(const FittedMesh& mesh, engine::Object3D& object) {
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
