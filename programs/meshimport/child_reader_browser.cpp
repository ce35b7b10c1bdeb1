// Reading in the browser; see child_reader.h. The browser build's stand-in for child_reader.cpp
// (browser.cmake chooses it).
//
// A page has no child processes, so the reading child is a program of its own: the wasm module
// meshimport_reader (reader_module.cpp, doing child_work.cpp's work with the Assimp reader
// linked in), which web/reader.js runs in a web worker started for each file and ended with it.
// The worker is what the child process is natively: its own memory, at most 1 GiB (the
// module's limit, browser.cmake: a file that would take more is refused as in a child whose
// allocation fails); the time left of the import, after which the worker is ended; and no way
// to take the program with it when a reader crashes. It reads the files of the mesh's folder
// and below, copied from this program's file system, and, for a mesh the page fetched from its
// site, those beside it there, fetched when the reader asks for them. The answer is the child's,
// taken alike, and the refusals are the native ones: "the reader ran away on it (no answer
// after N seconds)", "the reader crashed on it (...)".
#include <emscripten.h>

#include <string>

#include "programs/meshimport/child_reader.h"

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
    const shown = Number(seconds.toPrecision(6));  // as printf's %g writes it natively
    const timer = setTimeout(() => done({failure: "the reader ran away on it (no answer after " +
                                                  shown + " seconds)"}), seconds * 1000);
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

std::optional<std::string> ReadInChild(const std::string& path, double seconds, SourceMesh& mesh,
                                       std::string& note) {
  const int length = reader_run(path.c_str(), seconds);
  if (length < 0) {
    std::string failure(static_cast<std::size_t>(reader_failure_length()) + 1, '\0');
    reader_take(failure.data(), static_cast<int>(failure.size()));
    failure.resize(failure.size() - 1);
    return failure;
  }
  std::string answer(static_cast<std::size_t>(length), '\0');
  reader_take(answer.data(), length);
  return TakeAnswer(answer, mesh, note);
}

}  // namespace meshimport
