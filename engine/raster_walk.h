// The triangle walk shared by every span writer.
//
// A span writer is a type with
//   static void Write(const TriangleParameters& in, int row, int column, int count,
//                     Fixed24 u, Fixed24 v, Fixed24 gu, Fixed24 gv);
// that writes `count` pixels of `row` from `column` rightwards, starting with the accumulators
// u, v and adding gu, gv after each pixel. row is 0..199, column >= 0, column + count <= 319.
//
// The walk itself carries any number of values from the corners (Walk): each value moves along
// the edges and across the spans by the same rules as u and v, on its own, so a writer that
// reads two pictures at once (the torus's light map and texture) gets, for each, exactly what
// a walk of that picture's (u, v) alone would give.
//
// The rules a reader can check against the pictures:
//  - the top vertex's row gets no pixel unless the top is flat (both edges start at its x);
//  - the bottom row is drawn; column 319 is never written (right end limited to 320, exclusive);
//  - a span of coordinates left <= x < right lands in columns left - 1 .. right - 2;
//  - the upper part starts each span at the edge value rounded down, the lower part at the exact
//    edge value with its fraction;
//  - slopes truncate towards zero, so an edge can end one unit short of the far vertex.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "engine/fixed.h"
#include "engine/raster.h"

namespace engine {

// A corner as the walk sees it: its place on the screen and the values it carries.
template <int N>
struct WalkCorner {
  std::int16_t x, y;
  std::array<std::int16_t, N> values;
};

// The 8.24 accumulators of a span, one per value carried.
template <int N>
using SpanValues = std::array<Fixed24, N>;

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

// The edges' values in 16.16: x, and the values a walk carries to the pixels (u and v for the
// engine's span writers), each moving on its own by its own slope.
template <int N>
struct Edges {
  Fixed16 xShort, xLong, dxShort, dxLong;
  std::array<Fixed16, N> valueShort, valueLong, slopeShort, slopeLong;

  // n rows at once. Every value wraps modulo 2^32, so one product is exactly n additions.
  void Skip(std::uint32_t n) {
    for (int i = 0; i < N; ++i) {
      valueShort[i] += slopeShort[i] * n;
      valueLong[i] += slopeLong[i] * n;
    }
    xShort += dxShort * n;
    xLong += dxLong * n;
  }

  void Step() {
    for (int i = 0; i < N; ++i) {
      valueShort[i] += slopeShort[i];
      valueLong[i] += slopeLong[i];
    }
    xShort += dxShort;
    xLong += dxLong;
  }
};

// Inlined into the walk's row loops, so the edges stay where the loop keeps them.
template <int N, bool exactStart, class Spans>
[[gnu::always_inline]] inline void DrawSpan(Spans& spans, int row, const Edges<N>& e,
                                            const SpanValues<N>& gradient) {
  const int a = IntegerPart(e.xLong);
  const int b = IntegerPart(e.xShort);
  int left, right;
  const std::array<Fixed16, N>* edge;
  if (a < b) {
    left = a, right = b, edge = &e.valueLong;
  } else {  // equal ends take the short edge
    left = b, right = a, edge = &e.valueShort;
  }
  // The span is empty when, with left raised to 1 and right lowered to the screen's width,
  // nothing is left: left at the width or beyond, or right not beyond left or 1.
  if (left >= display::kScreenWidth || right <= left || right <= 1) return;
  SpanValues<N> start;
  for (int i = 0; i < N; ++i)
    start[i] = exactStart ? StartExact((*edge)[i]) : StartRounded((*edge)[i]);
  // Clipped on the left: the span restarts at coordinate 1 (column 0), but the accumulators
  // advance by -left steps, not 1 - left. That is no off-by-one: the first pixel written takes
  // the value of coordinate 0, so a clipped span reads one step behind the same span unclipped,
  // as the pictures have always shown it.
  if (left < 1) {
    const auto steps = static_cast<std::uint32_t>(-left);
    for (int i = 0; i < N; ++i) start[i] += gradient[i] * steps;
    left = 1;
  }
  if (right > display::kScreenWidth) right = display::kScreenWidth;
  spans(row, left - 1, right - left, start, gradient);  // coordinate x lands in column x - 1
}

}  // namespace raster_detail

// How the walk passes the rows above the screen, which draw nothing but move the edges. A
// projected corner can lie 16000 rows above the top, so stepping them one by one would cost a
// face far more than its 200 visible rows; Skipped moves the edges over them at once. Walked
// steps them row by row, the plain walk that Skipped must match span for span.
enum class RowsAbove { Skipped, Walked };

