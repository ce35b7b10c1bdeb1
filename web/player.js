// The page's behaviour: the gallery, or one program's player. A run gets a fresh web worker
// (worker.js) with a fresh module of the program (its own memory and file system, holding the
// files of the asset pack it reads) and its options from the address. The page shows what the
// worker sends (the pictures on the canvas, text output, the Enter prompt, screenshots, the
// exit) and sends it the keys, the buttons, and taps and drags on the picture.
//
// What a run did is kept in window.vgaPlayer (state, exitCode, output, the final screenshot),
// where the browser tests read it.
"use strict";

const vgaPlayer = {
  state: "loading",  // loading, running, ended; "waiting" when meshview has no mesh yet
  exitCode: null,
  output: [],
  lineWanted: false,
  finalScreenshot: null,  // the PNG --screenshot wrote when the run ended (Uint8Array)
  offered: [],            // screenshots offered for download: {name, bytes}
  paused: false,          // the run is paused (Pause, Ctrl-S or the Pause button)
  pausedAt: null,         // the frames drawn when it paused, or after the last step
  frameDigest: null,      // the --frame-digest file when the run ended (text), if one was asked
  runs: 0,
  pictures: 0,  // pictures the run put on the canvas
  // performance.now() when the program started, when its last line read was answered and when
  // it ended: the benchmark's clock, read in the program's worker (on the page's time line), so
  // that no message's way to the page falls into it.
  times: {started: null, answered: null, ended: null},
};
window.vgaPlayer = vgaPlayer;

const $ = (id) => document.getElementById(id);

// A touch screen is the way in: the hints speak of taps, not of keys the device lacks.
const TOUCH = matchMedia("(pointer: coarse)").matches;

// The formats meshview reads, by the file's ending: of the files picked or dropped together,
// the first of these is the mesh, a .pcx the texture, and the rest what the mesh names (an
// OBJ's materials, a glTF's buffers).
const MESH_ENDINGS = [
  "obj", "stl", "ply", "gltf", "glb", "3ds", "off", "cof", "asc", "dae", "fbx", "x", "ase",
  "ifc", "lwo", "lws", "md2", "md3", "md5mesh", "mdl", "ms3d", "nff", "ac", "b3d", "dxf",
  "irrmesh", "xgl", "zgl", "smd", "q3o", "q3s", "raw", "ter", "hmp", "ndo", "ogex", "3mf",
  "x3d", "amf", "m3d", "cob", "csm", "bvh", "blend",
];
const ending = (name) => (name.match(/\.([^./]+)$/) || ["", ""])[1].toLowerCase();

function showNotice(text) {
  $("notice").textContent = text;
  $("notice").hidden = false;
}

// Opened from the file system, the page cannot start its workers or fetch its files; it says
// so once, with the way to serve it, instead of waiting for a program that cannot come.
const SERVE_NOTICE = "This page runs each program in a web worker, which a browser does not " +
  "start for a page opened as a file. Serve the site and open it from there: run make serve " +
  "in the project's folder and open the address it prints (any static web server will do).";
const FROM_FILE = location.protocol === "file:";

function showGallery(missing) {
  $("gallery").hidden = false;
  if (FROM_FILE) showNotice(SERVE_NOTICE);
  const tiles = $("tiles");
  if (missing) {
    const note = document.createElement("p");
    note.className = "missing";
    note.textContent = `There is no program called "${missing}"; these are the programs.`;
    tiles.before(note);
  }
  for (const program of PROGRAMS) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.href = `index.html?program=${program.name}` +
      (program.mesh ? `&mesh=${encodeURIComponent(program.mesh)}` : "");
    const picture = document.createElement("img");
    picture.src = `pictures/${program.name}.png`;
    picture.onerror = () => picture.remove();  // a site of one's own programs may have none
    picture.alt = `${program.name}'s screen`;
    picture.width = 320;
    picture.height = 240;
    const title = document.createElement("h2");
    title.textContent = program.name;
    const summary = document.createElement("p");
    summary.textContent = program.summary;
    link.append(picture, title, summary);
    item.append(link);
    tiles.append(item);
  }
}

