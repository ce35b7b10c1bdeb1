// The Assimp reader module; see assimp_scene.h. Only this file knows Assimp.
#include "programs/meshimport/assimp_scene.h"

#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "programs/meshimport/mesh_folder.h"

namespace meshimport {
namespace {

// Assimp's file access through the platform: the mesh and the files in its folder and below
// only (mesh_folder.h), regular files only (a named pipe would block the reader), each read
// whole into memory once, however often the readers open it while they find out which of them
// it is for. The first file refused that is there is kept: a reader that cannot open a file it
// is named may go on without it, but the import is refused all the same.
class PlatformFiles final : public Assimp::IOSystem {
 public:
  PlatformFiles(const SceneFiles& files, const std::string& meshPath)
      : platform_(files), folder_(meshPath) {}
  bool Exists(const char* path) const override { return Allowed(path) && platform_.exists(path); }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (mode == nullptr || mode[0] != 'r') return nullptr;  // the import writes nothing
    if (!Allowed(path)) return nullptr;
    auto file = files_.find(path);
    if (file == files_.end()) {
      std::string bytes;
      if (!platform_.read(path, bytes)) return nullptr;
      file = files_.emplace(path, std::move(bytes)).first;
    }
    return new Assimp::MemoryIOStream(reinterpret_cast<const std::uint8_t*>(file->second.data()),
                                      file->second.size());
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

  // The reference of the first file refused, if any.
  const std::optional<std::string>& Refused() const { return refused_; }

 private:
  // A path outside that names no file is turned away without a word: when an OBJ's material
  // library is missing, the reader tries names it makes up from the mesh's own path, which are
  // no references of the mesh's. (An absolute reference joined to the mesh's folder names no
  // file either, but the file it names is there: it is refused as any other.)
  bool Allowed(const char* path) const {
    std::optional<std::string> outside = folder_.Outside(path);
    if (!outside) return true;
    std::error_code error;
    if (!refused_ && (std::filesystem::is_regular_file(path, error) ||
                      std::filesystem::is_regular_file(*outside, error))) {
      refused_ = std::move(outside);
    }
    return false;
  }

  const SceneFiles& platform_;
  const MeshFolder folder_;
  mutable std::optional<std::string> refused_;  // Exists is const in Assimp's interface
  std::map<std::string, std::string> files_;    // outlives every stream: the importer owns both
};

std::string Failure(std::string reason) {
  return "E" + reason;
}

std::string ReadScene(const std::string& path, const SceneFiles& files) {
  Assimp::Importer importer;
  auto* const access = new PlatformFiles(files, path);
  importer.SetIOHandler(access);  // the importer owns it
  // Only the points and faces matter: everything else is dropped before the scene is flattened.
  importer.SetPropertyInteger(
      AI_CONFIG_PP_RVC_FLAGS,
      aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS | aiComponent_COLORS |
          aiComponent_TEXCOORDS | aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS |
          aiComponent_TEXTURES | aiComponent_LIGHTS | aiComponent_CAMERAS | aiComponent_MATERIALS);
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_PreTransformVertices);
  if (const auto& outside = access->Refused()) {
    return Failure("it names the file \"" + *outside +
                   "\", outside its folder (a mesh may name only files in its own folder and "
                   "below)");
  }
  if (scene == nullptr) {
    const std::string reason = importer.GetErrorString();
    if (reason == "std::bad_alloc")
      return Failure(
          "reading it needs more memory than the reader may take for a file of its size");
    return Failure(reason.empty() ? "the reader gave no reason" : reason);
  }
  std::vector<float> points;
  std::vector<std::uint32_t> corners;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    const auto first = static_cast<std::uint32_t>(points.size() / 3);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
      const aiVector3D& v = mesh.mVertices[i];
      points.insert(points.end(), {-v.x, v.y, v.z});  // mirrored: see the header
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // a point or a line
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh.mNumVertices) {
          return Failure("face " + std::to_string(f) + " names point " +
                         std::to_string(face.mIndices[k]) + " of " +
                         std::to_string(mesh.mNumVertices));
        }
      }
      // a, c, b: the mirror reverses the winding, and this reverses it back.
      corners.insert(corners.end(), {first + face.mIndices[0], first + face.mIndices[2],
                                     first + face.mIndices[1]});
    }
  }
  return MeshAnswer(points.data(), points.size() / 3, corners.data(), corners.size() / 3);
}

}  // namespace
}  // namespace meshimport

#ifdef VGA_SOURCE_COVERAGE
// The module's own copy of clang's profile runtime; the child that opens it ends with _exit.
extern "C" int __llvm_profile_write_file(void);
#endif

// Any exception that leaves Assimp is a reason too.
extern "C" __attribute__((visibility("default"))) void meshimport_read_scene(
    const char* path, const meshimport::SceneFiles& files, std::string& answer) {
  static_assert(std::is_same_v<decltype(&meshimport_read_scene), meshimport::ReadSceneFunction>);
  try {
    answer = meshimport::ReadScene(path, files);
  } catch (const std::bad_alloc&) {
    answer = meshimport::Failure(
        "reading it needs more memory than the reader may take for a file of its size");
  } catch (const std::exception& e) {
    answer = meshimport::Failure(e.what());
  }
#ifdef VGA_SOURCE_COVERAGE
  __llvm_profile_write_file();
#endif
}
