// The reference walk; see reference_walk.h. Every value is a whole number in 64 bits; a 32-bit
// register is a number in 0 .. 2^32 - 1, reduced with Mod32 after each operation, so no step
// depends on how C++ wraps or shifts.
#include "tests/support/reference_walk.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {
namespace {

constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

std::int64_t Mod32(std::int64_t value) {
  const std::int64_t r = value % kTwo32;
  return r < 0 ? r + kTwo32 : r;
}

std::int64_t Mod(std::int64_t value, std::int64_t m) {
  const std::int64_t r = value % m;
  return r < 0 ? r + m : r;
}

// Bits 16..31 of a register as a signed 16-bit number: the integer part of a 16.16 value.
int High16(std::int64_t reg) {
  const auto h = static_cast<int>(Mod32(reg) / 65536);
  return h >= 32768 ? h - 65536 : h;
}

// Bits 24..31: what a span accumulator stands for at a pixel.
int Top(std::int64_t reg) {
  return static_cast<int>(Mod32(reg) / (std::int64_t{1} << 24));
}

// q(d, n): |d| as a 16-bit number times 2^16, divided by n truncating, with the sign of d.
std::int64_t EdgeSlope(int d, int n) {
  const std::int64_t quotient = Mod(std::abs(d), 65536) * 65536 / n;
  return Mod32(d < 0 ? -quotient : quotient);
}

// g(delta): the low 8 bits of |delta| times 2^24, divided by the width truncating, signed.
std::int64_t SpanGradient(int delta, int width) {
  const std::int64_t quotient = Mod(std::abs(delta), 256) * (std::int64_t{1} << 24) / width;
  return Mod32(delta < 0 ? -quotient : quotient);
}

int AtLeastOne(int n) {
  return n == 0 ? 1 : n;
}

struct EdgePoint {
  std::int64_t x, u, v;  // 16.16 registers
};

class Walk {
 public:
  Walk(ReferenceWriter writer, const ReferenceTriangle& t) : writer_(writer), t_(t) {}

  void Run() {
    const ReferenceCorner* c = t_.corners;
    if (c[0].x > 319 && c[1].x > 319 && c[2].x > 319) return;
    if (c[0].x < 0 && c[1].x < 0 && c[2].x < 0) return;

    int top = 0, bottom = 0;
    for (int i = 1; i < 3; ++i) {
      if (c[i].y < c[top].y) top = i;         // ties keep the lower number
      if (c[i].y >= c[bottom].y) bottom = i;  // ties take the higher number
    }
    int middle = 0;
    for (int i : {1, 2}) {
      if (i != top && i != bottom) {
        middle = i;
        break;
      }
    }
    const ReferenceCorner T = c[top], M = c[middle], B = c[bottom];
    if (T.y > 199 || B.y < 0) return;

    const int dy1 = AtLeastOne(M.y - T.y), dy2 = AtLeastOne(B.y - T.y);
    EdgePoint shortSlope{EdgeSlope(M.x - T.x, dy1), EdgeSlope(M.u - T.u, dy1),
                         EdgeSlope(M.v - T.v, dy1)};
    const EdgePoint longSlope{EdgeSlope(B.x - T.x, dy2), EdgeSlope(B.u - T.u, dy2),
                              EdgeSlope(B.v - T.v, dy2)};
    const EdgePoint start{Mod32(std::int64_t{T.x} * 65536), Mod32(std::int64_t{T.u} * 65536),
                          Mod32(std::int64_t{T.v} * 65536)};
    short_ = long_ = start;

    // The gradients, from the long edge's values at the middle vertex's row.
    const int k = M.y - T.y;
    const int xLm = T.x + High16(longSlope.x * k);
    const int uLm = T.u + High16(longSlope.u * k);
    const int vLm = T.v + High16(longSlope.v * k);
    const int width = AtLeastOne(std::abs(M.x - xLm));
    const bool middleRight = M.x >= xLm;
    gu_ = SpanGradient(middleRight ? M.u - uLm : uLm - M.u, width);
    gv_ = SpanGradient(middleRight ? M.v - vLm : vLm - M.v, width);

    const int middleY = std::min(M.y, 200);
    if (T.y == middleY) {
      short_.u = Mod32(short_.u + shortSlope.u);
      short_.v = Mod32(short_.v + shortSlope.v);
    }
    for (int y = T.y; y < middleY; ++y) {
      if (y >= 0) Span(y, false);
      Step(shortSlope, longSlope);
    }
    if (middleY == 200) return;

    // The lower part starts the short edge again at M's x, and its u and v slopes from the
    // integer parts the edge reached, not from M's own u and v.
    const int dy3 = AtLeastOne(B.y - M.y);
    short_.x = Mod32(std::int64_t{M.x} * 65536);
    shortSlope = {EdgeSlope(B.x - M.x, dy3), EdgeSlope(B.u - High16(short_.u), dy3),
                  EdgeSlope(B.v - High16(short_.v), dy3)};
    for (int y = middleY; y <= std::min(B.y, 199); ++y) {
      if (y >= 0) Span(y, true);
      Step(shortSlope, longSlope);
    }
  }

