// The triangle walk shared by every span writer.
//
// A span writer is a type with
//   static void Write(const TriangleParameters& in, int row, int column, int count,
//                     Fixed24 u, Fixed24 v, Fixed24 gu, Fixed24 gv);
// that writes `count` pixels of `row` from `column` rightwards, starting with the accumulators
// u, v and adding gu, gv after each pixel. row is 0..199, column >= 0, column + count <= 319.
//
// The rules a reader can check against the pictures:
//  - the top vertex's row gets no pixel unless the top is flat (both edges start at its x);
//  - the bottom row is drawn; column 319 is never written (right end limited to 320, exclusive);
//  - a span of coordinates left <= x < right lands in columns left - 1 .. right - 2;
//  - the upper part starts each span at the edge value rounded down, the lower part at the exact
//    edge value with its fraction;
//  - slopes truncate towards zero, so an edge can end one unit short of the far vertex.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/fixed.h"
#include "engine/raster.h"

namespace engine {
namespace raster_detail {

// q(d, n): |d| as an unsigned 16-bit number, shifted left by 16, divided by n, signed as d.
inline Fixed16 EdgeSlope(std::int32_t d, std::int32_t n) {
  const auto magnitude = static_cast<std::uint32_t>(static_cast<std::uint16_t>(std::abs(d)));
  const std::uint32_t quotient = (magnitude << 16) / static_cast<std::uint32_t>(n);
  return d < 0 ? 0u - quotient : quotient;
}

// g(delta): (|delta| mod 256) * 2^24 / width, signed as delta; only the low byte takes part.
inline Fixed24 SpanGradient(std::int32_t delta, std::int32_t width) {
  const std::uint32_t magnitude = static_cast<std::uint32_t>(std::abs(delta)) & 0xFFu;
  const std::uint32_t quotient = (magnitude << 24) / static_cast<std::uint32_t>(width);
  return delta < 0 ? 0u - quotient : quotient;
}

// hi(slope * k): the product modulo 2^32, bits 16..31 read as signed.
inline std::int16_t ProductHigh(Fixed16 slope, std::int32_t k) {
  return IntegerPart(slope * static_cast<std::uint32_t>(k));
}

// Upper part: the span starts at the edge's integer part, fraction dropped.
inline Fixed24 StartRounded(Fixed16 edge) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(edge >> 16)) << 24;
}

// Lower part: the low byte of the integer part to bits 24..31, the 16 fraction bits to 8..23.
inline Fixed24 StartExact(Fixed16 edge) {
  return edge << 8;
}

struct Edges {
  Fixed16 xShort, uShort, vShort, xLong, uLong, vLong;
  Fixed16 dxShort, duShort, dvShort, dxLong, duLong, dvLong;

  // n rows at once. Every value wraps modulo 2^32, so one product is exactly n additions.
  void Skip(std::uint32_t n) {
    uShort += duShort * n;
    vShort += dvShort * n;
    uLong += duLong * n;
    vLong += dvLong * n;
    xShort += dxShort * n;
    xLong += dxLong * n;
  }

  void Step() {
    uShort += duShort;
    vShort += dvShort;
    uLong += duLong;
    vLong += dvLong;
    xShort += dxShort;
    xLong += dxLong;
  }
};

template <class SpanWriter>
void DrawSpan(const TriangleParameters& in, int row, const Edges& e, Fixed24 gu, Fixed24 gv,
              bool exactStart) {
  const int a = IntegerPart(e.xLong);
  const int b = IntegerPart(e.xShort);
  int left, right;
  Fixed16 edgeU, edgeV;
  if (a < b) {
    left = a, right = b, edgeU = e.uLong, edgeV = e.vLong;
  } else {  // equal ends take the short edge
    left = b, right = a, edgeU = e.uShort, edgeV = e.vShort;
  }
  Fixed24 u = exactStart ? StartExact(edgeU) : StartRounded(edgeU);
  Fixed24 v = exactStart ? StartExact(edgeV) : StartRounded(edgeV);
  // Clipped on the left: the span restarts at coordinate 1 (column 0), but the accumulators
  // advance by -left steps, not 1 - left. That is no off-by-one: the first pixel written takes
  // the value of coordinate 0, so a clipped span reads one step behind the same span unclipped,
  // as the pictures have always shown it.
  if (left < 1) {
    const auto steps = static_cast<std::uint32_t>(-left);
    u += gu * steps;
    v += gv * steps;
    left = 1;
  }
  if (left >= 321) return;
  if (right >= 321) right = 320;
  const int count = right - left;
  if (count < 1) return;
  SpanWriter::Write(in, row, left - 1, count, u, v, gu, gv);  // coordinate x lands in column x-1
}

}  // namespace raster_detail

// How the walk passes the rows above the screen, which draw nothing but move the edges. A
// projected corner can lie 16000 rows above the top, so stepping them one by one would cost a
// face far more than its 200 visible rows; Skipped moves the edges over them at once. Walked
// steps them row by row, the plain walk that Skipped must match span for span.
enum class RowsAbove { Skipped, Walked };

