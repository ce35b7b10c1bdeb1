// keyloop: a test-only graphics program for the backends. It shows a known picture in colours
// of its own (a 4x4 grid of solid blocks, the last one a one-pixel checkerboard), animates a
// marker in the top strip (it moves every frame and changes colour every third frame), and
// loops on the key test until a key is pressed. It prints one message while in graphics mode and
// the number of frames and the backend's name after it, so tests can check that no text is lost.
// With KEYLOOP_RUN_ERROR set in its environment it stops with run-time error 101 after its first
// frame, still in graphics mode, to show what an error exit leaves behind. KEYLOOP_WAIT=read
// makes it wait for its key in the BIOS key read after the first frame, and KEYLOOP_WAIT=line for
// Enter in a line read, so that the tests reach every kind of wait a program has.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "display/pcx.h"
#include "display/video.h"
#include "host/program.h"
#include "host/session.h"
#include "pc/keyboard.h"
#include "pc/runtime.h"

namespace {

constexpr int kStripHeight = 10;
constexpr int kMarkerColour = 17;

// Blocks 0..7 use only the component values 0 and 63, which every terminal palette shows exactly.
constexpr std::uint8_t kBlockColours[16][3] = {
    {0, 0, 0},    {63, 0, 0},   {0, 63, 0},   {0, 0, 63},   {63, 63, 0}, {63, 0, 63},
    {0, 63, 63},  {63, 63, 63}, {10, 20, 30}, {40, 30, 20}, {5, 50, 25}, {33, 11, 44},
    {20, 20, 20}, {60, 40, 10}, {12, 34, 56}, {50, 10, 30}};
constexpr std::uint8_t kMarkerColours[4][3] = {
    {63, 63, 63}, {63, 32, 0}, {0, 32, 63}, {32, 63, 32}};

void DrawPicture() {
  for (int i = 0; i < 16; ++i)
    display::SetDacColor(static_cast<std::uint8_t>(1 + i), kBlockColours[i][0], kBlockColours[i][1],
                         kBlockColours[i][2]);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int block = y / 50 * 4 + x / 80;
      int colour = 1 + block;
      if (block == 15 && ((x + y) & 1) != 0) colour = 1 + 7;
      display::ScreenBase[static_cast<std::uint16_t>(y * 320 + x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
}

void DrawMarker(unsigned frame) {
  const int left = static_cast<int>(frame * 10 % 320);
  for (int y = 0; y < kStripHeight; ++y)
    for (int x = 0; x < 320; ++x)
      display::ScreenBase[static_cast<std::uint16_t>(y * 320 + x)] =
          x >= left && x < left + 10 ? kMarkerColour : 0;
  const auto& c = kMarkerColours[frame / 3 % 4];
  display::SetDacColor(kMarkerColour, c[0], c[1], c[2]);
}

}  // namespace

int main(int argc, char** argv) {
  host::Start(argc, argv, {"keyloop", "Shows a test picture until a key is pressed."});
  display::SetMode13h();
  DrawPicture();
  std::fputs("keyloop: message while in graphics\n", stderr);
  unsigned frame = 0;
  const bool fail = std::getenv("KEYLOOP_RUN_ERROR") != nullptr;
  const std::string_view wait = std::getenv("KEYLOOP_WAIT") ? std::getenv("KEYLOOP_WAIT") : "";
  do {
    DrawMarker(frame++);
    if (fail && frame == 2) pc::RunError(101, "keyloop was asked to fail");
  } while (!pc::KeyPressed() && wait.empty());
  if (wait == "read") pc::ReadKey();
  if (wait == "line") {
    host::Prompt("press Enter to end");
    pc::ReadLine();
  }
  display::SetTextMode();
  std::printf("keyloop: %lu frames, video %s\n", pc::KeyTests(), host::BackendName());
  return 0;
}
