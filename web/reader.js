// The mesh reader's worker: meshview's program (in its own worker) starts one for each file it
// reads and ends it when it has the answer or its time is up (programs/meshimport/
// assimp_reader_browser.cpp), as the native program runs the reader in a child process. Here
// runs the reader's own module (programs/meshimport_reader.js and .wasm), fed:
//   {path, files: [[name, bytes]], meshFolder}
// the mesh's name in the file system, the files of its folder and below, and, for a mesh the page
// fetched from its site, the address of its folder there, from which a file the reader asks for
// and lacks is fetched (only below that folder). It answers {answer: bytes} (the reader's
// answer) or {failure: text}.
"use strict";

self.onmessage = ({data: {path, files, meshFolder}}) => {
  const slash = path.lastIndexOf("/");
  const folder = slash > 0 ? path.slice(0, slash + 1) : "";
  let reader = null;
  const missing = new Set();  // the reader asks again and again for what is not there
  // A name below the mesh's folder, fetched from beside the mesh on the site.
  const fetchBeside = (name) => {
    if (!meshFolder || !name.startsWith(folder) || missing.has(name)) return 0;
    missing.add(name);  // until it is found
    const rest = name.slice(folder.length);
    if (rest === "" || rest.startsWith("/") || rest.split("/").some((part) => part === ".." || part === ".")) {
      return 0;
    }
    const url = new URL(rest.split("/").map(encodeURIComponent).join("/"), meshFolder);
    if (!url.href.startsWith(meshFolder)) return 0;
    const request = new XMLHttpRequest();
    request.open("GET", url.href, false);  // the reader waits for it: a worker may
    request.responseType = "arraybuffer";
    try {
      request.send();
    } catch (error) {
      return 0;
    }
    if (request.status !== 200) return 0;
    const cut = name.lastIndexOf("/");
    if (cut > 0) reader.FS.mkdirTree(name.slice(0, cut));
    reader.FS.writeFile(name, new Uint8Array(request.response));
    missing.delete(name);
    return 1;
  };
  const fail = (text) => self.postMessage({failure: text});
  try {
    importScripts("programs/meshimport_reader.js");
  } catch (error) {
    fail(`the reader cannot be loaded (${error.message})`);
    return;
  }
  VgaReader({
    locateFile: (name) => `programs/${name}`,  // beside its script, not beside this one
    preRun: [(m) => {
      for (const [name, bytes] of files) {
        const cut = name.lastIndexOf("/");
        if (cut > 0) m.FS.mkdirTree(name.slice(0, cut));
        m.FS.writeFile(name, bytes);
      }
    }],
    vgaFetch: fetchBeside,
    print: () => {},
    printErr: () => {},
    onAbort: (what) => fail(`the reader crashed on it (${what})`),
  }).then((m) => {
    reader = m;
    const size = m._malloc(4);
    let at;
    try {
      at = m.ccall("vga_read_scene", "number", ["string", "number"], [path, size]);
    } catch (error) {
      fail(`the reader crashed on it (${error && error.message ? error.message : error})`);
      return;
    }
    const answer = m.HEAPU8.slice(at, at + m.HEAP32[size >> 2]);
    self.postMessage({answer}, [answer.buffer]);
  }, (error) => fail(`the reader cannot start (${error && error.message ? error.message : error})`));
};
