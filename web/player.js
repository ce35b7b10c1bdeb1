// The page's behaviour: the gallery, or one program's player. A run gets a fresh module of the
// program (its own memory and file system, holding the asset pack), its options from the
// address, the canvas, and the page's hooks: text output, the Enter prompt, screenshots, exit.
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
  runs: 0,
  // performance.now() when the program started, when its last line read was answered and when
  // it ended: the benchmark's clock, read in the page, so that no polling falls into it.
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
function ProgramArguments(program, params) {
  const args = [];
  let screenshot = `${program.name}.png`;
  for (const [key, value] of params) {
    if (key === "program") continue;
    if (key === "screenshot" && value !== "") {
      screenshot = value;
      continue;
    }
    args.push(value === "" ? `--${key}` : `--${key}=${value}`);
  }
  args.push(`--screenshot=${screenshot}`);
  return {args, screenshot};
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

function LoadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`cannot load ${src}`));
    document.body.append(script);
  });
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
  $("keys").textContent = `${program.keys} F11 or Alt+Enter: fullscreen; F12: screenshot.`;
  const {args, screenshot} = ProgramArguments(program, params);
  $("arguments").textContent = args.join(" ");

  const canvas = $("canvas");
  const output = $("output");
  const status = $("status");
  const prompt = $("prompt");
  let module = null;

  const print = (text, kind) => {
    vgaPlayer.output.push(text);
    const line = document.createElement("span");
    line.className = kind;
    line.textContent = `${text}\n`;
    output.append(line);
  };

  const ended = (code, why) => {
    if (vgaPlayer.state === "ended") return;
    vgaPlayer.times.ended = performance.now();
    vgaPlayer.state = "ended";
    vgaPlayer.exitCode = code;
    vgaPlayer.lineWanted = false;
    prompt.hidden = true;
    try {
      vgaPlayer.finalScreenshot = module.FS.readFile(screenshot);
    } catch (error) {
      vgaPlayer.finalScreenshot = null;  // the program never showed a picture
    }
    status.textContent = code === null ? `stopped: ${why}` : `ended with exit code ${code}`;
    status.className = `status ${code === 0 ? "ok" : "failed"}`;
    $("stop").hidden = true;
    $("again").hidden = false;
    $("again").focus();
  };

  const start = async () => {
    vgaPlayer.state = "loading";
    vgaPlayer.exitCode = null;
    vgaPlayer.finalScreenshot = null;
    vgaPlayer.output = [];
    vgaPlayer.times = {started: null, answered: null, ended: null};
    vgaPlayer.runs++;
    output.replaceChildren();
    status.textContent = "loading…";
    status.className = "status";
    $("stop").hidden = false;
    $("again").hidden = true;
    try {
      const assets = await LoadAssets();
      if (typeof VgaProgram !== "function") await LoadScript(`programs/${program.name}.js`);
      module = {
        arguments: args,
        canvas,
        preRun: [(m) => {
          for (const [name, bytes] of assets) m.FS.writeFile(name, bytes);
        }],
        onRuntimeInitialized: () => {
          vgaPlayer.times.started = performance.now();
          vgaPlayer.state = "running";
          status.textContent = "running";
        },
        print: (text) => print(text, "out"),
        printErr: (text) => print(text, "err"),
        stdin: () => null,  // no standard input: a line read from it ends at once
        onLineWanted: (waiting) => {
          vgaPlayer.lineWanted = waiting;
          if (!waiting) vgaPlayer.times.answered = performance.now();
          prompt.hidden = !waiting;
          status.textContent = waiting ? "waiting for Enter" : "running";
        },
        offerFile: Offer,
        onExit: (code) => ended(code),
        onAbort: (what) => ended(null, String(what)),
      };
      await VgaProgram(module);
    } catch (error) {
      if (error && error.name === "ExitStatus") return;  // the run's normal way out
      print(String(error && error.message ? error.message : error), "err");
      ended(null, "the program could not run");
    }
  };

  prompt.textContent = "";
  const promptText = document.createElement("span");
  promptText.textContent = program.prompt || "Press Enter";
  const enter = document.createElement("button");
  enter.type = "button";
  enter.textContent = "Enter";
  enter.addEventListener("click", () => module && module.vgaEnter && module.vgaEnter());
  prompt.append(promptText, enter);

  $("fullscreen").addEventListener("click", () => {
    if (module && module.vgaToggleFullscreen) module.vgaToggleFullscreen();
    else $("screen").requestFullscreen().catch(() => {});
  });
  $("screenshot").addEventListener("click", () => {
    if (vgaPlayer.state === "running" && module && module.vgaScreenshot) module.vgaScreenshot();
    else if (vgaPlayer.finalScreenshot) Offer(screenshot, vgaPlayer.finalScreenshot);
  });
  $("stop").addEventListener("click", () => module && module.vgaStop && module.vgaStop());
  $("again").addEventListener("click", () => {
    canvas.focus();
    start();
  });
  canvas.focus();
  start();
}

// A program's exit unwinds its stack with an ExitStatus, which is how the run time ends a run,
// not an error.
window.addEventListener("unhandledrejection", (event) => {
  if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
});

(() => {
  const params = new URLSearchParams(location.search);
  const name = params.get("program");
  const program = PROGRAMS.find((p) => p.name === name);
  if (program) showPlayer(program, params);
  else showGallery(name);
})();
