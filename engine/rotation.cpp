// Rotation matrix, RotatePoint and Div128; see rotation.h.
#include "engine/rotation.h"

#include <cmath>

#include "display/support.h"
#include "pc/arithmetic.h"
#include "pc/extended.h"

namespace engine {

namespace {

using pc::Extended;

Extended Sine(std::uint16_t angle) {
  return Extended::FromFloat(display::SineTable[angle >> 5]);
}

// The cosine that belongs to Sine: a quarter turn further, wrapping modulo 65536.
Extended Cosine(std::uint16_t angle) {
  return Extended::FromFloat(display::SineTable[static_cast<std::uint16_t>(angle + 16384u) >> 5]);
}

}  // namespace

RotationMatrix BuildRotationMatrix(std::uint16_t ax, std::uint16_t ay, std::uint16_t az) {
  // Products and sums in extended precision, each operation rounded as the x87 rounds it in
  // every build; each entry is then stored in single precision.
  const Extended sX = Sine(ax), cX = Cosine(ax);
  const Extended sY = Sine(ay), cY = Cosine(ay);
  const Extended sZ = Sine(az), cZ = Cosine(az);
  const auto f = [](const Extended& value) { return value.ToFloat(); };
  RotationMatrix r;
  r.m[0] = {f(cY * cZ + sY * sX * sZ), f(-cY * sZ + cZ * sY * sX), f(cX * sY)};
  r.m[1] = {f(cX * sZ), f(cX * cZ), f(-sX)};
  r.m[2] = {f(-cZ * sY + cY * sX * sZ), f(sY * sZ + cY * cZ * sX), f(cY * cX)};
  return r;
}

void RotatePoint(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t& rx, std::int16_t& ry,
                 std::int16_t& rz, std::uint16_t ax, std::uint16_t ay, std::uint16_t az) {
  const RotationMatrix r = BuildRotationMatrix(ax, ay, az);
  rx = pc::Wrap16(NearestDot(r.m[0], x, y, z));
  ry = pc::Wrap16(NearestDot(r.m[1], x, y, z));
  rz = pc::Wrap16(NearestDot(r.m[2], x, y, z));
}

std::int16_t Div128(std::int32_t value) {
  // Shifts of the 32-bit magnitude; -2^31 has the magnitude 2^31 as an unsigned number.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const std::uint32_t scaled = magnitude >> 7;
  return pc::Wrap16(value < 0 ? 0u - scaled : scaled);
}

}  // namespace engine