// The common options from the address: ?frames=100&fullscreen gives --frames=100 --fullscreen.
// mesh= is meshview's FILE, and it and texture= name files of this site, fetched for the run.
// The final picture is always written (to NAME.png unless the address names another file), so
// the page can keep it and offer it when the run has ended; only what the address gave is shown.
// A frame-digest=FILE in the address is written in the program's file system and offered for
// download when the run ends.
function ProgramArguments(program, params) {
  const given = [];
  const fetched = [];  // {name in the program's folder, url}
  let screenshot = `${program.name}.png`;
  let digest = null;
  let mesh = null;
  for (const [key, value] of params) {
    if (key === "program") continue;
    if (program.picker && (key === "mesh" || key === "texture") && value !== "") {
      const file = SiteFile(value);
      fetched.push(file);
      if (key === "mesh") mesh = file.name;
      else given.push(`--texture=${file.name}`);
      continue;
    }
    if (key === "screenshot" && value !== "") screenshot = value;
    if (key === "frame-digest" && value !== "") digest = value;
    given.push(value === "" ? `--${key}` : `--${key}=${value}`);
  }
  return {given, fetched, mesh, screenshot, digest};
}

// A file of this site named in the address, and the name it has in the program's folder: its
// path below the site's folder (models/suzy.obj), or its own name if it lies elsewhere on the
// site. Another site's file is not fetched: a link cannot make the page read what it likes.
function SiteFile(value) {
  const url = new URL(value, location.href);
  if (url.origin !== location.origin) {
    throw new Error(`${value}: not a file of this site (${location.origin})`);
  }
  const folder = new URL(".", location.href).pathname;
  const path = decodeURIComponent(url.pathname);
  const name = path.startsWith(folder) ? path.slice(folder.length) : path.split("/").pop();
  return {name, url: url.href};
}

// The asset pack's files, fetched once per page and only when a run needs them.
const assetFiles = new Map();
function FetchFile(url, name) {
  if (!assetFiles.has(url)) {
    assetFiles.set(url, fetch(url).then(async (response) => {
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return new Uint8Array(await response.arrayBuffer());
    }).catch((error) => {
      assetFiles.delete(url);
      throw error instanceof TypeError ? new Error(`${name}: cannot be fetched`) : error;
    }));
  }
  return assetFiles.get(url);
}
function LoadFiles(program, fetched) {
  const files = [
    ...(program.files || []).map((name) => ({name, url: `assets/${encodeURIComponent(name)}`})),
    ...fetched];
  return Promise.all(files.map(async ({name, url}) => [name, await FetchFile(url, name)]));
}

// The program's code, compiled here rather than in its worker: the browser keeps what it
// compiles from the page's own fetches for the next visit (optimised code included), so a run
// starts at full speed. Compiled once per page; every run instantiates it anew.
const compiled = {};
function CompileProgram(name) {
  if (!compiled[name]) {
    const url = `programs/${name}.wasm`;
    // A server that does not call .wasm application/wasm cannot stream it; its bytes still do.
    compiled[name] = WebAssembly.compileStreaming(fetch(url))
      .catch(async () => WebAssembly.compile(await (await fetch(url)).arrayBuffer()))
      .catch((error) => {
        delete compiled[name];
        throw new Error(`${url}: ${error.message}`);
      });
  }
  return compiled[name];
}

// A key for the program as one number: bit 24 set for a typed character (bits 0-7, with Ctrl
// in bit 16 and Alt in bit 17), else the PC keyboard's scan code (bits 8-15) and character.
const SPECIAL_KEYS = {
  Escape: [0x01, 27], Enter: [0x1C, 13], NumpadEnter: [0x1C, 13], Backspace: [0x0E, 8],
  Tab: [0x0F, 9], ArrowUp: [0x48, 0], ArrowDown: [0x50, 0], ArrowLeft: [0x4B, 0],
  ArrowRight: [0x4D, 0], PageUp: [0x49, 0], PageDown: [0x51, 0], Home: [0x47, 0], End: [0x4F, 0],
  Insert: [0x52, 0], Delete: [0x53, 0], NumpadAdd: [0x4E, 43], NumpadSubtract: [0x4A, 45],
};
for (let f = 1; f <= 10; ++f) SPECIAL_KEYS[`F${f}`] = [0x3A + f, 0];
const MODIFIER_KEYS = ["Shift", "Control", "Alt", "Meta", "CapsLock", "NumLock", "ScrollLock",
                       "AltGraph", "OS", "Fn"];

