// One run of a program, on a thread of its own: the page (player.js) starts a worker per run and
// sends it what to run; the program then never waits for the page's painting, layout or events,
// and the page never waits for the program. What the program shows and says comes back to the
// page as messages:
//   {type: "running", at}               the program starts (at: the page's performance.now())
//   {type: "print", text, kind}         a line of standard output ("out") or error ("err")
//   {type: "lineWanted", waiting, at}   a line read starts or ends (canvas backend)
//   {type: "frame", pixels}             320x200 RGBA bytes to show (canvas backend)
//   {type: "offer", name, bytes}        a screenshot to offer for download (canvas backend)
//   {type: "paused", paused, frame}     the run paused at a frame, or goes on (canvas backend)
//   {type: "ended", code, why, screenshot, digest, at}  the run is over: the exit code (null if
//                                       it could not run, why says so), the final PNG and the
//                                       frame digest's bytes, if any
// The page's messages (keys, buttons, "shown" for a frame it has put on the canvas) go to the
// canvas backend, which takes them through Module.vgaListen; those that come before it listens
// wait for it.
"use strict";

const inbox = [];
let deliver = null;
self.onmessage = (event) => {
  if (event.data.type === "start") start(event.data);
  else if (deliver) deliver(event.data);
  else inbox.push(event.data);
};

// The page's clock: the worker's performance.now() runs from the worker's own start.
const pageNow = (pageOrigin) => performance.timeOrigin + performance.now() - pageOrigin;

function start({script, wasm, args, files, screenshot, digest, pageOrigin, meshFolder}) {
  let module = null;
  const read = (name) => {
    try {
      return name ? module.FS.readFile(name) : null;
    } catch (error) {
      return null;  // the program never wrote it
    }
  };
  const ended = (code, why) => {
    const picture = read(screenshot);
    const digestBytes = read(digest);
    self.postMessage({type: "ended", code, why, screenshot: picture, digest: digestBytes,
                      at: pageNow(pageOrigin)},
                     [picture, digestBytes].filter((b) => b).map((b) => b.buffer));
  };
  try {
    importScripts(script);
  } catch (error) {
    ended(null, `cannot load ${script}`);
    return;
  }
  module = {
    arguments: args,
    // The page compiled the program's code (where the browser keeps the compiled code for the
    // next visit); the worker only makes its own instance of it.
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm),
                                                  (error) => ended(null, String(error)));
      return {};
    },
    // The run's files in the program's folder, under the names it opens: the current folder,
    // one of its own (the file system's root holds the run time's /dev, /proc and /tmp).
    preRun: [(m) => {
      m.FS.mkdir("/program");
      m.FS.chdir("/program");
      for (const [name, bytes] of files) {
        const slash = name.lastIndexOf("/");
        if (slash > 0) m.FS.mkdirTree(`/program/${name.slice(0, slash)}`);  // it takes whole paths
        m.FS.writeFile(name, bytes);
      }
    }],
    vgaMeshFolder: meshFolder,
    onRuntimeInitialized: () => self.postMessage({type: "running", at: pageNow(pageOrigin)}),
    print: (text) => self.postMessage({type: "print", text, kind: "out"}),
    printErr: (text) => self.postMessage({type: "print", text, kind: "err"}),
    stdin: () => null,  // no standard input: a line read from it ends at once
    vgaListen: (handler) => {
      deliver = handler;
      for (const message of inbox.splice(0)) handler(message);
    },
    vgaPost: (message, transfer) => {
      if (message.type === "lineWanted") message.at = pageNow(pageOrigin);
      self.postMessage(message, transfer || []);
    },
    onExit: (code) => ended(code),
    onAbort: (what) => ended(null, String(what)),
  };
  VgaProgram(module).catch((error) => {
    if (error && error.name === "ExitStatus") return;  // the run's normal way out
    self.postMessage({type: "print", text: String(error && error.message ? error.message : error),
                      kind: "err"});
    ended(null, "the program could not run");
  });
}

// A program's exit unwinds its stack with an ExitStatus, which is how the run time ends a run,
// not an error.
self.addEventListener("unhandledrejection", (event) => {
  if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
});
