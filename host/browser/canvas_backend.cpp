// The browser build's window: the page's canvas, seen from the program's own thread. The program
// runs in a web worker (web/worker.js), so that it never waits for the page's painting, layout
// or events and the page never waits for it; the two talk through messages. The 320x200 indices
// go through a 256-entry colour table (rebuilt only when the DAC generation changes) into RGBA
// bytes that the page puts into its 320x200 canvas; the page's style stretches it to 4:3 with
// sharp pixels.
//
// A program's loops run unchanged: at a key test, once the program has run for a slice of time,
// the backend yields to the worker's event loop to take the page's messages, and sends the
// picture when the page has shown the last one, which it does at the display's refresh. Between
// yields the program runs at full speed. Yields go through ASYNCIFY, which unwinds the program's
// stack into the event loop and back.
//
// The page sends keys ({type: "key", code, key}: the code as its vgaKeyCode makes it, the key as
// the browser names it, which a line read takes), the Enter, Stop, Pause and Screenshot buttons
// and F12 ("enter", "stop", "pause", "step", "screenshot": F12 and the button save
// PROGRAM-NNNN.png in the capture folder, as the window does, and offer it), and "shown". Enter
// answers a line read; any other key is the program's key, with its PC scan code and character;
// Stop asks the program to end, as closing a window does (and so do q and Escape in a line read
// under --quit-code, as they do in every other wait). Drags on the picture and the wheel over it
// come as "motion" (dx, dy in screen pixels, wheel notches), for the mouse driver. In text mode
// the canvas keeps the last picture shown in graphics mode, which is the one --screenshot
// writes; the program's text goes to the page below it.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/backend.h"
#include "host/colour_words.h"
#include "host/session.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

// The worker's side of the backend. State lives on the module object.
// clang-format off
EM_JS(void, canvas_open, (), {
  const state = Module.vgaCanvas = {
    keys: [], enter: 0, text: "", screenshots: 0, quit: 0, pauses: 0, steps: 0, lineWanted: false,
    quitKeys: false, motion: [0, 0, 0],
    frameShown: true,
    channel: new MessageChannel(), wake: null, resume: null,
  };
  const wake = () => { if (state.wake) { const w = state.wake; state.wake = null; w(); } };
  // A yield's own message, the one it waits for: every yield posts one and takes one, so none
  // are left queued before the page's next message, which would then wait for all of them.
  state.channel.port1.onmessage = () => { const r = state.resume; state.resume = null; r(); };
  Module.vgaListen((message) => {
    if (message.type === "key") {
      if (state.lineWanted) {
        if (state.quitKeys && ["q", "Q", "Escape"].includes(message.key)) state.quit = 1;
        else if (message.key === "Enter") state.enter = 1;
        else if (message.key === "Backspace") state.text = Array.from(state.text).slice(0, -1).join("");
        else if (Array.from(message.key).length === 1) state.text += message.key;
      } else if (state.keys.length < 32) {
        state.keys.push(message.code);
      }
    } else if (message.type === "enter") {
      if (state.lineWanted) state.enter = 1; else state.keys.push(0x1C << 8 | 13);
    } else if (message.type === "screenshot") {
      state.screenshots++;
    } else if (message.type === "pause") {
      state.pauses++;
    } else if (message.type === "step") {
      state.steps++;
    } else if (message.type === "stop") {
      state.quit = 1;
    } else if (message.type === "shown") {
      state.frameShown = true;
    } else if (message.type === "motion") {
      state.motion[0] += message.dx | 0;
      state.motion[1] += message.dy | 0;
      state.motion[2] += message.wheel | 0;
    }
    wake();
  });
});

// The picture for the page, which puts it on the canvas and says "shown" once the display has
// taken it; until then only pictures that must be seen (a mode change, a line read, the last
// one) are sent.
EM_JS(void, canvas_draw, (const std::uint8_t* rgba), {
  const pixels = HEAPU8.slice(rgba, rgba + 320 * 200 * 4).buffer;
  Module.vgaCanvas.frameShown = false;
  Module.vgaPost({type: "frame", pixels: pixels}, [pixels]);
});

EM_JS(int, canvas_frame_shown, (), { return Module.vgaCanvas.frameShown; });

// The page's messages that came meanwhile are taken: returns once the worker has run its pending
// tasks (a message posted to itself comes back after them).
EM_ASYNC_JS(void, canvas_yield, (), {
  const state = Module.vgaCanvas;
  await new Promise((resolve) => { state.resume = resolve; state.channel.port2.postMessage(0); });
});

