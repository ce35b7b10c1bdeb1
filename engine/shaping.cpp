// Light map and object shaping; see shaping.h.
#include "engine/shaping.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "pc/arithmetic.h"
#include "pc/extended.h"
#include "pc/random.h"

namespace engine {

using pc::RoundHalfEven;

namespace {

// Steps of 4 near the centre (up to `inner`), a plateau of 7, then steps of 8 out to 0 at 127.
int StepLevel(double r, int inner) {
  int t = RoundHalfEven(r);
  if (t > 127) t = 127;
  if (t < inner) return 15 - t / 4;
  if (t > 63) return 15 - t / 8;
  return 7;
}

// The distance, and the sine of the arch, in double precision, which round to the same levels
// as the extended-precision formulas for every distance the map has (squares d2 up to
// 2 * 127^2; the tests go through all of them): the root of a whole number is never a half,
// and half of it only where d2 is an odd square, whose root both precisions take exactly.
int RawLevel(int d2, LightShape shape) {
  const double r = std::sqrt(static_cast<double>(d2));
  switch (shape) {
    case LightShape::Linear:
      return 63 - RoundHalfEven(r / 2);
    case LightShape::SineArch:
      return 63 - RoundHalfEven(std::sin(r / 256 * std::numbers::pi) * 63);
    case LightShape::Steps:
      return StepLevel(r, 32);
    default:
      return StepLevel(r, 36);
  }
}

std::int16_t Moved(std::int16_t value, int by) {
  return pc::Wrap16(value + by);
}

// amplitude * cos(pi * value / scale) or with the sine, rounded: the angle exact as a fraction
// of the half turn, so the values where the cosine is 1/2 are exact halves and round to even.
int Wave(double (*wave)(std::int64_t, std::int64_t), std::int16_t value, std::int16_t scale,
         std::int16_t amplitude) {
  const std::int64_t sign = scale < 0 ? -1 : 1;
  return RoundHalfEven(wave(sign * value, sign * scale) * amplitude);
}

}  // namespace

void MakeLightMap(const display::BigBlock& block, std::uint8_t offset, std::uint8_t noise,
                  LightShape shape) {
  assert(shape <= LightShape::WideSteps && "light map shapes are 0 to 3");
  const display::Picture map = block.base;
  const auto at = [map](int row, int column) -> std::uint8_t& { return map[row << 8 | column]; };
  // One quadrant, mirrored into the other three. Rows and columns 127 and 128 are written twice
  // and keep the values of y = 128 and x = 128, so the centre holds the level for d2 = 2.
  for (int x = 0; x <= 128; ++x) {
    for (int y = 0; y <= 128; ++y) {
      const int d2 = (y - 127) * (y - 127) + (x - 127) * (x - 127);
      int v = RawLevel(d2, shape);
      if (v < 0) v = 0;
      auto b = static_cast<std::uint8_t>(v + (noise == 0 ? 0 : pc::Random(noise)));
      if (b > 63) b = 63;
      b = static_cast<std::uint8_t>(b + offset);
      at(255 - y, x) = b;
      at(y, 255 - x) = b;
      at(255 - y, 255 - x) = b;
      at(y, x) = b;
    }
  }
}

void DeformObject(Object3D& object, std::int16_t xScale, std::int16_t yScale, std::int16_t zScale,
                  std::int16_t zAmplitude, std::int16_t xAmplitude, std::int16_t yAmplitude) {
  assert(xScale != 0 && yScale != 0 && zScale != 0 && "a deformation scale of 0");
  if (xScale == 0 || yScale == 0 || zScale == 0) return;  // never a division by zero
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    const int dz = Wave(pc::CosPi, object.PointX[i], xScale, zAmplitude);
    const int dx = Wave(pc::SinPi, object.PointY[i], yScale, xAmplitude);
    const int dy = Wave(pc::CosPi, object.PointZ[i], zScale, yAmplitude);
    object.PointZ[i] = Moved(object.PointZ[i], dz);
    object.PointX[i] = Moved(object.PointX[i], dx);
    object.PointY[i] = Moved(object.PointY[i], dy);
  }
}

void CentreObject(Object3D& object) {
  assert(object.PointX && "CentreObject on an object that was never loaded");
  std::int16_t maxX = object.PointX[0], minX = maxX;
  std::int16_t maxY = object.PointY[0], minY = maxY;
  std::int16_t maxZ = object.PointZ[0], minZ = maxZ;
  for (std::uint32_t i = 1; i <= object.PointHigh; ++i) {
    const auto widen = [](std::int16_t v, std::int16_t& lo, std::int16_t& hi) {
      if (v > hi) hi = v;
      if (v < lo) lo = v;
    };
    widen(object.PointX[i], minX, maxX);
    widen(object.PointY[i], minY, maxY);
    widen(object.PointZ[i], minZ, maxZ);
  }
  // A 32-bit sum, halved truncating towards zero.
  const int offX = -((maxX + minX) / 2);
  const int offY = -((maxY + minY) / 2);
  const int offZ = -((maxZ + minZ) / 2);
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    object.PointX[i] = Moved(object.PointX[i], offX);
    object.PointY[i] = Moved(object.PointY[i], offY);
    object.PointZ[i] = Moved(object.PointZ[i], offZ);
  }
}

}  // namespace engine
