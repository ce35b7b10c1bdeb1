// The meeting point of the mesh import and its Assimp reader, a module of its own
// (libmeshimport_assimp.so beside the programs).
//
// Assimp and the libraries it brings are large: linked into meshview and mesh2cof, every start
// would map and relocate them before main, a .cof shown as much as a glTF read. So they live in
// a module that only the import's child process opens (child_reader.cpp), when a file is in
// one of Assimp's formats. The module has no platform of its own: it opens files through the
// program's, handed to it as SceneFiles.
#pragma once

#include <cstdint>
#include <string>

namespace meshimport {

struct SceneFiles {
  bool (*exists)(const char* path);
  bool (*read)(const char* path, std::string& bytes);  // the whole file, or false
};

// The module's one function: reads the scene at `path` and puts its answer in `answer`, 'E' and
// a reason, or 'M', the point and face counts (two 64-bit numbers) and the points (three floats
// each) and faces (three 32-bit corners each) as they lie in memory, then a note of what the
// reader says of the mesh, if anything (the module has none). Both ends are this program.
using ReadSceneFunction = void (*)(const char* path, const SceneFiles& files, std::string& answer);
inline constexpr const char* kReadSceneName = "meshimport_read_scene";
inline constexpr const char* kAssimpModule = "libmeshimport_assimp.so";

// The answer of a mesh that was read, laid out as above (the child's readers of the project's
// own formats answer the same way).
inline std::string MeshAnswer(const float* points, std::uint64_t pointCount,
                              const std::uint32_t* corners, std::uint64_t faceCount) {
  std::string answer = "M";
  const std::uint64_t counts[2] = {pointCount, faceCount};
  answer.append(reinterpret_cast<const char*>(counts), sizeof counts);
  answer.append(reinterpret_cast<const char*>(points), pointCount * 3 * sizeof(float));
  answer.append(reinterpret_cast<const char*>(corners), faceCount * 3 * sizeof(std::uint32_t));
  return answer;
}

}  // namespace meshimport
