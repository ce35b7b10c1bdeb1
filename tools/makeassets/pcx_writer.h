// Writing 256-colour PCX pictures: a version 5 header, run-length rows, the 0Ch marker and the
// 8-bit palette, in the layout every paint program of the era reads and LoadPcx decodes.
#pragma once

#include <cstdint>
#include <vector>

#include "display/pcx.h"

namespace makeassets {

// One picture of palette indices, row after row, with its colours as 6-bit DAC values (0..63).
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height bytes
  display::Palette palette{};
};

IndexedImage BlankImage(int width, int height);

// The whole file. Each row is encoded on its own (runs never cross a row end), as the format
// asks; the width must be even, since a PCX row holds an even number of bytes.
std::vector<std::uint8_t> EncodePcx(const IndexedImage& image);

}  // namespace makeassets
