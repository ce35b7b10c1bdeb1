// Decodes an indexed PNG into its pixel indices and palette, so tests compare pictures by what
// they show rather than by compressed bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct IndexedImage {
  int width = 0;
  int height = 0;
  int colourType = -1;
  int bitDepth = 0;
  std::vector<std::uint8_t> pixels;                  // width * height indices
  std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE entries

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Throws std::runtime_error when the file is not a readable PNG.
IndexedImage ReadIndexedPng(const std::string& path);

}  // namespace testing_support
