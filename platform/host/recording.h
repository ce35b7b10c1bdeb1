// Recording of a run as an animated GIF: every frame the key test marks, plus the final picture,
// each with the 256 DAC colours as its colour map and a delay measured by the tick counter's
// progress, so a run on the virtual clock gives the same file every time and plays at the
// program's own speed. The file loops forever. Only pictures of mode 13h are taken: time spent in
// text mode lengthens the last graphics frame before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dac.h"

namespace platform::recording {

// Starts a recording into path (written under a temporary name and renamed by Finish). An error
// text when the file cannot be created or the build has no GIF support.
std::optional<std::string> Begin(const std::string& path);
bool Active();

// Adds the 320x200 picture seen at progress `cycles` (timer::ProgressCycles). A final picture
// (leaving graphics, or the end of the run) that shows exactly what the last frame showed adds
// nothing: it only lengthens that frame.
void AddFrame(const std::uint8_t* pixels, const dac::Registers& colours, std::uint64_t cycles,
              bool finalPicture);

// Writes the last frame and completes the file. An error text when anything failed.
std::optional<std::string> Finish(std::uint64_t cycles);

// Ends the recording without writing it: an existing file stays as it was.
void Discard();

// Centiseconds from the first frame to a point `cycles` input-clock cycles after it, rounded to
// nearest; frame delays are differences of these, so rounding never accumulates.
constexpr std::uint64_t CentisecondsAfter(std::uint64_t cycles) {
  constexpr std::uint64_t kCyclesPerSecond = 1193182;
  return (cycles * 100 + kCyclesPerSecond / 2) / kCyclesPerSecond;
}

}  // namespace platform::recording
