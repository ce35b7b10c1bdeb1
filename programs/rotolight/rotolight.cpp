// rotolight's tables, layers, grit addition, composition and report; see rotolight.h.
#include "programs/rotolight/rotolight.h"

#include <cmath>

#include "display/gather.h"
#include "display/shadetable.h"
#include "display/video.h"
#include "display/words.h"
#include "pc/arithmetic.h"
#include "pc/extended.h"
#include "pc/files.h"

namespace rotolight {

using pc::RoundHalfEven;

std::array<std::int16_t, 256> RotSine{};
std::array<std::int16_t, 256> ZoomTable{};
std::array<std::uint8_t, 256> WarpTable{};
std::uint8_t Spin = 0;
std::uint32_t FrameCount = 0;

namespace {

// sin(i * pi / 128), the angle exact as a fraction of the half turn: in double precision the
// tables round to the same entries as the extended-precision formulas (the tests hold all 256).
double Sine(int i) {
  return pc::SinPi(i, 128);
}

constexpr std::uint8_t kLightZoomAngle = 1;  // the light layer always has scale ZoomTable[1]
constexpr int kLightOrigin = 228;

std::uint16_t Wrap16(std::int32_t value) {
  return static_cast<std::uint16_t>(value);
}

// A := RotSine[a] * Z >> 8 and B := RotSine[a + 64] * Z >> 8, products in 32 bits, the shift
// arithmetic (towards minus infinity).
void RotateAndScale(std::uint8_t angle, std::int16_t zoom, std::int16_t& a, std::int16_t& b) {
  const std::int32_t sine = RotSine[angle];
  const std::int32_t cosine = RotSine[static_cast<std::uint8_t>(angle + 64)];
  a = static_cast<std::int16_t>(sine * zoom >> 8);
  b = static_cast<std::int16_t>(cosine * zoom >> 8);
}

}  // namespace

void BuildTables() {
  for (int i = 0; i < 256; ++i) {
    RotSine[i] = static_cast<std::int16_t>(RoundHalfEven(Sine(i) * 256));
  }
  for (int i = 0; i < 256; ++i) {
    // Only the second sine is scaled; the signed value -129..129 is kept modulo 256.
    const int warp = RoundHalfEven(Sine(i) + Sine(2 * i) * 128);
    WarpTable[i] = static_cast<std::uint8_t>(warp);
  }
  for (int i = 0; i < 256; ++i) {
    // A scale with 8 fraction bits: 256 is one texel per pixel.
    ZoomTable[i] = static_cast<std::int16_t>(RoundHalfEven(std::fabs(Sine(i) + 1) * 256 * 2) + 100);
  }
}

Stepping StoneStepping(std::uint8_t angle, std::uint8_t cx, std::uint8_t cy) {
  Stepping s{};
  RotateAndScale(angle, ZoomTable[angle], s.A, s.B);
  s.uS = Wrap16(-(cx * s.A));
  s.vS = Wrap16(-(cy * s.B));
  return s;
}

Stepping LightStepping(std::uint8_t angle) {
  Stepping s{};
  RotateAndScale(angle, ZoomTable[kLightZoomAngle], s.A, s.B);
  s.uS = Wrap16(-(kLightOrigin * s.A));
  s.vS = Wrap16(-(kLightOrigin * s.B));
  return s;
}

namespace {

// The walk both layers share: rows top to bottom, (u, v) stepping by (A, B) per pixel and
// (-B, A) per row. RowOffsets (y, u, v, offsets) gives the texel offsets of a row whose first
// pixel has (u, v), pixel x at (u + x * A, v + x * B) modulo 65536, which is exactly where x
// steps take it; the texels are then gathered four to a 32-bit store.
template <class RowOffsets>
void DrawLayer(Picture picture, Picture texture, const Stepping& s, RowOffsets rowOffsets) {
  std::uint8_t* const target = picture.data();
  const std::uint8_t* const source = texture.data();
  const auto b = static_cast<std::uint16_t>(s.B), a = static_cast<std::uint16_t>(s.A);
  std::uint16_t rowU = s.uS, rowV = s.vS;
  std::uint16_t offsets[display::kScreenWidth];
  for (int y = 0; y < display::kScreenHeight; ++y) {
    rowOffsets(y, rowU, rowV, offsets);
    display::GatherFours(source, offsets, display::kScreenWidth,
                         target + y * display::kScreenWidth);
    rowU = static_cast<std::uint16_t>(rowU - b);
    rowV = static_cast<std::uint16_t>(rowV + a);
  }
}

}  // namespace

void DrawStoneLayer(Picture target, Picture stone, std::uint8_t angle, std::uint8_t cx,
                    std::uint8_t cy) {
  const Stepping s = StoneStepping(angle, cx, cy);
  const auto a = static_cast<std::uint16_t>(s.A), b = static_cast<std::uint16_t>(s.B);
  DrawLayer(target, stone, s,
            [a, b](int, std::uint16_t u0, std::uint16_t v0, std::uint16_t* offsets) {
              for (int x = 0; x < display::kScreenWidth; ++x) {
                const auto u = static_cast<std::uint16_t>(u0 + x * a);
                const auto v = static_cast<std::uint16_t>(v0 + x * b);
                // Texel (U, V) = the high bytes of (u, v): row V, column U.
                offsets[x] = static_cast<std::uint16_t>((v & 0xFF00) | (u >> 8));
              }
            });
}

void DrawLightLayer(Picture target, Picture light, std::uint8_t angle) {
  const Stepping s = LightStepping(angle);
  const auto a = static_cast<std::uint16_t>(s.A), b = static_cast<std::uint16_t>(s.B);
  std::uint8_t columnWarp[display::kScreenWidth];
  for (int x = 0; x < display::kScreenWidth; ++x) columnWarp[x] = WarpTable[(323 - x) & 0xFF];
  DrawLayer(target, light, s,
            [a, b, &columnWarp](int y, std::uint16_t u0, std::uint16_t v0, std::uint16_t* offsets) {
              // The row warp is a whole number of texel rows: added to v's high byte, it moves
              // the texel row (V + warp) mod 256 as adding it to V would.
              const auto warped = static_cast<std::uint16_t>(v0 + (WarpTable[200 - y] << 8));
              for (int x = 0; x < display::kScreenWidth; ++x) {
                const auto u = static_cast<std::uint16_t>(u0 + x * a);
                const auto v = static_cast<std::uint16_t>(warped + x * b);
                // The column is the warp minus U, so the light runs mirrored across the screen.
                const auto column = static_cast<std::uint8_t>(columnWarp[x] - (u >> 8));
                offsets[x] = static_cast<std::uint16_t>((v & 0xFF00) | column);
              }
            });
}

void AddGrit(Picture lightPicture, Picture gritPicture) {
  std::uint8_t* const light = lightPicture.data();
  const std::uint8_t* const grit = gritPicture.data();
  // One 32-bit addition per four pixels: a byte sum above 255 would carry into the pixel to its
  // right, which valid pictures (sums below 64) never reach. Each word is read and written at its
  // own offset only, so the order is free: upwards, which clang vectorises (for the browser)
  // where it leaves the downward loop of the original word by word, five times slower.
  for (int offset = 4; offset < display::kPictureBytes; offset += 4) {
    display::StoreLittle32(light + offset, display::LoadLittle32(light + offset) +
                                               display::LoadLittle32(grit + offset));
  }
}

void DrawFrame(Picture lightTexture, Picture stoneTexture, const std::uint8_t* shade) {
  ++Spin;
  DrawLightLayer(display::Buffer1, lightTexture, Spin);
  // The stone layer turns the other way, and its zoom follows its own angle.
  DrawStoneLayer(display::Buffer2, stoneTexture, static_cast<std::uint8_t>(43 - Spin), 160, 100);
  AddGrit(display::Buffer1, display::Buffer3);
  shadetable::ShadePictures(display::Buffer1, display::Buffer2, shade, display::ScreenBase);
  ++FrameCount;
}

std::string FrameRateReport(std::uint32_t frames, std::uint32_t ticks) {
  long long rate = 0;
  if (ticks != 0) {
    // In extended precision, each step rounded: 18.2 is 182 / 10 rounded, as the constant is.
    using pc::Extended;
    const Extended perSecond = Extended::FromInteger(182) / Extended::FromInteger(10);
    const Extended seconds = Extended::FromInteger(ticks) / perSecond;
    rate = (Extended::FromInteger(frames) / seconds).Nearest();
  }
  return "rammer per sekund:" + std::to_string(rate);
}

ShadeFile ReadShadeFile(const std::string& name, std::uint8_t* table) {
  const pc::FileRead read = pc::ReadFilePrefix(name, table, shadetable::kShadeTableBytes);
  switch (read.outcome) {
    case pc::FileRead::Missing:
      return ShadeFile::Missing;
    case pc::FileRead::Unreadable:
      return ShadeFile::Unreadable;
    case pc::FileRead::Read:
      break;
  }
  return read.bytes == shadetable::kShadeTableBytes ? ShadeFile::Loaded : ShadeFile::TooShort;
}

}  // namespace rotolight
