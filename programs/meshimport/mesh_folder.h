// The files a mesh may make the import read besides itself: those in its own folder and below
// it. An OBJ names its material libraries, a glTF file its buffers, and a reader opens them as
// the folder of the mesh and the reference joined; a reference that steps out of the folder
// ("../../secret/key"), an absolute one ("/proc/self/environ"), or one through a link that
// leads out, would let a file that anyone can hand over read any file the user can, and its
// bytes could come back as the points of the mesh written. The Assimp reader's file access
// (assimp_scene.cpp) asks this before every file it opens.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace meshimport {

class MeshFolder {
 public:
  // `meshPath` as the reader is given it.
  explicit MeshFolder(const std::string& meshPath);

  // Nothing when a reader may open `path`: the mesh itself, or a file in the mesh's folder or
  // below it, with every link on the way followed. Otherwise the reference as the mesh gave it
  // (the path without the mesh's folder in front), for the refusal to name.
  std::optional<std::string> Outside(const std::string& path) const;

 private:
  std::string mesh_;
  std::string folder_;  // the mesh's folder as it is named, with its final '/'; empty for "."
  std::filesystem::path realMesh_, realFolder_;  // with every link followed
};

}  // namespace meshimport
