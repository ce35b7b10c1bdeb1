// Reading in a child process; see child_reader.h. The child's work is child_work.cpp's; the
// Assimp reader is a module (assimp_scene.h) that only the child opens.
#include "programs/meshimport/child_reader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pc/files.h"
#include "programs/meshimport/assimp_scene.h"
#include "programs/meshimport/isolation.h"

namespace meshimport {
namespace {

// The folders the dynamic linker searches for the program's own libraries, its run path among
// them, as the linker itself lists them. A dlopen by name alone would search them too, but not
// when it goes through a sanitizer's interceptor, which searches the interceptor's instead.
std::vector<std::filesystem::path> LibraryFolders() {
  void* program = dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size;
  if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return {};
  std::vector<Dl_serinfo> buffer(size.dls_size / sizeof(Dl_serinfo) + 1);
  Dl_serinfo* info = buffer.data();
  *info = size;
  if (dlinfo(program, RTLD_DI_SERINFO, info) != 0) return {};
  std::vector<std::filesystem::path> folders;
  for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
  return folders;
}

// Where the module is: beside the program (every program and test of a build is in its bin/);
// where an installed program finds it (the suite's library folder, named from bin/); or in a
// folder of the program's run path (a program built on the installed package has the package's
// module folder there). Nothing absolute is compiled in, so an installed tree can be moved.
std::string ModulePath() {
  std::error_code error;
  std::vector<std::filesystem::path> folders;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    folders.push_back(program.parent_path());
    folders.push_back(program.parent_path() / VGA_ASSIMP_MODULE_FROM_PROGRAMS);
  }
  for (const std::filesystem::path& folder : LibraryFolders()) folders.push_back(folder);
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path module = folder / kAssimpModule;
    if (std::filesystem::exists(module, error)) return module.lexically_normal();
  }
  return kAssimpModule;  // for dlopen's own search and its message
}

// A whole file, once the child has been granted the memory its size asks for.
bool ReadGranted(const char* path, std::string& bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error) AllowIsolatedMemory(kMemoryPerInputByte * size);
  return pc::ReadWholeFile(path, bytes).outcome == pc::FileRead::Read;
}

const SceneFiles kPlatformFiles = {[](const char* path) { return pc::CanOpenForReading(path); },
                                   ReadGranted};

// The Assimp reader, from the module opened in the child.
ReadSceneFunction OpenAssimpModule(std::string& failure) {
  const std::string module = ModulePath();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    failure = "the Assimp reader cannot be opened: " + std::string(why != nullptr ? why : module);
    return nullptr;
  }
  const auto read = reinterpret_cast<ReadSceneFunction>(dlsym(handle, kReadSceneName));
  if (read == nullptr) failure = "the Assimp reader " + module + " has no " + kReadSceneName;
  return read;  // the child ends without closing what it opened
}

// The child's work.
std::string ReadAnyFormatInChild(const std::string& path) {
  return ReadAnyFormat(path, kPlatformFiles, OpenAssimpModule);
}

}  // namespace

std::optional<std::string> ReadInChild(const std::string& path, double seconds, SourceMesh& mesh,
                                       std::string& note) {
  std::string answer;
  if (auto failure =
          meshimport::RunIsolated(ReadAnyFormatInChild, path, answer, {seconds, kMemoryMargin})) {
    return failure;
  }
  return TakeAnswer(answer, mesh, note);
}

}  // namespace meshimport
