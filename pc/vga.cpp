// VGA memory and BIOS video modes; see vga.h.
#include "pc/vga.h"

#include <algorithm>

#include "pc/host_link.h"

namespace pc::vga {
namespace {

std::array<std::uint8_t, kMemoryBytes> memory{};
bool graphics = false;

dac::Registers BuildDefaultPalette() {
  dac::Registers p{};
  constexpr std::uint8_t kStandard[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
      {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
      {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
      {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
  for (int i = 0; i < 16; ++i) p[i] = {kStandard[i][0], kStandard[i][1], kStandard[i][2]};

  constexpr std::uint8_t kGrey[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                      0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGrey[i], kGrey[i], kGrey[i]};

  // Each ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue in 24 steps, using
  // five component levels from the ring's floor (l[0]) to its ceiling (l[4]).
  constexpr std::uint8_t kRingLevels[9][5] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
      {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
      {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
      {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  // Level index of (red, green, blue) for each of the 24 hues.
  constexpr std::uint8_t kHue[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      const auto* l = kRingLevels[ring];
      p[32 + ring * 24 + hue] = {l[kHue[hue][0]], l[kHue[hue][1]], l[kHue[hue][2]]};
    }
  }
  // Entries 248..255 stay black.
  return p;
}

}  // namespace

std::uint8_t* VideoMemory() {
  return memory.data();
}

void Int10h(std::uint16_t ax) {
  const auto mode = static_cast<std::uint8_t>(ax & 0xFF);
  if ((ax >> 8) != 0) return;  // only function 00h is modelled
  if (mode == 0x13) {
    std::fill_n(memory.begin(), kPixels, std::uint8_t{0});
    dac::LoadAll(DefaultPalette());
    graphics = true;
    Host().EnteredGraphicsMode();
  } else if (mode == 0x03) {
    if (graphics) Host().LeavingGraphicsMode();
    graphics = false;
    Host().EnteredTextMode();
  }
}

bool InGraphicsMode() {
  return graphics;
}

const dac::Registers& DefaultPalette() {
  static const dac::Registers palette = BuildDefaultPalette();
  return palette;
}

}  // namespace pc::vga
