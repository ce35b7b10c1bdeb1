// Reading through Assimp; see assimp_reader.h. The reader itself is a module (assimp_scene.h)
// that only the child process opens.
#include "programs/meshimport/assimp_reader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "pc/files.h"
#include "programs/meshimport/assimp_scene.h"
#include "programs/meshimport/isolation.h"

namespace meshimport {
namespace {

template <class T>
bool Take(std::string_view& in, T* data, std::size_t count) {
  const std::size_t bytes = count * sizeof(T);
  if (in.size() < bytes) return false;
  if (bytes > 0) std::memcpy(data, in.data(), bytes);
  in.remove_prefix(bytes);
  return true;
}

// The module lies beside the program in a build (every program and test of a build is in its
// bin/), and in the suite's own library folder once installed; both are found from the
// program's own place, so an installed tree can be moved.
std::string ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kAssimpModule;  // no place of its own known: dlopen's search
  const std::filesystem::path folder = program.parent_path();
  const std::filesystem::path beside = folder / kAssimpModule;
  if (std::filesystem::exists(beside, error)) return beside;
  return (folder / VGA_MODULE_FROM_BIN / kAssimpModule).lexically_normal();
}

const SceneFiles kPlatformFiles = {[](const char* path) { return pc::CanOpenForReading(path); },
                                   [](const char* path, std::string& bytes) {
                                     return pc::ReadWholeFile(path, bytes).outcome ==
                                            pc::FileRead::Read;
                                   }};

// The child's work.
std::string ReadSceneInChild(const std::string& path) {
  const std::string module = ModulePath();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return "Ethe Assimp reader cannot be opened: " + std::string(why != nullptr ? why : module);
  }
  const auto read = reinterpret_cast<ReadSceneFunction>(dlsym(handle, kReadSceneName));
  if (read == nullptr) return "Ethe Assimp reader " + module + " has no " + kReadSceneName;
  std::string answer;
  read(path.c_str(), kPlatformFiles, answer);
  return answer;  // the child ends without closing what it opened
}

}  // namespace

std::optional<std::string> ReadWithAssimp(const std::string& path, SourceMesh& mesh) {
  std::string answer;
  if (auto failure = meshimport::RunIsolated(ReadSceneInChild, path, answer)) return failure;
  std::string_view in = answer;
  if (!in.empty() && in.front() == 'E') return std::string(in.substr(1));
  std::uint64_t counts[2];
  if (in.empty() || in.front() != 'M' || (in.remove_prefix(1), !Take(in, counts, 2))) {
    return "the reader gave no answer";
  }
  static_assert(sizeof mesh.points[0] == 3 * sizeof(float));
  static_assert(sizeof mesh.faces[0] == 3 * sizeof(std::uint32_t));
  if (in.size() != counts[0] * sizeof mesh.points[0] + counts[1] * sizeof mesh.faces[0]) {
    return "the reader's answer was cut short";
  }
  mesh.points.resize(counts[0]);
  mesh.faces.resize(counts[1]);
  if (!Take(in, reinterpret_cast<float*>(mesh.points.data()), counts[0] * 3) ||
      !Take(in, reinterpret_cast<std::uint32_t*>(mesh.faces.data()), counts[1] * 3)) {
    return "the reader's answer was cut short";
  }
  return std::nullopt;
}

}  // namespace meshimport