// Waits for the page's next message, or for at most `ms` milliseconds.
EM_ASYNC_JS(void, canvas_wait, (int ms), {
  const state = Module.vgaCanvas;
  await new Promise((resolve) => {
    const timer = setTimeout(() => { state.wake = null; resolve(); }, ms);
    state.wake = () => { clearTimeout(timer); resolve(); };
  });
});

// What came since the last call: quit (bit 1), an odd number of pause presses (bit 2), the
// screenshot requests in bits 8 to 15, the steps in bits 16 and up.
EM_JS(int, canvas_take_input, (), {
  const state = Module.vgaCanvas;
  const result = (state.quit ? 2 : 0) | (state.pauses & 1 ? 4 : 0) |
                 (Math.min(state.screenshots, 255) << 8) | (Math.min(state.steps, 255) << 16);
  state.screenshots = 0;
  state.pauses = 0;
  state.steps = 0;
  return result;
});

// The run paused at frame `frame` (its key tests so far), or goes on.
EM_JS(void, canvas_paused, (int paused, double frame), {
  Module.vgaPost({type: "paused", paused: !!paused, frame: frame});
});

// The next key for the program (as the page's vgaKeyCode made it), -1 when there is none.
EM_JS(int, canvas_next_key, (), {
  const keys = Module.vgaCanvas.keys;
  return keys.length ? keys.shift() : -1;
});

// The mouse's motion since the last call: drag x, drag y, wheel notches into `into`.
EM_JS(void, canvas_take_motion, (int* into), {
  const motion = Module.vgaCanvas.motion;
  HEAP32.set(motion, into >> 2);
  motion.fill(0);
});

// A line read starts (waiting) or ends; with quitKeys q and Escape ask the program to end, as
// Stop does.
EM_JS(void, canvas_line_wanted, (int waiting, int quitKeys), {
  const state = Module.vgaCanvas;
  state.lineWanted = !!waiting;
  state.quitKeys = !!quitKeys;
  state.enter = 0;
  if (waiting) state.text = "";
  Module.vgaPost({type: "lineWanted", waiting: !!waiting});
});

EM_JS(int, canvas_line_done, (), { return Module.vgaCanvas.enter; });

// The line typed so far, as UTF-8 into `buffer` of `size` bytes.
EM_JS(void, canvas_line_text, (char* buffer, int size), {
  stringToUTF8(Module.vgaCanvas.text, buffer, size);
});

EM_JS(void, canvas_offer_file, (const char* path, const char* name), {
  const bytes = FS.readFile(UTF8ToString(path));
  Module.vgaPost({type: "offer", name: UTF8ToString(name), bytes: bytes}, [bytes.buffer]);
});
// clang-format on

