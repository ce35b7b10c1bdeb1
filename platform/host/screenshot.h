// Writes the visible picture as a PNG: colour type 3 (indexed), bit depth 8, 320x200, the pixel
// bytes exactly the screen bytes, PLTE the 256 DAC colours each expanded from 6 to 8 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dac.h"

namespace platform {

// Returns an error text when the file cannot be written.
std::optional<std::string> WriteScreenshot(const std::string& path, const std::uint8_t* pixels,
                                           const dac::Registers& colours);

}  // namespace platform
