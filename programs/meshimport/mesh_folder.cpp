// The mesh's own folder; see mesh_folder.h. Built into the Assimp module, whose file access
// asks it, and into the import's library, where the tests ask it directly.
#include "programs/meshimport/mesh_folder.h"

#include <string_view>
#include <system_error>

namespace meshimport {
namespace {

// The path with every link followed; empty when it names nothing (the reader then fails to
// open it on its own).
std::filesystem::path Real(const std::string& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? std::filesystem::path() : real;
}

// True when `path` is `folder` or lies below it.
bool Within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// A relative reference that never climbs above where it starts: "sub/../a.bin" stays inside,
// "sub/../../a.bin" does not.
bool StaysInside(std::string_view reference) {
  if (reference.starts_with('/')) return false;
  long depth = 0;
  while (!reference.empty()) {
    const std::size_t slash = reference.find('/');
    const std::string_view step = reference.substr(0, slash);
    reference.remove_prefix(slash == std::string_view::npos ? reference.size() : slash + 1);
    if (step == "..") {
      if (--depth < 0) return false;
    } else if (!step.empty() && step != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

MeshFolder::MeshFolder(const std::string& meshPath) : mesh_(meshPath) {
  const std::size_t slash = meshPath.find_last_of('/');
  if (slash != std::string::npos) folder_ = meshPath.substr(0, slash + 1);
  realMesh_ = Real(meshPath);
  realFolder_ = Real(folder_.empty() ? "." : folder_);
}

std::optional<std::string> MeshFolder::Outside(const std::string& path) const {
  if (path == mesh_) return std::nullopt;
  // The readers join the mesh's folder, as it was named, and the reference: a path that does not
  // begin with the folder came from an absolute reference.
  if (!path.starts_with(folder_)) return path;
  const std::string reference = path.substr(folder_.size());
  if (!StaysInside(reference)) return reference;
  const std::filesystem::path real = Real(path);
  if (real.empty() || real == realMesh_) return std::nullopt;
  if (realFolder_.empty() || !Within(real, realFolder_)) return reference;
  return std::nullopt;
}

}  // namespace meshimport
