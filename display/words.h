// Pixels in words, as the PC's processor moves them: a 16- or 32-bit word in memory has its
// least significant byte at the lowest address, so the leftmost pixel a word carries is its low
// byte, and a carry out of one pixel's byte goes into the pixel to its right. The routines that
// assemble a word from pixels, or add words, load and store them through these: on a
// little-endian machine they are the plain load and store, on a big-endian one the same bytes
// land where the PC puts them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace display {

inline std::uint32_t LoadLittle32(const std::uint8_t* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

inline void StoreLittle32(std::uint8_t* at, std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  std::memcpy(at, &word, 4);
}

inline std::uint16_t LoadLittle16(const std::uint8_t* at) {
  std::uint16_t word;
  std::memcpy(&word, at, 2);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap16(word);
  return word;
}

inline void StoreLittle16(std::uint8_t* at, std::uint16_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap16(word);
  std::memcpy(at, &word, 2);
}

}  // namespace display
