// Fixed-point formats of the rasteriser, named by where the point is.
//
//  Fixed16: signed 16.16 in 32 bits, for values moving along an edge (x, u, v). The integer part
//           is the high 16 bits, i.e. the value rounded down.
//  Fixed24: unsigned 8.24 in 32 bits, wrapping modulo 2^32, for values moving along a span. The
//           value used at a pixel is the top byte: the integer part modulo 256. Negative steps
//           are two's complement.
//
// Both are kept in uint32_t so that every addition wraps without undefined behaviour; a signed
// reading converts explicitly.
#pragma once

#include <cstdint>

namespace engine {

using Fixed16 = std::uint32_t;
using Fixed24 = std::uint32_t;

constexpr Fixed16 ToFixed16(std::int32_t whole) {
  return static_cast<std::uint32_t>(whole) << 16;
}

// The integer part of a 16.16 value (an arithmetic shift right by 16).
constexpr std::int16_t IntegerPart(Fixed16 value) {
  return static_cast<std::int16_t>(value >> 16);
}

// The byte a span accumulator stands for at a pixel.
constexpr std::uint8_t TopByte(Fixed24 value) {
  return static_cast<std::uint8_t>(value >> 24);
}

}  // namespace engine
