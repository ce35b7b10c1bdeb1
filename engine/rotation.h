// Rotation and scaling helpers beside the frame pipeline.
//
// The one rotation matrix of the engine, M(ax, ay, az) = Ry(ay) * Rx(ax) * Rz(az), is built here
// and shared by RotatePoint and ADDOBJECT, so a point turned alone and a point turned with its
// object land on the same integers. Angles are unsigned 16-bit, 65536 units per turn; the sine
// table is read at angle >> 5 with no interpolation.
#pragma once

#include <array>
#include <cstdint>

#include "pc/arithmetic.h"

namespace engine {

// Entries in single precision, as the frame pipeline stores them; row-major, m[row][column].
struct RotationMatrix {
  std::array<std::array<float, 3>, 3> m;
};

RotationMatrix BuildRotationMatrix(std::uint16_t ax, std::uint16_t ay, std::uint16_t az);

// Nearest integer, halves to even (the default rounding mode), of a dot product formed in
// double. Inline: ADDOBJECT takes five for every point of every frame.
inline std::int32_t NearestDot(const std::array<float, 3>& row, double x, double y, double z) {
  const double sum = x * double{row[0]} + y * double{row[1]} + z * double{row[2]};
  // |entries| <= 1 and |coordinates| <= 32768 keep every sum far inside 32 bits.
  return pc::RoundHalfEven<std::int32_t>(sum);
}

// Turns (x, y, z) about z, then x, then y; each result is the low 16 bits of the rounded sum.
void RotatePoint(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t& rx, std::int16_t& ry,
                 std::int16_t& rz, std::uint16_t ax, std::uint16_t ay, std::uint16_t az);

// value / 128 rounded towards zero, low 16 bits kept.
std::int16_t Div128(std::int32_t value);

}  // namespace engine
