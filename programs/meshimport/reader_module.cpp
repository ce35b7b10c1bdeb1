// The browser's reading child: the import's readers (child_work.cpp's work, the Assimp reader of
// assimp_scene.cpp linked in) as a wasm module of its own, which web/reader.js runs in a worker
// of its own for each file meshview reads, as the native build reads in a child process
// (child_reader_browser.cpp is the program's side). Its files are those the worker was given,
// in the module's own file system; a file the reader asks for that is not there is fetched
// beside the mesh on the page's site when the mesh came from it (reader.js: only below the
// mesh's folder), else it is missing.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "programs/meshimport/assimp_scene.h"
#include "programs/meshimport/child_work.h"

extern "C" void meshimport_read_scene(const char* path, const meshimport::SceneFiles& files,
                                      std::string& answer);

// clang-format off
// 1 when the file could be fetched into the file system, 0 when there is no such file.
EM_JS(int, reader_fetch, (const char* path), { return Module.vgaFetch(UTF8ToString(path)); });
// clang-format on

namespace {

std::FILE* Open(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr && reader_fetch(path)) file = std::fopen(path, "rb");
  return file;
}

const meshimport::SceneFiles kWorkerFiles = {
    [](const char* path) {
      std::FILE* file = Open(path);
      if (file != nullptr) std::fclose(file);
      return file != nullptr;
    },
    [](const char* path, std::string& bytes) {
      std::FILE* file = Open(path);
      if (file == nullptr) return false;
      bytes.clear();
      char buffer[65536];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, got);
      }
      const bool read = std::ferror(file) == 0;
      std::fclose(file);
      return read;
    }};

std::string answer;

}  // namespace

// The child's answer for the file at `path` (child_work.h), its size in `size`.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vga_read_scene(const char* path, int* size) {
  answer = meshimport::ReadAnyFormat(
      path, kWorkerFiles,
      [](std::string&) -> meshimport::ReadSceneFunction { return meshimport_read_scene; });
  *size = static_cast<int>(answer.size());
  return answer.data();
}
