// VGA DAC model; see dac.h for the register protocol.
#include "pc/dac.h"

namespace pc::dac {
namespace {

// Holds the palette as shared module state, with separate write and read positions so that reading
// back never disturbs a half-written colour. Port writes and LoadAll change the registers and
// advance the generation, and Expanded turns a set of registers into 8-bit colours.
Registers registers{};
std::uint32_t generation = 0;
std::uint8_t writeIndex = 0;
std::uint8_t writeComponent = 0;  // 0 red, 1 green, 2 blue
std::uint8_t readIndex = 0;
std::uint8_t readComponent = 0;

std::uint8_t& Component(Colour& c, std::uint8_t which) {
  return which == 0 ? c.red : which == 1 ? c.green : c.blue;
}

}  // namespace

Colours8 Expanded(const Registers& colours) {
  Colours8 shown{};
  for (int i = 0; i < 256; ++i) {
    shown[i] = {Expand6(colours[i].red), Expand6(colours[i].green), Expand6(colours[i].blue)};
  }
  return shown;
}

void WriteIndexPort(std::uint8_t index) {
  writeIndex = index;
  // Restarts at red; components of an unfinished triple are already stored and stay.
  writeComponent = 0;
}

void ReadIndexPort(std::uint8_t index) {
  readIndex = index;
  readComponent = 0;
}

void WriteDataPort(std::uint8_t value) {
  std::uint8_t& slot = Component(registers[writeIndex], writeComponent);
  const auto sixBits = static_cast<std::uint8_t>(value & 0x3F);
  // Compared after masking, so rewriting the same colour (0x7F over 63) leaves the generation
  // alone.
  if (slot != sixBits) {
    slot = sixBits;
    ++generation;
  }
  if (++writeComponent == 3) {
    writeComponent = 0;
    ++writeIndex;  // wraps from 255 to 0 like the hardware
  }
}

std::uint8_t ReadDataPort() {
  const std::uint8_t value = Component(registers[readIndex], readComponent);
  if (++readComponent == 3) {
    readComponent = 0;
    ++readIndex;
  }
  return value;
}

const Registers& Current() {
  return registers;
}
std::uint32_t Generation() {
  return generation;
}

void LoadAll(const Registers& colours) {
  registers = colours;
  // Counts even when the colours are equal; the port positions are untouched.
  ++generation;
}

}  // namespace pc::dac