namespace host {
namespace {

// The program runs this long between looks at the page's messages: a key, a button or the
// page's "shown" waits at most this long, and a look (the worker's own event loop, with nothing
// else to do) costs a few microseconds.
constexpr double kSliceMs = 4.0;

// Reading the clock (a call out of the program into the browser) costs about as much as a fast
// program's whole frame, so it is read only every so many frames: as many as take between these
// two times, found as the program runs. A frame slower than kClockMaxMs reads it every time.
constexpr double kClockMinMs = 0.25;
constexpr double kClockMaxMs = 1.0;
constexpr int kMaxFramesPerClock = 1 << 12;

// The BIOS code of a key from the page: typed characters through the BIOS's translation, with
// Ctrl making a letter's control character and Alt typing none, as in the window.
pc::Key KeyOf(int code) {
  if ((code >> 24) == 0) {
    return {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  }
  pc::Key key = pc::KeyForCharacter(static_cast<char>(code & 0xFF));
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
    // After a wait (the pace, a pause) the page has had its turn: its messages are in, and the
    // picture goes if it has shown the last.
    if (!waited_) {
      if (++framesSinceClock_ < framesPerClock_) return;
      framesSinceClock_ = 0;
      const double now = emscripten_get_now();
      const double sinceClock = now - clockRead_;
      clockRead_ = now;
      if (sinceClock < kClockMinMs && framesPerClock_ < kMaxFramesPerClock) {
        framesPerClock_ *= 2;
      } else if (sinceClock > kClockMaxMs && framesPerClock_ > 1) {
        framesPerClock_ /= 2;
      }
      if (now - sliceStart_ < kSliceMs) return;
      canvas_yield();
    }
    waited_ = false;
    pageHadTurn_ = true;
    // At most one picture on its way: the next goes once the page has shown the last, which
    // it does at the display's refresh.
    if (frame_.graphics && canvas_frame_shown()) Draw();
    sliceStart_ = clockRead_ = emscripten_get_now();
  }

  void ModeChanged(const Frame& frame) override {
    frame_ = frame;
    haveFrame_ = true;
    Draw();
  }

  // The page's keys and buttons can only have come while the program yielded: between yields
  // there is nothing to ask, and a fast frame loop does not pay for asking.
  void Pump(Input& input) override {
    if (!pageHadTurn_) return;
    pageHadTurn_ = false;
    const int got = canvas_take_input();
    if (got & 2) input.quit = true;
    if (got & 4) input.togglePause = true;
    input.steps += got >> 16;
    for (int n = got >> 8 & 255; n > 0; --n) SaveScreenshot();
    for (int code = canvas_next_key(); code >= 0; code = canvas_next_key()) {
      Type(input, KeyOf(code));
    }
    int motion[3];
    canvas_take_motion(motion);
    input.dragX += motion[0];
    input.dragY += motion[1];
    input.wheel += motion[2];
  }

  // The page's messages wake the wait; the time left is then waited by the caller's next call.
  void Wait(std::chrono::steady_clock::duration most) override {
    const double ms = std::chrono::duration<double, std::milli>(most).count();
    canvas_wait(static_cast<int>(std::max(0.0, std::ceil(ms))));
    waited_ = true;
    pageHadTurn_ = true;
    sliceStart_ = clockRead_ = emscripten_get_now();
  }

  void ShowPaused(bool paused) override {
    canvas_paused(paused, static_cast<double>(pc::KeyTests()));
  }

  LineEnd ReadLine(std::string& line, bool quitKeys) override {
    line.clear();
    if (haveFrame_) Draw();
    canvas_line_wanted(1, quitKeys ? 1 : 0);
    bool quit = false;
    while (!canvas_line_done() && !quit && !QuitRequested()) {
      canvas_wait(100);
      const int got = canvas_take_input();  // keys are the line's while it is read
      quit = (got & 2) != 0;
      for (int n = got >> 8 & 255; n > 0; --n) SaveScreenshot();
    }
    std::array<char, 1024> text{};
    canvas_line_text(text.data(), static_cast<int>(text.size()));
    line = text.data();
    canvas_line_wanted(0, 0);
    pageHadTurn_ = true;
    sliceStart_ = clockRead_ = emscripten_get_now();
    return quit || QuitRequested() ? LineEnd::Quit : LineEnd::Enter;
  }

  // The canvas is left with the screen as the program left it: the picture --screenshot takes.
  void Shutdown() override {
    if (closed_) return;
    closed_ = true;
    if (haveFrame_ && frame_.graphics) Draw();
  }

 private:
  // Called in text mode only when the mode changes: VGA memory and the colours still hold the
  // last picture of graphics mode, which the canvas then keeps. Never inlined into Present,
  // which yields: ASYNCIFY rewrites the functions that yield into slower code, and the loop over
  // the pixels would be rewritten with them.
  [[gnu::noinline]] void Draw() {
    if (!haveFrame_) return;
    const ColourWords& words = table_.For(*frame_.colours, frame_.colourGeneration);
    for (int i = 0; i < pc::vga::kPixels; ++i) rgba_[i] = words[frame_.pixels[i]];
    canvas_draw(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
  }

  void SaveScreenshot() {
    if (!haveFrame_) return;
    const std::string path = host::SaveScreenshot(frame_);
    if (!path.empty()) canvas_offer_file(path.c_str(), path.substr(path.rfind('/') + 1).c_str());
  }

  Frame frame_{};
  bool haveFrame_ = false;
  bool closed_ = false;
  bool pageHadTurn_ = true;  // messages may have come before the program started
  double sliceStart_ = emscripten_get_now();
  double clockRead_ = sliceStart_;
  int framesPerClock_ = 1;
  int framesSinceClock_ = 0;
  ColourTable table_{WordOrder::Abgr};
  std::array<std::uint32_t, pc::vga::kPixels> rgba_{};  // little-endian words: R, G, B, A bytes
  bool waited_ = false;  // the last yield was a wait, after which the page had its turn
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options&, std::string&) {
  return std::make_unique<CanvasBackend>();
}

std::unique_ptr<Backend> MakeTerminalBackend(const Options&, std::string& why) {
  why = "the browser build has no terminal";
  return nullptr;
}

}  // namespace host

// The browser build renames every program's main (host/CMakeLists.txt), and this is the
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
