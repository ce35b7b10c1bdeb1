// The page's behaviour: the gallery, or one program's player. A run gets a fresh web worker
// (worker.js) with a fresh module of the program (its own memory and file system, holding the
// asset pack) and its options from the address. The page shows what the worker sends (the
// pictures on the canvas, text output, the Enter prompt, screenshots, the exit) and sends it
// the keys and the buttons.
//
// What a run did is kept in window.vgaPlayer (state, exitCode, output, the final screenshot),
// where the browser tests read it.
"use strict";

const vgaPlayer = {
  state: "loading",  // loading, running, ended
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

function showGallery(missing) {
  $("gallery").hidden = false;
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
    link.href = `index.html?program=${program.name}`;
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
// The final picture is always written (to NAME.png unless the address names another file), so
// the page can keep it and offer it when the run has ended.
// A frame-digest=FILE in the address is written in the program's file system and offered for
// download when the run ends.
function ProgramArguments(program, params) {
  const args = [];
  let screenshot = `${program.name}.png`;
  let digest = null;
  for (const [key, value] of params) {
    if (key === "program") continue;
    if (key === "screenshot" && value !== "") {
      screenshot = value;
      continue;
    }
    if (key === "frame-digest" && value !== "") digest = value;
    args.push(value === "" ? `--${key}` : `--${key}=${value}`);
  }
  args.push(`--screenshot=${screenshot}`);
  return {args, screenshot, digest};
}

let assetPack = null;
async function LoadAssets() {
  if (!assetPack) {
    const names = await (await fetch("assets/assets.json")).json();
    assetPack = await Promise.all(names.map(async (name) => {
      const response = await fetch(`assets/${encodeURIComponent(name)}`);
      if (!response.ok) throw new Error(`assets/${name}: ${response.status}`);
      return [name, new Uint8Array(await response.arrayBuffer())];
    }));
  }
  return assetPack;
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

function showPlayer(program, params) {
  $("player").hidden = false;
  document.title = `${program.name} · VGA suite`;
  $("title").textContent = program.name;
  $("summary").textContent = program.summary;
  $("keys").textContent = `${program.keys} Pause or Ctrl+S: pause and go on; F8: one frame ` +
    "while paused; F11 or Alt+Enter: fullscreen; F12: screenshot.";
  const {args, screenshot, digest} = ProgramArguments(program, params);
  $("arguments").textContent = args.join(" ");

  const canvas = $("canvas");
  const context = canvas.getContext("2d");
  const output = $("output");
  const status = $("status");
  const prompt = $("prompt");
  let worker = null;
  const send = (message) => worker && vgaPlayer.state !== "ended" && worker.postMessage(message);

  const print = (text, kind) => {
    vgaPlayer.output.push(text);
    const line = document.createElement("span");
    line.className = kind;
    line.textContent = `${text}\n`;
    output.append(line);
  };

  const showPaused = (paused, frame) => {
    vgaPlayer.paused = paused;
    vgaPlayer.pausedAt = paused ? frame : null;
    $("pause").textContent = paused ? "Go on (Pause)" : "Pause (Pause)";
    $("step").hidden = !paused;
    if (vgaPlayer.state === "running") {
      status.textContent = paused ? `paused at frame ${frame}` : "running";
    }
  };

  // The frame digest stays offered as a link under the canvas once the run has ended.
  const offerDigest = (bytes) => {
    const link = $("digest");
    if (link.href) URL.revokeObjectURL(link.href);
    link.hidden = !bytes;
    vgaPlayer.frameDigest = bytes ? new TextDecoder().decode(bytes) : null;
    if (!bytes) return;
    link.href = URL.createObjectURL(new Blob([bytes], {type: "text/plain"}));
    link.download = digest.substring(digest.lastIndexOf("/") + 1);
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
    prompt.hidden = true;
    status.textContent = code === null ? `stopped: ${why}` : `ended with exit code ${code}`;
    status.className = `status ${code === 0 ? "ok" : "failed"}`;
    $("stop").hidden = true;
    $("again").hidden = false;
    $("again").focus();
    worker.terminate();
  };

  // A picture goes on the canvas as it comes; the worker hears "shown" at the next display
  // refresh, and only then sends the next, so it never sends more than the display shows.
  const show = (pixels) => {
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), 320, 200), 0, 0);
    vgaPlayer.pictures++;
    const run = worker;
    requestAnimationFrame(() => run.postMessage({type: "shown"}));
  };

  const handlers = {
    running: ({at}) => {
      vgaPlayer.times.started = at;
      vgaPlayer.state = "running";
      status.textContent = "running";
    },
    print: ({text, kind}) => print(text, kind),
    frame: ({pixels}) => show(pixels),
    lineWanted: ({waiting, at}) => {
      vgaPlayer.lineWanted = waiting;
      if (!waiting) vgaPlayer.times.answered = at;
      prompt.hidden = !waiting;
      status.textContent = waiting ? "waiting for Enter" : "running";
    },
    offer: ({name, bytes}) => Offer(name, bytes),
    paused: ({paused, frame}) => showPaused(paused, frame),
    ended: ({code, why, screenshot: picture, at, digest: digestBytes}) =>
      ended(code, why, picture, at, digestBytes),
  };

  const start = async () => {
    vgaPlayer.state = "loading";
    vgaPlayer.exitCode = null;
    vgaPlayer.finalScreenshot = null;
    vgaPlayer.output = [];
    vgaPlayer.times = {started: null, answered: null, ended: null};
    vgaPlayer.runs++;
    vgaPlayer.pictures = 0;
    vgaPlayer.frameDigest = null;
    showPaused(false, null);
    $("pause").hidden = false;
    $("digest").hidden = true;
    output.replaceChildren();
    status.textContent = "loading…";
    status.className = "status";
    $("stop").hidden = false;
    $("again").hidden = true;
    worker = new Worker("worker.js");
    worker.onmessage = (event) => handlers[event.data.type](event.data);
    worker.onerror = (event) => {
      print(event.message || "the program's worker failed", "err");
      ended(null, "the program could not run", null, performance.now());
    };
    try {
      const [assets, wasm] = await Promise.all([LoadAssets(), CompileProgram(program.name)]);
      worker.postMessage({
        type: "start", args, assets, screenshot, digest, wasm, pageOrigin: performance.timeOrigin,
        script: new URL(`programs/${program.name}.js`, location.href).href,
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

  // Keys on the page go to the program, except those of the page's own buttons and links;
  // F11 and Alt+Enter toggle fullscreen, F12 saves a screenshot, Pause and Ctrl+S pause and go
  // on, F8 steps one frame, modifier keys alone are nothing.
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

  prompt.textContent = "";
  const promptText = document.createElement("span");
  promptText.textContent = program.prompt || "Press Enter";
  const enter = document.createElement("button");
  enter.type = "button";
  enter.textContent = "Enter";
  enter.addEventListener("click", () => send({type: "enter"}));
  prompt.append(promptText, enter);

  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("screenshot").addEventListener("click", () => {
    if (vgaPlayer.state === "running") send({type: "screenshot"});
    else if (vgaPlayer.finalScreenshot) Offer(screenshot, vgaPlayer.finalScreenshot);
  });
  $("stop").addEventListener("click", () => send({type: "stop"}));
  $("pause").addEventListener("click", () => send({type: "pause"}));
  $("step").addEventListener("click", () => send({type: "step"}));
  $("again").addEventListener("click", () => {
    canvas.focus();
    start();
  });
  canvas.focus();
  start();
}

(() => {
  const params = new URLSearchParams(location.search);
  const name = params.get("program");
  const program = PROGRAMS.find((p) => p.name === name);
  if (program) showPlayer(program, params);
  else showGallery(name);
})();
