// tunnel's maps, wave tables and composition; see tunnel.h.
#include "programs/tunnel/tunnel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "pc/arithmetic.h"
#include "pc/extended.h"
#include "pc/timer.h"

namespace tunnel {

using pc::RoundHalfEven;

std::array<std::uint8_t, 512> WaveTable{};
std::uint8_t Twist = 0;
std::uint8_t Scroll = 0;
std::uint16_t Phase = 0;
std::int16_t Swing = 0;

namespace {

using pc::CosPi;
using pc::SinPi;

std::uint8_t LowByte(long long value) {
  return static_cast<std::uint8_t>(value);
}

// t: the tick counter read as a signed 32-bit number, afresh at every use.
std::int32_t TicksNow() {
  return static_cast<std::int32_t>(pc::timer::TickCount());
}

// The squared distance from the centre in 16-bit arithmetic: the corners' 35600 wraps to
// -29936, and the absolute value of that is what the maps measure.
int WrappedSquare(int dx, int dy) {
  const auto s = static_cast<std::int16_t>(dy * dy + dx * dx);
  return std::abs(static_cast<int>(s));
}

template <class PixelValue>
void FillMap(int cx, int cy, Picture map, PixelValue value) {
  std::uint8_t* const target = map.data();
  for (int y = 0; y < display::kScreenHeight; ++y) {
    for (int x = 0; x < display::kScreenWidth; ++x) {
      target[y * display::kScreenWidth + x] = value(x - cx, y - cy, x, y);
    }
  }
}

}  // namespace

void MakeAngleMap(int cx, int cy, Picture target, int factor) {
  FillMap(cx, cy, target, [cx, cy, factor](int dx, int dy, int x, int y) {
    const int divisor = dy == 0 ? 1 : dy;  // the centre row uses the row below's divisor
    // In double precision, which rounds every pixel of the map as extended precision does.
    const long long q = RoundHalfEven<long long>(std::atan(static_cast<double>(dx) / divisor) *
                                                 256 / std::numbers::pi);
    int b = LowByte(q) >> 1;  // 0..127
    if (x > cx || (x == cx && y > cy)) b += 128;
    return LowByte(static_cast<long long>(b) * factor);
  });
}

// The distance maps in double precision, which round every square s the maps have (0 to 32768)
// as the extended-precision formulas do (the tests go through all of them): the root of a whole
// number is never a half, nor is that root divided by 1.4 (s would be 0.49 times an odd square).
void MakeDepthMap(int cx, int cy, Picture target, int numerator) {
  FillMap(cx, cy, target, [numerator](int dx, int dy, int, int) {
    long long r = RoundHalfEven<long long>(std::sqrt(static_cast<double>(WrappedSquare(dx, dy))));
    if (r == 0) r = 1;
    return LowByte(numerator / r);
  });
}

void MakeRadiusMap(int cx, int cy, Picture target) {
  FillMap(cx, cy, target, [](int dx, int dy, int, int) {
    long long r =
        RoundHalfEven<long long>(std::sqrt(static_cast<double>(WrappedSquare(dx, dy))) / 1.4);
    if (r == 0) r = 1;
    return LowByte(r);
  });
}

// The waves are sines and cosines of whole multiples of pi/512 and the like: taken as exact
// fractions of the half turn, in double precision, they round to the same bytes as the
// extended-precision formulas at every tick (the tests go through every tick of a period and
// past ten million), and they do not drift as the tick count grows.
//
// CosPi(p, q) depends on p only through its residue modulo 2q, so the cosines the tables take
// are worked out once, by the same calls, and each frame looks them up instead of taking 512
// sines.
namespace {

struct WaveCosines {
  std::array<double, 1024> ripple;  // cos(j pi / 512) for every residue j
  // For k = Twist + i, 0..510: cos(2k pi / 85), cos(k pi / 16), cos(k pi / 32), cos(k pi / 64).
  std::array<double, 511> edge85, edge16, edge32, edge64;
};

const WaveCosines& Cosines() {
  static const WaveCosines cosines = [] {
    WaveCosines c;
    for (int j = 0; j < 1024; ++j) c.ripple[j] = CosPi(j, 512);
    for (int k = 0; k <= 510; ++k) {
      c.edge85[k] = CosPi(2 * k, 85);
      c.edge16[k] = CosPi(k, 16);
      c.edge32[k] = CosPi(k, 32);
      c.edge64[k] = CosPi(k, 64);
    }
    return c;
  }();
  return cosines;
}

}  // namespace

void BuildEdgeTable() {
  const WaveCosines& c = Cosines();
  const double swing = Swing;
  for (int i = 0; i < 256; ++i) {
    const int k = Twist + i;  // Twist read as unsigned
    double value;
    if (Phase <= 127) {  // cos(k pi / 42.5) is cos(2k pi / 85)
      value = Swing > 0 ? c.edge85[k] * swing * 2 : c.edge16[k] * swing;
    } else if (Phase <= 255) {
      value = Swing > 0 ? std::fabs(c.edge85[k] * swing * 2) : c.edge32[k] * swing;
    } else {
      value = Swing > 0 ? -std::fabs(c.edge32[k] * swing) : c.edge64[k] * swing * 2;
    }
    EdgeTable()[i] = LowByte(RoundHalfEven<long long>(value));
  }
}

void UpdateWaves() {
  Twist = LowByte(RoundHalfEven<long long>(CosPi(TicksNow(), 510) * 100));  // cos(t/255/2 pi)
  const std::array<double, 1024>& cosine = Cosines().ripple;
  for (int i = 0; i < 256; ++i) {
    // cos((i - t) pi / 512): i - t modulo 1024, which 32-bit wrapping keeps
    const std::uint32_t j =
        (static_cast<std::uint32_t>(i) - static_cast<std::uint32_t>(TicksNow())) & 1023u;
    RippleTable()[i] = LowByte(RoundHalfEven<long long>(cosine[j] * 100 / (i / 16 + 1)) + 100);
  }
  Phase = static_cast<std::uint16_t>(TicksNow() / 2 % 384);
  if (TicksNow() > 127) {
    // sin(t / 2 / 64 * pi)
    Swing = static_cast<std::int16_t>(RoundHalfEven<long long>(SinPi(TicksNow(), 128) * 40));
    BuildEdgeTable();
  }
  Scroll = static_cast<std::uint8_t>(static_cast<std::uint32_t>(TicksNow()) * 2);
}

void ComposeTunnel(Picture screenPicture, Picture radiusPicture, Picture depthPicture,
                   Picture anglePicture, Picture texturePicture) {
  std::uint8_t* const screen = screenPicture.data();
  const std::uint8_t* const radiusMap = radiusPicture.data();
  const std::uint8_t* const depthMap = depthPicture.data();
  const std::uint8_t* const angleMap = anglePicture.data();
  const std::uint8_t* const texture = texturePicture.data();
  const auto offset = static_cast<std::uint16_t>(Scroll << 8 | Twist);
  for (int d = display::kPictureBytes - 1; d >= 1; --d) {
    const std::uint8_t wave = WaveTable[2 * radiusMap[d]];
    const auto s = static_cast<std::uint16_t>(d + 100 - wave);
    // One 16-bit addition: a carry out of the column byte raises the row by one.
    const auto index = static_cast<std::uint16_t>((depthMap[s] << 8 | angleMap[s]) + offset);
    screen[d] = texture[index];
  }
}

}  // namespace tunnel
