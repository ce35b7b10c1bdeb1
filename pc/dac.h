// Model of the VGA DAC: 256 colour registers of three 6-bit components, programmed through
// ports 3C7h/3C8h/3C9h. A write index is set at 3C8h, then each three writes to 3C9h fill one
// register (red, green, blue) and advance the index; 3C7h sets a read index the same way for reads
// from 3C9h. Only the low 6 bits of a written component are kept.
#pragma once

#include <array>
#include <cstdint>

namespace pc::dac {

struct Colour {
  std::uint8_t red, green, blue;  // each 0..63
};
using Registers = std::array<Colour, 256>;

void WriteIndexPort(std::uint8_t index);  // port 3C8h
void ReadIndexPort(std::uint8_t index);   // port 3C7h
void WriteDataPort(std::uint8_t value);   // port 3C9h, write
std::uint8_t ReadDataPort();              // port 3C9h, read

// What the display shows: the current 256 colours, and a counter that changes whenever any of
// them changes (so a backend rebuilds its colour table only when needed).
const Registers& Current();
std::uint32_t Generation();

// Load all registers at once, as the BIOS does on a mode switch.
void LoadAll(const Registers& colours);

// Screen-ready 8-bit value of a 6-bit component: (v << 2) | (v >> 4), so 63 is full 255.
constexpr std::uint8_t Expand6(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The 256 colours as every picture of the screen shows them (screenshot, recording, window,
// canvas): each component widened by Expand6.
struct Colour8 {
  std::uint8_t red, green, blue;  // each 0..255
};
using Colours8 = std::array<Colour8, 256>;
Colours8 Expanded(const Registers& colours);

}  // namespace pc::dac
