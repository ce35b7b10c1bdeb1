// Model of the VGA adapter's memory and of the BIOS video service (interrupt 10h).
//
// `VideoMemory` stands for the 64 KB window at segment A000h. In mode 13h its first 64000 bytes
// are the visible 320x200 picture, one palette index per pixel, shown through the DAC colours;
// the rest reads as 0 unless written. Mode 13h clears the picture and loads the standard default
// palette; mode 03h returns to text output.
#pragma once

#include <array>
#include <cstdint>

#include "pc/dac.h"

namespace pc::vga {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;
constexpr int kMemoryBytes = 65536;  // the window at A000h: every 16-bit offset

std::uint8_t* VideoMemory();  // kMemoryBytes bytes

// Interrupt 10h, function 00h (set video mode): AX = 0013h or 0003h.
void Int10h(std::uint16_t ax);
bool InGraphicsMode();

// The 256 colours the BIOS loads with mode 13h: 16 standard colours, a 16-step grey ramp, nine
// rings of 24 hues (three saturations at three brightnesses), and 8 black entries.
const dac::Registers& DefaultPalette();

}  // namespace pc::vga