template <class SpanWriter, RowsAbove rowsAbove = RowsAbove::Skipped>
void WalkTriangle() {
  using namespace raster_detail;
  const TriangleParameters& in = TriangleInput;
  const TriangleVertex& v1 = in.vertex1;
  const TriangleVertex& v2 = in.vertex2;
  const TriangleVertex& v3 = in.vertex3;

  // 1. Trivial rejection by columns.
  if (v1.x > 319 && v2.x > 319 && v3.x > 319) return;
  if (v1.x < 0 && v2.x < 0 && v3.x < 0) return;

  // 2. Top: ties keep the lower-numbered vertex. Bottom: ties take the higher-numbered one.
  const TriangleVertex* top = &v1;
  if (v2.y < top->y) top = &v2;
  if (v3.y < top->y) top = &v3;
  const TriangleVertex* bottom = &v1;
  if (v2.y >= bottom->y) bottom = &v2;
  if (v3.y >= bottom->y) bottom = &v3;
  const TriangleVertex* middle = (&v2 != top && &v2 != bottom)   ? &v2
                                 : (&v3 != top && &v3 != bottom) ? &v3
                                                                 : &v1;
  const TriangleVertex T = *top, M = *middle, B = *bottom;

  // 3. Vertical rejection.
  if (T.y > 199 || B.y < 0) return;

  // 4. Edge slopes and starting values.
  Edges e{};
  const std::int32_t dy1 = M.y - T.y == 0 ? 1 : M.y - T.y;
  e.duShort = EdgeSlope(M.u - T.u, dy1);
  e.dvShort = EdgeSlope(M.v - T.v, dy1);
  e.dxShort = EdgeSlope(M.x - T.x, dy1);
  const std::int32_t dy2 = B.y - T.y == 0 ? 1 : B.y - T.y;
  e.dxLong = EdgeSlope(B.x - T.x, dy2);
  e.duLong = EdgeSlope(B.u - T.u, dy2);
  e.dvLong = EdgeSlope(B.v - T.v, dy2);
  e.xShort = e.xLong = ToFixed16(T.x);
  e.uShort = e.uLong = ToFixed16(T.u);
  e.vShort = e.vLong = ToFixed16(T.v);

  // 5. One pair of horizontal gradients, taken at the middle vertex's row.
  const std::int32_t k = M.y - T.y;
  const auto xLm = static_cast<std::int16_t>(T.x + ProductHigh(e.dxLong, k));
  const auto uLm = static_cast<std::int16_t>(T.u + ProductHigh(e.duLong, k));
  const auto vLm = static_cast<std::int16_t>(T.v + ProductHigh(e.dvLong, k));
  const std::int32_t width = std::abs(M.x - xLm) == 0 ? 1 : std::abs(M.x - xLm);
  const bool middleRight = M.x >= xLm;
  const Fixed24 gu = SpanGradient(middleRight ? M.u - uLm : uLm - M.u, width);
  const Fixed24 gv = SpanGradient(middleRight ? M.v - vLm : vLm - M.v, width);

  // Rows from 200 on are never visited: the upper part stops at the screen's bottom.
  const int middleY = M.y >= 200 ? 200 : M.y;

  // 7. Upper part, rows T.y .. middleY - 1.
  if (T.y == middleY) {
    e.uShort += e.duShort;  // the short edge's u and v move onto M
    e.vShort += e.dvShort;
  } else {
    int y = T.y;
    if (rowsAbove == RowsAbove::Skipped && y < 0) {
      const int firstVisible = middleY < 0 ? middleY : 0;
      e.Skip(static_cast<std::uint32_t>(firstVisible - y));
      y = firstVisible;
    }
    for (; y < middleY; ++y) {
      if (y >= 0) DrawSpan<SpanWriter>(in, y, e, gu, gv, false);
      e.Step();
    }
  }

  // 8. Lower part, rows middleY .. B.y (at most 199).
  if (middleY == 200) return;
  e.xShort = ToFixed16(M.x);
  const std::int32_t dy3 = B.y - M.y == 0 ? 1 : B.y - M.y;
  e.duShort = EdgeSlope(B.u - IntegerPart(e.uShort), dy3);
  e.dvShort = EdgeSlope(B.v - IntegerPart(e.vShort), dy3);
  e.dxShort = EdgeSlope(B.x - M.x, dy3);
  const int bottomY = B.y >= 199 ? 199 : B.y;
  int y = middleY;
  if (rowsAbove == RowsAbove::Skipped && y < 0) {
    const int firstVisible = bottomY < 0 ? bottomY + 1 : 0;
    e.Skip(static_cast<std::uint32_t>(firstVisible - y));
    y = firstVisible;
  }
  for (; y <= bottomY; ++y) {
    if (y >= 0) DrawSpan<SpanWriter>(in, y, e, gu, gv, true);
    e.Step();
  }
}

}  // namespace engine