// The walk of one triangle with N values carried from its corners: each visible span goes to
//   spans(row, column, count, start, gradient)
// with the 8.24 start values of its first pixel and the gradients added after each pixel.
template <int N, class Spans, RowsAbove rowsAbove = RowsAbove::Skipped>
void Walk(const WalkCorner<N>& v1, const WalkCorner<N>& v2, const WalkCorner<N>& v3, Spans& spans) {
  using namespace raster_detail;
  constexpr int kWidth = display::kScreenWidth, kHeight = display::kScreenHeight;

  // 1. Trivial rejection by columns.
  if (v1.x >= kWidth && v2.x >= kWidth && v3.x >= kWidth) return;
  if (v1.x < 0 && v2.x < 0 && v3.x < 0) return;

  // 2. Top: ties keep the lower-numbered vertex. Bottom: ties take the higher-numbered one.
  const WalkCorner<N>* top = &v1;
  if (v2.y < top->y) top = &v2;
  if (v3.y < top->y) top = &v3;
  const WalkCorner<N>* bottom = &v1;
  if (v2.y >= bottom->y) bottom = &v2;
  if (v3.y >= bottom->y) bottom = &v3;
  const WalkCorner<N>* middle = (&v2 != top && &v2 != bottom)   ? &v2
                                : (&v3 != top && &v3 != bottom) ? &v3
                                                                : &v1;
  const WalkCorner<N>&T = *top, &M = *middle, &B = *bottom;

  // 3. Vertical rejection.
  if (T.y >= kHeight || B.y < 0) return;

  // 4. Edge slopes and starting values.
  Edges<N> e;
  const std::int32_t dy1 = M.y - T.y == 0 ? 1 : M.y - T.y;
  const std::int32_t dy2 = B.y - T.y == 0 ? 1 : B.y - T.y;
  e.dxShort = EdgeSlope(M.x - T.x, dy1);
  e.dxLong = EdgeSlope(B.x - T.x, dy2);
  e.xShort = e.xLong = ToFixed16(T.x);
  for (int i = 0; i < N; ++i) {
    e.slopeShort[i] = EdgeSlope(M.values[i] - T.values[i], dy1);
    e.slopeLong[i] = EdgeSlope(B.values[i] - T.values[i], dy2);
    e.valueShort[i] = e.valueLong[i] = ToFixed16(T.values[i]);
  }

  // 5. One set of horizontal gradients, taken at the middle vertex's row.
  const std::int32_t k = M.y - T.y;
  const auto xLm = static_cast<std::int16_t>(T.x + ProductHigh(e.dxLong, k));
  const std::int32_t width = std::abs(M.x - xLm) == 0 ? 1 : std::abs(M.x - xLm);
  const bool middleRight = M.x >= xLm;
  SpanValues<N> gradient;
  for (int i = 0; i < N; ++i) {
    const auto longAtMiddle =
        static_cast<std::int16_t>(T.values[i] + ProductHigh(e.slopeLong[i], k));
    gradient[i] =
        SpanGradient(middleRight ? M.values[i] - longAtMiddle : longAtMiddle - M.values[i], width);
  }

  // 6. The upper part's end: rows below the screen are never visited, so it stops at the
  // screen's bottom.
  const int middleY = M.y >= kHeight ? kHeight : M.y;

  // 7. Upper part, rows T.y .. middleY - 1.
  if (T.y == middleY) {
    for (int i = 0; i < N; ++i) e.valueShort[i] += e.slopeShort[i];  // the short edge moves onto M
  } else {
    int y = T.y;
    if (rowsAbove == RowsAbove::Skipped && y < 0) {
      const int firstVisible = middleY < 0 ? middleY : 0;
      e.Skip(static_cast<std::uint32_t>(firstVisible - y));
      y = firstVisible;
    } else {
      // The top row: both edges are still at the top vertex's x, so it has no span.
      e.Step();
      ++y;
    }
    for (; y < middleY; ++y) {
      if (y >= 0) DrawSpan<N, false>(spans, y, e, gradient);
      e.Step();
    }
  }

  // 8. Lower part, rows middleY .. B.y (at most the last row, kHeight - 1).
  if (middleY == kHeight) return;
  e.xShort = ToFixed16(M.x);
  const std::int32_t dy3 = B.y - M.y == 0 ? 1 : B.y - M.y;
  e.dxShort = EdgeSlope(B.x - M.x, dy3);
  for (int i = 0; i < N; ++i) {
    e.slopeShort[i] = EdgeSlope(B.values[i] - IntegerPart(e.valueShort[i]), dy3);
  }
  const int bottomY = B.y >= kHeight - 1 ? kHeight - 1 : B.y;
  int y = middleY;
  if (rowsAbove == RowsAbove::Skipped && y < 0) {
    const int firstVisible = bottomY < 0 ? bottomY + 1 : 0;
    e.Skip(static_cast<std::uint32_t>(firstVisible - y));
    y = firstVisible;
  }
  for (; y <= bottomY; ++y) {
    if (y >= 0) DrawSpan<N, true>(spans, y, e, gradient);
    e.Step();
  }
}

// The walk of the triangle in TriangleInput for one of the engine's span writers.
template <class SpanWriter, RowsAbove rowsAbove = RowsAbove::Skipped>
void WalkTriangle() {
  const TriangleParameters& in = TriangleInput;
  const auto corner = [](const TriangleVertex& v) { return WalkCorner<2>{v.x, v.y, {v.u, v.v}}; };
  auto spans = [](int row, int column, int count, const SpanValues<2>& start,
                  const SpanValues<2>& gradient) {
    SpanWriter::Write(TriangleInput, row, column, count, start[0], start[1], gradient[0],
                      gradient[1]);
  };
  Walk<2, decltype(spans), rowsAbove>(corner(in.vertex1), corner(in.vertex2), corner(in.vertex3),
                                      spans);
}

}  // namespace engine