function KeyCode(event) {
  const named = SPECIAL_KEYS[event.code] || SPECIAL_KEYS[event.key];
  if (named) return named[0] << 8 | named[1];
  const c = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
  if (c < 0x20 || c > 0x7E) return 0;  // a key the PC keyboard lacks
  return 1 << 24 | (event.altKey ? 1 << 17 : 0) | (event.ctrlKey ? 1 << 16 : 0) | c;
}

function Offer(name, bytes) {
  const copy = new Uint8Array(bytes);
  vgaPlayer.offered.push({name, bytes: copy});
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([copy], {type: "image/png"}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Taps, drags and pinches on the picture, and the wheel over it. A tap (a press that hardly
// moves) is Enter, which answers a line read and is a key otherwise; a drag is the mouse's
// motion with its button held, in screen pixels; a pinch and the wheel are wheel notches, a
// notch for each sixteenth by which the fingers' distance grows (meshview moves nearer by a
// sixteenth a notch, so the picture follows the fingers). `send` takes the page's messages.
function WatchPointer(canvas, send, wheelIsProgram) {
  const TAP_TRAVEL = 10;  // CSS pixels a tap may move
  const TAP_MS = 800;
  const NOTCH = Math.log(16 / 15);
  const down = new Map();  // pointer id: {x, y, travel, at}
  let spare = {x: 0, y: 0, wheel: 0};  // the fractions not yet sent
  let pinch = null;  // the fingers' distance at the last notch sent
  let tapPossible = false;

  const screenScale = () => {
    const box = canvas.getBoundingClientRect();
    return {x: 320 / Math.max(1, box.width), y: 200 / Math.max(1, box.height)};
  };
  const motion = (dx, dy, wheel) => {
    spare = {x: spare.x + dx, y: spare.y + dy, wheel: spare.wheel + wheel};
    const whole = {x: Math.trunc(spare.x), y: Math.trunc(spare.y), wheel: Math.trunc(spare.wheel)};
    if (!whole.x && !whole.y && !whole.wheel) return;
    spare = {x: spare.x - whole.x, y: spare.y - whole.y, wheel: spare.wheel - whole.wheel};
    send({type: "motion", dx: whole.x, dy: whole.y, wheel: whole.wheel});
  };
  const distance = () => {
    const [a, b] = [...down.values()];
    return Math.hypot(a.x - b.x, a.y - b.y);
  };

  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    down.set(event.pointerId, {x: event.clientX, y: event.clientY, travel: 0, at: event.timeStamp});
    tapPossible = down.size === 1;  // a second finger makes it a pinch
    pinch = down.size === 2 ? distance() : null;
  });
  canvas.addEventListener("pointermove", (event) => {
    const pointer = down.get(event.pointerId);
    if (!pointer) return;
    const dx = event.clientX - pointer.x, dy = event.clientY - pointer.y;
    pointer.x = event.clientX;
    pointer.y = event.clientY;
    pointer.travel += Math.hypot(dx, dy);
    if (pointer.travel > TAP_TRAVEL) tapPossible = false;
    if (down.size === 1) {
      const scale = screenScale();
      motion(dx * scale.x, dy * scale.y, 0);
    } else if (down.size === 2 && pinch) {
      const now = distance();
      if (now > 0) {
        const notches = Math.log(now / pinch) / NOTCH;
        if (Math.abs(notches) >= 1) {
          pinch *= Math.exp(Math.trunc(notches) * NOTCH);
          motion(0, 0, Math.trunc(notches));
        }
      }
    }
  });
  const up = (event) => {
    const pointer = down.get(event.pointerId);
    if (!pointer) return;
    down.delete(event.pointerId);
    if (event.type === "pointerup" && tapPossible && down.size === 0 &&
        event.timeStamp - pointer.at < TAP_MS) {
      send({type: "enter"});
    }
    if (down.size < 2) pinch = null;
    if (down.size === 0) spare = {x: 0, y: 0, wheel: 0};
  };
  canvas.addEventListener("pointerup", up);
  canvas.addEventListener("pointercancel", up);
  canvas.addEventListener("wheel", (event) => {
    if (!wheelIsProgram) return;  // the page scrolls
    event.preventDefault();
    // A mouse's notch is 100 pixels (or 3 lines) of deltaY; a touchpad's smaller steps add up.
    const steps = event.deltaMode === 1 ? event.deltaY / 3 : event.deltaMode === 2 ?
      event.deltaY * 10 : event.deltaY / 100;
    motion(0, 0, -steps);
  }, {passive: false});
}

function showPlayer(program, params) {
  $("player").hidden = false;
  document.title = `${program.name} · VGA suite`;
  $("title").textContent = program.name;
  $("summary").textContent = program.summary;
  // A click on the picture is Enter, which meshview takes for nothing: its picture is dragged.
  const click = program.picker ? "" : " A click on the picture is Enter.";
  $("keys").textContent = TOUCH ? program.touch || "A tap on the picture is Enter." :
    `${program.keys}${click} Pause or Ctrl+S: pause and go on; F8: one frame while paused; ` +
    "F11 or Alt+Enter: fullscreen; F12: screenshot.";
  const pauseLabel = (paused) => (paused ? "Go on" : "Pause") + (TOUCH ? "" : " (Pause)");
  if (!TOUCH) {
    $("fullscreen").textContent = "Fullscreen (F11)";
    $("screenshot").textContent = "Screenshot (F12)";
    $("step").textContent = "One frame (F8)";
  }

  const canvas = $("canvas");
  const context = canvas.getContext("2d");
  const output = $("output");
  const status = $("status");
  const prompt = $("prompt");
  const message = $("message");
  let worker = null;
  let run = null;  // what the next start runs: ProgramArguments's answer, and picked files
  // Until the run ends: what comes before the program listens waits for it in its worker.
  const send = (m) => worker && ["loading", "running"].includes(vgaPlayer.state) &&
    worker.postMessage(m);

  const setStatus = (text, kind) => {
    status.textContent = text;
    status.className = `status${kind ? ` ${kind}` : ""}`;
  };
  const showMessage = (text) => {
    message.textContent = text;
    message.hidden = !text;
  };

  // The prompt is one line under the picture, in a live region: it is said when it comes.
  const promptText = TOUCH ? `Tap the picture ${program.prompt || ""}` :
    `Press Enter ${program.prompt || ""}`;
  const showPrompt = (waiting) => {
    prompt.replaceChildren();
    if (!waiting) return;
    const text = document.createElement("span");
    text.textContent = promptText.trim();
    const enter = document.createElement("button");
    enter.type = "button";
    enter.textContent = "Enter";
    enter.addEventListener("click", () => send({type: "enter"}));
    prompt.append(text, enter);
  };

  const print = (text, kind) => {
    vgaPlayer.output.push(text);
    const line = document.createElement("span");
    line.className = kind;
    line.textContent = `${text}\n`;
    output.append(line);
    output.hidden = false;
  };

  const showPaused = (paused, frame) => {
    vgaPlayer.paused = paused;
    vgaPlayer.pausedAt = paused ? frame : null;
    $("pause").textContent = pauseLabel(paused);
    $("step").hidden = !paused;
    if (vgaPlayer.state === "running") setStatus(paused ? `paused at frame ${frame}` : "running");
  };

  // The frame digest stays offered as a link under the canvas once the run has ended.
  const offerDigest = (bytes) => {
    const link = $("digest");
    if (link.href) URL.revokeObjectURL(link.href);
    link.hidden = !bytes;
    vgaPlayer.frameDigest = bytes ? new TextDecoder().decode(bytes) : null;
    if (!bytes) return;
    link.href = URL.createObjectURL(new Blob([bytes], {type: "text/plain"}));
    link.download = run.digest.substring(run.digest.lastIndexOf("/") + 1);
    link.textContent = `Frame digest (${link.download})`;
  };

  const ended = (code, why, picture, at, digestBytes) => {
    if (vgaPlayer.state === "ended") return;
    vgaPlayer.times.ended = at;
    vgaPlayer.state = "ended";
    vgaPlayer.exitCode = code;
    vgaPlayer.lineWanted = false;
    showPaused(false, null);
    $("pause").hidden = true;
    offerDigest(digestBytes);
    vgaPlayer.finalScreenshot = picture;  // null when the program never showed a picture
    showPrompt(false);
    setStatus(code === null ? `stopped: ${why}` : `ended with exit code ${code}`,
              code === 0 ? "ok" : "failed");
    // What went wrong is said over the picture, where the visitor looks: a bad option in the
    // address with the usage, a mesh that cannot be read.
    if (code !== 0) {
      const said = [...output.querySelectorAll(".err")].map((line) => line.textContent).join("");
      showMessage(said.trim() || status.textContent);
    }
    $("stop").hidden = true;
    $("again").hidden = false;
    if (!message.hidden) message.focus();
    if (worker) worker.terminate();  // none when it could not be started
  };

  // A picture goes on the canvas as it comes; the worker hears "shown" at the next display
  // refresh, and only then sends the next, so it never sends more than the display shows.
  const show = (pixels) => {
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), 320, 200), 0, 0);
    vgaPlayer.pictures++;
    const shownBy = worker;
    requestAnimationFrame(() => shownBy.postMessage({type: "shown"}));
  };

  const handlers = {
    running: ({at}) => {
      vgaPlayer.times.started = at;
      vgaPlayer.state = "running";
      setStatus("running");
    },
    print: ({text, kind}) => print(text, kind),
    frame: ({pixels}) => show(pixels),
    lineWanted: ({waiting, at}) => {
      vgaPlayer.lineWanted = waiting;
      if (!waiting) vgaPlayer.times.answered = at;
      showPrompt(waiting);
      setStatus(waiting ? (TOUCH ? "waiting for a tap" : "waiting for Enter") : "running");
    },
    offer: ({name, bytes}) => Offer(name, bytes),
    paused: ({paused, frame}) => showPaused(paused, frame),
    ended: ({code, why, screenshot: picture, at, digest: digestBytes}) =>
      ended(code, why, picture, at, digestBytes),
  };

  const start = async () => {
    if (worker) worker.terminate();
    worker = null;
    vgaPlayer.state = "loading";
    vgaPlayer.exitCode = null;
    vgaPlayer.finalScreenshot = null;
    vgaPlayer.lineWanted = false;
    vgaPlayer.output = [];
    vgaPlayer.times = {started: null, answered: null, ended: null};
    vgaPlayer.runs++;
    vgaPlayer.pictures = 0;
    vgaPlayer.frameDigest = null;
    showPaused(false, null);
    $("pause").hidden = false;
    $("digest").hidden = true;
    output.replaceChildren();
    output.hidden = true;
    showMessage("");
    showPrompt(false);
    setStatus("loading…");
    $("stop").hidden = false;
    $("again").hidden = true;
    const {given, fetched, mesh, screenshot, digest} = run;
    $("arguments").textContent = given.join(" ");
    $("options").hidden = given.length === 0;
    const args = [...given];
    if (!given.some((arg) => arg.startsWith("--screenshot="))) args.push(`--screenshot=${screenshot}`);
    if (mesh) args.push(mesh);
    try {
      worker = new Worker("worker.js");
      worker.onmessage = (event) => handlers[event.data.type](event.data);
      worker.onerror = (event) => {
        print(event.message || "the program's worker failed", "err");
        ended(null, "the program could not run", null, performance.now());
      };
      const [files, wasm] = await Promise.all([LoadFiles(program, fetched),
                                               CompileProgram(program.name)]);
      const meshUrl = fetched.find((file) => file.name === mesh);
      worker.postMessage({
        type: "start", args, files: [...files, ...(run.picked || [])], screenshot, digest, wasm,
        pageOrigin: performance.timeOrigin,
        script: new URL(`programs/${program.name}.js`, location.href).href,
        // Files a mesh of this site names are fetched beside it when the reader asks for them.
        meshFolder: meshUrl ? new URL(".", meshUrl.url).href : null,
      });
    } catch (error) {
      print(String(error && error.message ? error.message : error), "err");
      ended(null, "the program could not run", null, performance.now());
    }
  };

  const toggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $("screen").requestFullscreen().catch(() => {});
  };

  // Keys on the page go to the program, except those of the page's own buttons, links and
  // fields; F11 and Alt+Enter toggle fullscreen, F12 saves a screenshot, Pause and Ctrl+S pause
  // and go on, F8 steps one frame, modifier keys alone are nothing.
  const HOST_KEYS = ["F8", "F11", "F12", "Pause"];
  document.addEventListener("keydown", (event) => {
    if (vgaPlayer.state !== "running") return;
    if (event.target && event.target.closest && event.target.closest("input, textarea, select, button, a")
        && event.key !== "Enter" && !HOST_KEYS.includes(event.key)) return;
    const enter = event.key === "Enter";
    const pause = event.key === "Pause" || (event.ctrlKey && !event.altKey && event.code === "KeyS");
    if (event.key === "F11" || (enter && event.altKey)) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
    } else if (event.key === "F12") {
      event.preventDefault();
      if (!event.repeat) send({type: "screenshot"});
    } else if (pause) {
      event.preventDefault();
      if (!event.repeat) send({type: "pause"});
    } else if (event.key === "F8") {
      event.preventDefault();
      send({type: "step"});
    } else if (!MODIFIER_KEYS.includes(event.key)) {
      if (vgaPlayer.lineWanted || enter || event.key === " " || event.key.startsWith("Arrow")) {
        event.preventDefault();
      }
      send({type: "key", code: KeyCode(event), key: event.key});
    }
  });
  WatchPointer(canvas, send, !!program.picker);
  if (program.picker) canvas.classList.add("draggable");

  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("screenshot").addEventListener("click", () => {
    if (vgaPlayer.state === "running") send({type: "screenshot"});
    else if (vgaPlayer.finalScreenshot) Offer(run.screenshot, vgaPlayer.finalScreenshot);
  });
  $("stop").addEventListener("click", () => send({type: "stop"}));
  $("pause").addEventListener("click", () => send({type: "pause"}));
  $("step").addEventListener("click", () => send({type: "step"}));
  $("again").addEventListener("click", () => {
    canvas.focus();
    start();
  });

  // Nothing runs: the buttons of a run are put away.
  const cannotRun = (text, why) => {
    showMessage(text);
    setStatus(why, "failed");
    $("stop").hidden = $("pause").hidden = true;
  };
  if (FROM_FILE) {
    cannotRun(SERVE_NOTICE, "needs a web server");
    return;
  }
  try {
    run = ProgramArguments(program, params);
  } catch (error) {
    cannotRun(error.message, "cannot run");
    return;
  }
  if (program.picker) WatchPicker(program, () => run, (next) => { run = next; start(); });
  if (program.picker && !run.mesh) {
    vgaPlayer.state = "waiting";
    showMessage(TOUCH ? "Choose a mesh file below." : "Choose a mesh file below, or drop one here.");
    setStatus("no mesh yet");
    $("stop").hidden = $("pause").hidden = true;
    return;
  }
  canvas.focus();
  start();
}

