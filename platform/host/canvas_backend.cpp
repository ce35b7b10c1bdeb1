// The browser build's window: the page's canvas. The 320x200 indices go through a 256-entry
// colour table (rebuilt only when the DAC generation changes) into RGBA bytes that the page puts
// into a 320x200 canvas; the page's style stretches it to 4:3 with sharp pixels.
//
// A program's loops run unchanged: at a key test the backend lets the page have its turn (keys,
// painting) once the program has run for a slice of time, and draws the picture just before, at
// most once per display refresh. Between turns the program runs at full speed. Turns are taken
// through ASYNCIFY, which unwinds the program's stack into the page's event loop and back.
//
// Keys come from the page's document: F11 and Alt+Enter toggle fullscreen, F12 offers the
// screenshot of the picture as a download (screenshot-NNNN.png, as the window writes), modifier
// keys alone are nothing, Enter answers a line read, any other key is the program's key, with
// its PC scan code and character. The page's Stop button asks the program to end, as closing a
// window does. In text mode the canvas
// keeps the last picture shown in graphics mode, which is the one --screenshot writes; the
// program's text goes to the page below it.
//
// The page may set these hooks on its module: onLineWanted(waiting) while a line is read,
// offerFile(name, bytes) for a screenshot to download. It may call vgaToggleFullscreen(),
// vgaScreenshot(), vgaEnter() and vgaStop() on it for its buttons.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/host/backend.h"
#include "platform/host/screenshot.h"
#include "platform/vga.h"

// The page's side of the backend. State lives on the module object, so two programs on one page
// never share it.
// clang-format off
EM_JS(void, canvas_open, (), {
  const state = Module.vgaCanvas = {
    keys: [], enter: 0, text: "", screenshots: 0, quit: 0, lineWanted: false, refreshes: 0,
    channel: new MessageChannel(), wake: null, image: null, context: null,
  };
  const canvas = Module.canvas;
  canvas.width = 320;
  canvas.height = 200;
  state.context = canvas.getContext("2d");
  state.image = state.context.createImageData(320, 200);
  const wake = () => { if (state.wake) { const w = state.wake; state.wake = null; w(); } };
  state.channel.port1.onmessage = wake;
  const refresh = () => { state.refreshes++; if (!Module.vgaCanvasClosed) requestAnimationFrame(refresh); };
  requestAnimationFrame(refresh);
  const modifiers = ["Shift", "Control", "Alt", "Meta", "CapsLock", "NumLock", "ScrollLock",
                     "AltGraph", "OS", "Fn"];
  state.onKey = (event) => {
    if (event.target && event.target.closest && event.target.closest("input, textarea, select, button, a")
        && event.key !== "Enter" && event.key !== "F11" && event.key !== "F12") return;
    const enter = event.key === "Enter";
    if (event.key === "F11" || (enter && event.altKey)) {
      event.preventDefault();
      if (!event.repeat) Module.vgaToggleFullscreen();
    } else if (event.key === "F12") {
      event.preventDefault();
      if (!event.repeat) state.screenshots++;
    } else if (modifiers.includes(event.key)) {
    } else if (state.lineWanted) {
      event.preventDefault();
      if (enter) state.enter = 1;
      else if (event.key === "Backspace") state.text = Array.from(state.text).slice(0, -1).join("");
      else if (event.key.length === 1 || Array.from(event.key).length === 1) state.text += event.key;
    } else {
      if (enter || event.key === " " || event.key.startsWith("Arrow")) event.preventDefault();
      if (state.keys.length < 32) state.keys.push(Module.vgaKeyCode(event));
    }
    wake();
  };
  // A key for the program as one number: bit 24 set for a typed character (bits 0-7, with Ctrl
  // in bit 16 and Alt in bit 17), else the PC keyboard's scan code (bits 8-15) and character.
  const special = {
    Escape: [0x01, 27], Enter: [0x1C, 13], NumpadEnter: [0x1C, 13], Backspace: [0x0E, 8],
    Tab: [0x0F, 9], ArrowUp: [0x48, 0], ArrowDown: [0x50, 0], ArrowLeft: [0x4B, 0],
    ArrowRight: [0x4D, 0], PageUp: [0x49, 0], PageDown: [0x51, 0], Home: [0x47, 0], End: [0x4F, 0],
    Insert: [0x52, 0], Delete: [0x53, 0], NumpadAdd: [0x4E, 43], NumpadSubtract: [0x4A, 45],
  };
  for (let f = 1; f <= 10; ++f) special["F" + f] = [0x3A + f, 0];
  Module.vgaKeyCode = (event) => {
    const named = special[event.code] || special[event.key];
    if (named) return named[0] << 8 | named[1];
    const c = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    if (c < 0x20 || c > 0x7E) return 0;  // a key the PC keyboard lacks
    return 1 << 24 | (event.altKey ? 1 << 17 : 0) | (event.ctrlKey ? 1 << 16 : 0) | c;
  };
  Module.vgaToggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else (canvas.parentElement || canvas).requestFullscreen().catch(() => {});
  };
  Module.vgaStop = () => { state.quit = 1; wake(); };
  Module.vgaEnter = () => {
    if (state.lineWanted) state.enter = 1; else state.keys.push(0x1C << 8 | 13);
    wake();
  };
  Module.vgaScreenshot = () => { state.screenshots++; wake(); };
  document.addEventListener("keydown", state.onKey);
});

