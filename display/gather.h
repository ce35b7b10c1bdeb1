// Pixels fetched through offsets worked out beforehand. A row's offsets into a picture or a
// table are computed first, all of them, in a loop of plain arithmetic that the compiler runs on
// many pixels at once; then the pixels are fetched one by one and stored four to a 32-bit word,
// the leftmost in the lowest byte (display/words.h). Offsets are 16-bit, so any offset into a
// 65536-byte picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/words.h"

namespace display {

// out[x] := source[offsets[x]] for x < count, count a multiple of 4.
inline void GatherFours(const std::uint8_t* source, const std::uint16_t* offsets, int count,
                        std::uint8_t* out) {
#if defined(__wasm32__)
  // In the browser's engine such a fetch costs most in what comes before it: the load of its
  // offset and the addition of the base. So the addresses are made first, a stretch at a time
  // in a loop run on many pixels at once, and read back two to a 64-bit load (addresses are 32
  // bits there, and the low half is the first): a row fetches in 0.65 of the time (15 against
  // 23 µs a picture). A stretch of 64 is what measured fastest; shorter ones were not vectorised.
  constexpr int kStretch = 64;
  std::uint32_t addresses[kStretch];
  const auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(source));
  auto at = [](std::uint64_t pair, int half) {
    return *reinterpret_cast<const std::uint8_t*>(
        static_cast<std::uintptr_t>(static_cast<std::uint32_t>(pair >> (32 * half))));
  };
  for (int start = 0; start < count; start += kStretch) {
    const int length = std::min(kStretch, count - start);
    for (int x = 0; x < length; ++x) addresses[x] = base + offsets[start + x];
    for (int x = 0; x < length; x += 4) {
      std::uint64_t pairs[2];
      std::memcpy(pairs, addresses + x, sizeof pairs);
      const std::uint32_t word = at(pairs[0], 0) | at(pairs[0], 1) << 8 | at(pairs[1], 0) << 16 |
                                 static_cast<std::uint32_t>(at(pairs[1], 1)) << 24;
      StoreLittle32(out + start + x, word);
    }
  }
#else
  for (int x = 0; x < count; x += 4) {
    const std::uint32_t word = source[offsets[x]] | source[offsets[x + 1]] << 8 |
                               source[offsets[x + 2]] << 16 |
                               static_cast<std::uint32_t>(source[offsets[x + 3]]) << 24;
    StoreLittle32(out + x, word);
  }
#endif
}

}  // namespace display
