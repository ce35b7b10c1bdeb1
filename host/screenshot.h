// Writes the visible picture as a PNG: colour type 3 (indexed), bit depth 8, 320x200, the pixel
// bytes exactly the screen bytes, PLTE the 256 DAC colours each expanded from 6 to 8 bits. The
// same encoding of an indexed picture of any size goes into memory for the terminal's pixel
// protocols.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/dac.h"

namespace host {

// Returns an error text when the file cannot be written.
std::optional<std::string> WriteScreenshot(const std::string& path, const std::uint8_t* pixels,
                                           const pc::dac::Registers& colours);

// width x height indices as an indexed PNG in memory, compressed at zlib's fastest level (the
// terminal sends one a frame); empty when encoding failed.
std::string IndexedPng(const std::uint8_t* pixels, int width, int height,
                       const pc::dac::Registers& colours);

}  // namespace host