EM_JS(void, canvas_close, (), {
  Module.vgaCanvasClosed = true;
  if (Module.vgaCanvas) document.removeEventListener("keydown", Module.vgaCanvas.onKey);
});

EM_JS(void, canvas_draw, (const std::uint8_t* rgba), {
  const state = Module.vgaCanvas;
  state.image.data.set(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
  state.context.putImageData(state.image, 0, 0);
});

EM_JS(int, canvas_refreshes, (), { return Module.vgaCanvas.refreshes; });

// The page's turn: returns once the page has run its pending work (a posted message comes back
// after the events and the painting that were due), or at once when a key wakes it.
EM_ASYNC_JS(void, canvas_yield, (), {
  const state = Module.vgaCanvas;
  await new Promise((resolve) => { state.wake = resolve; state.channel.port2.postMessage(0); });
});

// Waits for the next key, or for at most `ms` milliseconds.
EM_ASYNC_JS(void, canvas_wait, (int ms), {
  const state = Module.vgaCanvas;
  await new Promise((resolve) => {
    const timer = setTimeout(() => { state.wake = null; resolve(); }, ms);
    state.wake = () => { clearTimeout(timer); resolve(); };
  });
});

// What came since the last call: quit (bit 1), the screenshot requests in bits 8 and up.
EM_JS(int, canvas_take_input, (), {
  const state = Module.vgaCanvas;
  const result = (state.quit ? 2 : 0) | (state.screenshots << 8);
  state.screenshots = 0;
  return result;
});

// The next key for the program (as vgaKeyCode made it), -1 when there is none.
EM_JS(int, canvas_next_key, (), {
  const keys = Module.vgaCanvas.keys;
  return keys.length ? keys.shift() : -1;
});

EM_JS(void, canvas_line_wanted, (int waiting), {
  const state = Module.vgaCanvas;
  state.lineWanted = !!waiting;
  state.enter = 0;
  if (waiting) state.text = "";
  if (Module.onLineWanted) Module.onLineWanted(!!waiting);
});

EM_JS(int, canvas_line_done, (), { return Module.vgaCanvas.enter; });

// The line typed so far, as UTF-8 into `buffer` of `size` bytes.
EM_JS(void, canvas_line_text, (char* buffer, int size), {
  stringToUTF8(Module.vgaCanvas.text, buffer, size);
});

EM_JS(void, canvas_offer_file, (const char* path, const char* name), {
  if (Module.offerFile) Module.offerFile(UTF8ToString(name), FS.readFile(UTF8ToString(path)));
});
// clang-format on

namespace platform {
namespace {

// The program runs this long between the page's turns: short enough that a key or a paint
// waits at most about a refresh period, long enough that the turns cost little.
constexpr double kSliceMs = 10.0;

// The BIOS code of a key from the page: typed characters through the BIOS's translation, with
// Ctrl making a letter's control character and Alt typing none, as in the window.
Key KeyOf(int code) {
  if ((code >> 24) == 0) {
    return {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  }
  Key key = KeyForCharacter(static_cast<char>(code & 0xFF));
  if ((code >> 16 & 1) != 0 && key.character >= 'a' && key.character <= 'z') {
    key.character = static_cast<std::uint8_t>(key.character - 'a' + 1);
  } else if ((code >> 17 & 1) != 0) {
    key.character = 0;
  }
  return key;
}

class CanvasBackend final : public Backend {
 public:
  CanvasBackend() { canvas_open(); }
  ~CanvasBackend() override { Shutdown(); }

  const char* Name() const override { return "canvas"; }

  void Present(const Frame& frame) override {
    frame_ = frame;
    haveFrame_ = true;
    if (emscripten_get_now() - sliceStart_ < kSliceMs) return;
    DrawIfRefreshed();
    canvas_yield();
    pageHadTurn_ = true;
    sliceStart_ = emscripten_get_now();
  }

  void ModeChanged(const Frame& frame) override {
    frame_ = frame;
    haveFrame_ = true;
    Draw();
  }

  // The page's keys and buttons can only have come while it had its turn: between turns there
  // is nothing to ask it, and a fast frame loop does not pay for asking.
  void Pump(Input& input) override {
    if (!pageHadTurn_) return;
    pageHadTurn_ = false;
    const int got = canvas_take_input();
    if (got & 2) input.quit = true;
    for (int n = got >> 8; n > 0; --n) SaveScreenshot();
    for (int code = canvas_next_key(); code >= 0; code = canvas_next_key()) {
      Type(input, KeyOf(code));
    }
  }

  bool ReadLine(std::string& line) override {
    line.clear();
    if (haveFrame_) Draw();
    canvas_line_wanted(1);
    bool quit = false;
    while (!canvas_line_done() && !quit && !QuitRequested()) {
      canvas_wait(100);
      const int got = canvas_take_input();  // keys are the line's while it is read
      quit = (got & 2) != 0;
      for (int n = got >> 8; n > 0; --n) SaveScreenshot();
    }
    std::array<char, 1024> text{};
    canvas_line_text(text.data(), static_cast<int>(text.size()));
    line = text.data();
    canvas_line_wanted(0);
    pageHadTurn_ = true;
    sliceStart_ = emscripten_get_now();
    return !quit;
  }

  // The canvas is left with the screen as the program left it: the picture --screenshot takes.
  void Shutdown() override {
    if (closed_) return;
    closed_ = true;
    if (haveFrame_ && frame_.graphics) Draw();
    canvas_close();
  }

 private:
  void DrawIfRefreshed() {
    const int refreshes = canvas_refreshes();
    if (refreshes == drawnAtRefresh_ || !frame_.graphics) return;
    drawnAtRefresh_ = refreshes;
    Draw();
  }

  // Called in text mode only when the mode changes: VGA memory and the colours still hold the
  // last picture of graphics mode, which the canvas then keeps.
  void Draw() {
    if (!haveFrame_) return;
    if (!tableValid_ || tableGeneration_ != frame_.colourGeneration) {
      const dac::Colours8 shown = dac::Expanded(*frame_.colours);
      for (int i = 0; i < 256; ++i) {
        const dac::Colour8 c = shown[i];
        table_[i] = 0xFF000000u | static_cast<std::uint32_t>(c.blue) << 16 |
                    static_cast<std::uint32_t>(c.green) << 8 | c.red;
      }
      tableGeneration_ = frame_.colourGeneration;
      tableValid_ = true;
    }
    for (int i = 0; i < vga::kPixels; ++i) rgba_[i] = table_[frame_.pixels[i]];
    canvas_draw(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
  }

  void SaveScreenshot() {
    if (!haveFrame_) return;
    char name[32];
    do {
      std::snprintf(name, sizeof name, "screenshot-%04d.png", ++screenshotNumber_);
    } while (::access(name, F_OK) == 0 && screenshotNumber_ < 9999);
    if (auto error = WriteScreenshot(name, frame_.pixels, *frame_.colours)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return;
    }
    canvas_offer_file(name, name);
  }

  Frame frame_{};
  bool haveFrame_ = false;
  bool closed_ = false;
  bool pageHadTurn_ = true;  // the page ran before the program started
  double sliceStart_ = emscripten_get_now();
  int drawnAtRefresh_ = -1;
  std::array<std::uint32_t, 256> table_{};
  std::uint32_t tableGeneration_ = 0;
  bool tableValid_ = false;
  std::array<std::uint32_t, vga::kPixels> rgba_{};  // little-endian words: R, G, B, A bytes
  int screenshotNumber_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options&, std::string&) {
  return std::make_unique<CanvasBackend>();
}

std::unique_ptr<Backend> MakeTerminalBackend(const Options&, std::string& why) {
  why = "the browser build has no terminal";
  return nullptr;
}

}  // namespace platform

// The browser build renames every program's main (platform/CMakeLists.txt), and this is the
// entry point instead: the program's main, then exit with its code. Once a program has taken
// turns with the page, the run time no longer calls exit when main returns, and the way out (the
// screenshot, the backend's shutdown, the exit code reported to the page) would never run.
//
// The browser's file system starts with a umask of 0777, which would make every file a program
// writes unreadable, even to the page; the usual 022 of a shell is set first.
int vga_program_main(int argc, char** argv);
int main(int argc, char** argv) {
  ::umask(022);
  std::exit(vga_program_main(argc, argv));
}
