// The Assimp reader module; see assimp_scene.h. Only this file knows Assimp.
#include "programs/meshimport/assimp_scene.h"

#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include <cstdint>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace meshimport {
namespace {

// Assimp's file access through the platform: regular files only (a named pipe would block the
// reader), each read whole into memory once, however often the readers open it while they find
// out which of them it is for.
class PlatformFiles final : public Assimp::IOSystem {
 public:
  explicit PlatformFiles(const SceneFiles& files) : platform_(files) {}
  bool Exists(const char* path) const override { return platform_.exists(path); }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (mode == nullptr || mode[0] != 'r') return nullptr;  // the import writes nothing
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

 private:
  const SceneFiles& platform_;
  std::map<std::string, std::string> files_;  // outlives every stream: the importer owns both
};

// The answer as assimp_scene.h lays it out.
template <class T>
void Append(std::string& out, const T* data, std::size_t count) {
  out.append(reinterpret_cast<const char*>(data), count * sizeof(T));
}

std::string Failure(std::string reason) {
  return "E" + reason;
}

std::string ReadScene(const std::string& path, const SceneFiles& files) {
  Assimp::Importer importer;
  importer.SetIOHandler(new PlatformFiles(files));  // the importer owns it
  // Only the points and faces matter: everything else is dropped before the scene is flattened.
  importer.SetPropertyInteger(
      AI_CONFIG_PP_RVC_FLAGS,
      aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS | aiComponent_COLORS |
          aiComponent_TEXCOORDS | aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS |
          aiComponent_TEXTURES | aiComponent_LIGHTS | aiComponent_CAMERAS | aiComponent_MATERIALS);
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_PreTransformVertices);
  if (scene == nullptr) {
    const std::string reason = importer.GetErrorString();
    if (reason == "std::bad_alloc") return Failure("it needs more memory than there is to read it");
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
  std::string answer = "M";
  const std::uint64_t counts[2] = {points.size() / 3, corners.size() / 3};
  Append(answer, counts, 2);
  Append(answer, points.data(), points.size());
  Append(answer, corners.data(), corners.size());
  return answer;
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
    answer = meshimport::Failure("it needs more memory than there is to read it");
  } catch (const std::exception& e) {
    answer = meshimport::Failure(e.what());
  }
#ifdef VGA_SOURCE_COVERAGE
  __llvm_profile_write_file();
#endif
}
