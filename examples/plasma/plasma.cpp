// plasma: the picture is drawn once, a sum of four sine waves made into palette indices; then
// only the palette moves. Every frame writes the 256 DAC colours, turned round by the tick
// counter, so the bands flow across a screen whose bytes never change again.
#include <cstdint>

#include "display/pcx.h"      // SetDacColor: the DAC's ports 3C8h and 3C9h
#include "display/support.h"  // StartUp, SineTable, SetTimerRate
#include "display/video.h"    // SetMode13h, ScreenBase, SetTextMode
#include "host/program.h"     // Start: the options, --help, the window or terminal
#include "pc/keyboard.h"      // KeyPressed: is a key waiting? (the frame boundary)
#include "pc/timer.h"         // the tick counter

namespace {

// sin of a/2048 of a turn, from the suite's sine table (the same numbers in every build).
float Sine(int a) {
  return display::SineTable[static_cast<unsigned>(a) & 2047u];
}

// The colour of palette entry p: three sine waves a third of a turn apart, so that the
// 256 entries run once round the colour circle; each component 0..63, as the DAC takes it.
std::uint8_t Component(int p, int third) {
  return static_cast<std::uint8_t>(32 + 31 * Sine(p * 8 + third * 683));
}

}  // namespace

int main(int argc, char** argv) {
  host::Start(argc, argv,
              {.name = "plasma",
               .summary = "A plasma of sine waves that moves by turning its palette.",
               .keys = "any key  end",
               .version = VGA_PROGRAM_VERSION});
  display::StartUp();
  display::SetMode13h();

  // The picture: four waves across, down, along a diagonal and around a point, summed to -4..4
  // and spread over the 256 palette entries.
  for (int y = 0; y < display::kScreenHeight; ++y) {
    for (int x = 0; x < display::kScreenWidth; ++x) {
      const int dx = x - 200, dy = y - 60;
      const float sum =
          Sine(x * 12) + Sine(y * 20) + Sine((x + y) * 8) + Sine((dx * dx + dy * dy) / 4);
      display::ScreenBase[static_cast<std::uint16_t>(y * display::kScreenWidth + x)] =
          static_cast<std::uint8_t>((sum + 4) * 31.9f);
    }
  }

  display::SetTimerRate(66);  // divisor 257 * 66: about 70 ticks a second
  pc::timer::SetTickCount(0);
  do {
    const std::uint32_t turn = pc::timer::TickCount();  // one palette entry a tick
    for (int i = 0; i < 256; ++i) {
      const int p = static_cast<int>((i + turn) & 255);
      display::SetDacColor(static_cast<std::uint8_t>(i), Component(p, 0), Component(p, 1),
                           Component(p, 2));
    }
  } while (!pc::KeyPressed());

  display::SetTextMode();
  display::SetTimerRate(0);  // the PC's clock back at its own rate
  return 0;
}
