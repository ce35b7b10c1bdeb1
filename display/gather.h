// Pixels fetched through offsets worked out beforehand. A row's offsets into a picture or a
// table are computed first, all of them, in a loop of plain arithmetic that the compiler runs on
// many pixels at once; then the pixels are fetched one by one and stored four to a 32-bit word,
// the leftmost in the lowest byte (display/words.h). Offsets are 16-bit, so any offset into a
// 65536-byte picture.
#pragma once

#include <cstdint>

#include "display/words.h"

namespace display {

// out[x] := source[offsets[x]] for x < count, count a multiple of 4.
inline void GatherFours(const std::uint8_t* source, const std::uint16_t* offsets, int count,
                        std::uint8_t* out) {
  for (int x = 0; x < count; x += 4) {
    const std::uint32_t word = source[offsets[x]] | source[offsets[x + 1]] << 8 |
                               source[offsets[x + 2]] << 16 |
                               static_cast<std::uint32_t>(source[offsets[x + 3]]) << 24;
    StoreLittle32(out + x, word);
  }
}

}  // namespace display