 private:
  void Step(const EdgePoint& shortSlope, const EdgePoint& longSlope) {
    for (auto [edge, slope] : {std::pair{&short_, &shortSlope}, {&long_, &longSlope}}) {
      edge->x = Mod32(edge->x + slope->x);
      edge->u = Mod32(edge->u + slope->u);
      edge->v = Mod32(edge->v + slope->v);
    }
  }

  // An accumulator's start from an edge register: the integer part alone (upper part), or the
  // register times 2^8 keeping its fraction (lower part).
  static std::int64_t StartValue(std::int64_t edge, bool exact) {
    if (exact) return Mod32(edge * 256);
    return Mod(High16(edge), 256) * (std::int64_t{1} << 24);
  }

  void Span(int y, bool exact) {
    const int a = High16(long_.x), b = High16(short_.x);
    const EdgePoint& from = a < b ? long_ : short_;
    int left = std::min(a, b), right = std::max(a, b);
    std::int64_t u = StartValue(from.u, exact), v = StartValue(from.v, exact);
    if (left < 1) {
      u = Mod32(u + gu_ * -left);
      v = Mod32(v + gv_ * -left);
      left = 1;
    }
    if (left >= 321) return;
    right = std::min(right, 320);
    const int count = right - left;
    if (count < 1) return;
    const int first = y * 320 + left - 1;  // coordinate x lands in column x - 1
    const int singles = writer_ == ReferenceWriter::Textured ? count % 4 : count;
    std::uint8_t group[4];
    for (int j = 0; j < count; ++j) {
      const std::int64_t uj = Mod32(u + gu_ * j), vj = Mod32(v + gv_ * j);
      const std::uint8_t pixel = Pixel(first + j, uj, vj);
      if (j < singles) {
        t_.target[first + j] = pixel;
        continue;
      }
      // Textured groups: all four are read before the first of them is written.
      const int place = (j - singles) % 4;
      group[place] = pixel;
      if (place == 3) std::copy_n(group, 4, t_.target + first + j - 3);
    }
  }

  std::uint8_t Pixel(int offset, std::int64_t u, std::int64_t v) const {
    switch (writer_) {
      case ReferenceWriter::Gouraud:
        return static_cast<std::uint8_t>(Top(v));
      case ReferenceWriter::Textured:
        return t_.source[Top(v) * 256 + Top(u)];
      case ReferenceWriter::Displaced:
        break;
    }
    const auto column = Mod(Top(u) + t_.mapU[offset] - 63, 256);
    const auto row = Mod(Top(v) + t_.mapV[offset] - 63, 256);
    return t_.source[row * 256 + column];
  }

  ReferenceWriter writer_;
  const ReferenceTriangle& t_;
  EdgePoint short_{}, long_{};
  std::int64_t gu_ = 0, gv_ = 0;
};

}  // namespace

void ReferenceFill(ReferenceWriter writer, const ReferenceTriangle& triangle) {
  Walk(writer, triangle).Run();
}

}  // namespace testing_support