// meshview's files from the visitor's own machine: picked in the two fields or dropped on the
// page. They go into the program's folder under their own names, beside the pack's textures (a
// texture of the same name takes the pack's place), and the run starts again with them.
function WatchPicker(program, current, restart) {
  $("picker").hidden = false;
  $("drop-hint").hidden = TOUCH;  // nothing is dropped on a phone
  const read = async (files) => Promise.all([...files].map(
    async (file) => [file.name, new Uint8Array(await file.arrayBuffer())]));
  const take = async (files, textureOnly) => {
    const got = await read(files);
    if (got.length === 0) return;
    const next = {...current()};
    const picked = new Map((next.picked || []).map(([name, bytes]) => [name, bytes]));
    for (const [name, bytes] of got) picked.set(name, bytes);
    next.picked = [...picked];
    const textures = got.filter(([name]) => ending(name) === "pcx");
    const meshes = got.filter(([name]) => MESH_ENDINGS.includes(ending(name)));
    const texture = textures.length ? textures[0][0] : null;
    const mesh = textureOnly ? null :
      meshes.length ? meshes[0][0] : got.find(([name]) => ending(name) !== "pcx")?.[0];
    if (mesh) {
      next.mesh = mesh;
      next.fetched = next.fetched.filter((file) => file.name !== current().mesh);
    }
    if (texture) {
      next.given = [...next.given.filter((arg) => !arg.startsWith("--texture=")),
                    `--texture=${texture}`];
    }
    if (!next.mesh) return;  // a texture alone waits for its mesh
    restart(next);
  };
  $("mesh-file").addEventListener("change", (event) => take(event.target.files, false));
  $("texture-file").addEventListener("change", (event) => take(event.target.files, true));
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) document.body.classList.remove("dropping");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    if (event.dataTransfer && event.dataTransfer.files.length) take(event.dataTransfer.files, false);
  });
}

// The site's own worker keeps a copy of every file of the site once it has been here, so the
// page works offline and can be installed (sw.js). Registered after the page has loaded, so
// its copying never holds up the first run.
function KeepForOffline() {
  if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol)) return;
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((error) => {
      console.warn(`offline copy unavailable: ${error.message}`);
    });
  });
}

(() => {
  KeepForOffline();
  const params = new URLSearchParams(location.search);
  const name = params.get("program");
  const program = PROGRAMS.find((p) => p.name === name);
  if (program) showPlayer(program, params);
  else showGallery(name);
})();
