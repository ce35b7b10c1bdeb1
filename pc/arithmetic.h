// The suite's arithmetic rules, each written once:
//  - Narrow: a value that must fit a smaller type (a palette index, a 6-bit DAC value, a table
//    index); asserts in debug builds, costs nothing in release. Where wrap-around is meant, the
//    code says so with a static_cast or Wrap16 instead.
//  - Wrap16: the low 16 bits of a value read as signed, the 16-bit wrap-around of the original
//    arithmetic.
//  - RoundHalfEven: to the nearest integer, halves to even (the default rounding mode).
//  - ReadWord and PutWord: 16-bit little-endian words in byte buffers, as every file of the
//    suite stores its numbers (never a struct laid over file data).
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pc {

template <class To, class From>
constexpr To Narrow(From value) {
  assert(std::in_range<To>(value));
  return static_cast<To>(value);
}

constexpr std::int16_t Wrap16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

template <class Int = int>
Int RoundHalfEven(long double value) {
  return static_cast<Int>(std::nearbyint(value));
}
// The same for a double, in double precision: the browser build's long double is a software
// type, far slower than the hardware's doubles. Below 2^51 in magnitude, adding and taking away
// 1.5 * 2^52 rounds as nearbyint does (the sum lies where doubles are whole numbers, rounded to
// nearest with halves to even, and 1.5 * 2^52 is even), in two additions where nearbyint is a
// call; the suite never leaves the default rounding mode.
template <class Int = int>
Int RoundHalfEven(double value) {
  constexpr double kShift = 0x1.8p52;
  if (std::fabs(value) < 0x1p51) return static_cast<Int>((value + kShift) - kShift);
  return static_cast<Int>(std::nearbyint(value));
}

constexpr std::uint16_t ReadWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr void PutWord(std::uint8_t* bytes, std::uint16_t word) {
  bytes[0] = static_cast<std::uint8_t>(word & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace pc
