// Reading in a child process; see child_reader.h. The Assimp reader is a module
// (assimp_scene.h) that only the child opens.
#include "programs/meshimport/child_reader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/files.h"
#include "programs/meshimport/assimp_scene.h"
#include "programs/meshimport/isolation.h"
#include "programs/meshimport/own_readers.h"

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

std::string Failure(const std::string& reason) {
  return "E" + reason;
}

std::string AnswerOf(const SourceMesh& mesh) {
  static_assert(sizeof mesh.points[0] == 3 * sizeof(float));
  static_assert(sizeof mesh.faces[0] == 3 * sizeof(std::uint32_t));
  return MeshAnswer(reinterpret_cast<const float*>(mesh.points.data()), mesh.points.size(),
                    reinterpret_cast<const std::uint32_t*>(mesh.faces.data()), mesh.faces.size());
}

std::string ReadOwnFormat(const std::string& path, Format format) {
  std::string bytes;
  if (!ReadGranted(path.c_str(), bytes)) return Failure("it cannot be read");
  SourceMesh mesh;
  std::string note;
  if (auto reason =
          format == Format::Object ? ReadObjectFile(bytes, mesh) : ReadListing(bytes, mesh, note)) {
    return Failure(*reason);
  }
  return AnswerOf(mesh) + note;
}

bool NamedStl(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".stl";
}

// The child's work.
std::string ReadAnyFormat(const std::string& path) {
  const Format format = FormatOf(path);
  if (format != Format::Assimp) return ReadOwnFormat(path, format);
  // A binary STL is read here, byte by byte (own_readers.h): Assimp would take its numbers in
  // the host's byte order.
  if (NamedStl(path)) {
    std::string bytes;
    if (ReadGranted(path.c_str(), bytes) && IsBinaryStl(bytes)) {
      SourceMesh mesh;
      ReadBinaryStl(bytes, mesh);
      return AnswerOf(mesh);
    }
  }
  const std::string module = ModulePath();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Failure("the Assimp reader cannot be opened: " +
                   std::string(why != nullptr ? why : module));
  }
  const auto read = reinterpret_cast<ReadSceneFunction>(dlsym(handle, kReadSceneName));
  if (read == nullptr) return Failure("the Assimp reader " + module + " has no " + kReadSceneName);
  std::string answer;
  read(path.c_str(), kPlatformFiles, answer);
  return answer;  // the child ends without closing what it opened
}

}  // namespace

Format FormatOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return Format::Assimp;
  }
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == ".cof") return Format::Object;
  if (extension == ".asc") return Format::Listing;
  return Format::Assimp;
}

std::optional<std::string> ReadInChild(const std::string& path, double seconds, SourceMesh& mesh,
                                       std::string& note) {
  std::string answer;
  if (auto failure =
          meshimport::RunIsolated(ReadAnyFormat, path, answer, {seconds, kMemoryMargin})) {
    return failure;
  }
  std::string_view in = answer;
  if (!in.empty() && in.front() == 'E') return std::string(in.substr(1));
  std::uint64_t counts[2];
  if (in.empty() || in.front() != 'M' || (in.remove_prefix(1), !Take(in, counts, 2))) {
    return "the reader gave no answer";
  }
  static_assert(sizeof mesh.points[0] == 3 * sizeof(float));
  static_assert(sizeof mesh.faces[0] == 3 * sizeof(std::uint32_t));
  if (counts[0] > in.size() / sizeof mesh.points[0] ||
      counts[1] > (in.size() - counts[0] * sizeof mesh.points[0]) / sizeof mesh.faces[0]) {
    return "the reader's answer was cut short";
  }
  mesh.points.resize(counts[0]);
  mesh.faces.resize(counts[1]);
  if (!Take(in, reinterpret_cast<float*>(mesh.points.data()), counts[0] * 3) ||
      !Take(in, reinterpret_cast<std::uint32_t*>(mesh.faces.data()), counts[1] * 3)) {
    return "the reader's answer was cut short";
  }
  note = in;
  return std::nullopt;
}

}  // namespace meshimport
