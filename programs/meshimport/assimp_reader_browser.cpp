// Reading through Assimp in the browser; see assimp_reader.h. The browser build's stand-in for
// assimp_reader.cpp (browser.cmake chooses it).
//
// A page has no child processes, so the reader is a program of its own: the wasm module
// meshimport_reader (assimp_scene.cpp and reader_module.cpp), which web/reader.js runs in a web
// worker started for each file and ended with it. The worker is what the child process is
// natively: its own memory, at most 1 GiB (the module's limit, browser.cmake: a file that would
// take more is refused as in a child whose allocation fails); the time limit of the isolation,
// after which the worker is ended; and no way to take the program with it when the reader crashes.
// It reads the files of the mesh's folder and below, copied from this program's file system,
// and, for a mesh the page fetched from its site, those beside it there, fetched when the
// reader asks for them. The answer is the native reader's, decoded alike, and the refusals are
// the native ones: "the reader ran away on it (no answer after 60 seconds)", "the reader
// crashed on it (...)".
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/isolation.h"
#include "programs/meshimport/assimp_reader.h"

// clang-format off
// Runs the reader on `path` in a worker of its own. Returns the length of its answer, or -1 with
// the reason in Module.vgaReaderResult.
EM_ASYNC_JS(int, reader_run, (const char* pathText, double seconds), {
  const path = UTF8ToString(pathText);
  const slash = path.lastIndexOf("/");
  const folder = slash > 0 ? path.slice(0, slash) : ".";
  const files = [];
  const walk = (dir) => {
    for (const entry of FS.readdir(dir)) {
      if (entry === "." || entry === "..") continue;
      const name = dir === "." ? entry : dir + "/" + entry;
      if (FS.isDir(FS.stat(name).mode)) walk(name);
      else files.push([name, FS.readFile(name)]);
    }
  };
  walk(folder);
  const result = await new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker("reader.js");
    } catch (error) {
      resolve({failure: "cannot start the reader: " + error.message});
      return;
    }
    const done = (outcome) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(outcome);
    };
    const timer = setTimeout(() => done({failure: "the reader ran away on it (no answer after " +
                                                  seconds + " seconds)"}), seconds * 1000);
    worker.onmessage = (event) => done(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      done({failure: "the reader crashed on it (" + (event.message || "no reason given") + ")"});
    };
    worker.postMessage({path: path, files: files, meshFolder: Module.vgaMeshFolder || null});
  });
  Module.vgaReaderResult = result;
  return result.answer ? result.answer.length : -1;
});

// The answer into `into` (as many bytes as reader_run said), or the reason of a failure (in
// `size` bytes with its terminating zero).
EM_JS(void, reader_take, (char* into, int size), {
  const result = Module.vgaReaderResult;
  if (result.answer) HEAPU8.set(result.answer, into);
  else stringToUTF8(result.failure, into, size);
  Module.vgaReaderResult = null;
});

EM_JS(int, reader_failure_length, (), {
  return lengthBytesUTF8(Module.vgaReaderResult.failure);
});
// clang-format on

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

}  // namespace

std::optional<std::string> ReadWithAssimp(const std::string& path, SourceMesh& mesh) {
  const int length = reader_run(path.c_str(), platform::kIsolationTimeLimit);
  if (length < 0) {
    std::string failure(static_cast<std::size_t>(reader_failure_length()) + 1, '\0');
    reader_take(failure.data(), static_cast<int>(failure.size()));
    failure.resize(failure.size() - 1);
    return failure;
  }
  std::string answer(static_cast<std::size_t>(length), '\0');
  reader_take(answer.data(), length);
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
