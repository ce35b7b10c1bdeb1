// The limit kernels: the tightest plain C++ of each per-pixel loop the programs' frames are made
// of, written once here so that every frame can be timed beside what its loops cost at the least.
// Each kernel does exactly the work of one pass of a frame, on the same inputs, and the harness
// holds its output against the program's (checks.cpp) before anything is timed: a kernel that
// did less work than the pass it stands for would fail there.
//
// They are plain loops on raw pointers, forward, written in the fastest shape found for each
// pass: the gathers of whole screens (rotozoom, compose) work out a row's offsets first, many at
// once, then fetch four pixels to a store; the other passes are one plain loop each, which the
// compiler vectorises where the pixels do not depend on each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench::kernels {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;

// out[0..63999] := value.
void Fill(std::uint8_t* out, std::uint8_t value);

// out[p] := table[min(levels[p], 63) << 8 | colours[p]] for all 64000 pixels.
void Compose(const std::uint8_t* levels, const std::uint8_t* colours, const std::uint8_t* table,
             std::uint8_t* out);

// A layer turned and scaled over a 256x256 texture: at pixel (x, y), u = u0 + x*a - y*b and
// v = v0 + x*b + y*a (16 bits, 8 fraction bits), the texel at row v >> 8, column u >> 8.
struct Rotation {
  std::uint16_t u0, v0;
  std::int16_t a, b;
};
void Rotozoom(const std::uint8_t* texture, const Rotation& r, std::uint8_t* out);

// The same with a row offset rowWarp[y] added to the texel row and the column mirrored about
// columnWarp[x]: the texel at row (v >> 8) + rowWarp[y], column columnWarp[x] - (u >> 8).
void WarpedRotozoom(const std::uint8_t* texture, const Rotation& r, const std::uint8_t* rowWarp,
                    const std::uint8_t* columnWarp, std::uint8_t* out);

// The 32-bit words of light at byte offsets 4, 8, ..., 63996 += those of grit.
void AddWords(std::uint8_t* light, const std::uint8_t* grit);

// Pixels 1..63999: w = wave[2 * radius[d]], s = (d + 100 - w) mod 65536, the texel at
// ((depth[s] << 8 | angle[s]) + offset) mod 65536. The maps are 65536 bytes.
void TunnelGather(const std::uint8_t* radius, const std::uint8_t* depth, const std::uint8_t* angle,
                  const std::uint8_t* wave, std::uint16_t offset, const std::uint8_t* texture,
                  std::uint8_t* screen);

// One span of a triangle: count pixels from byte offset `offset`, with 8.24 accumulators u and v
// stepping by gu and gv, each pixel the texel at row top(v), column top(u).
struct Span {
  std::uint32_t offset, count;
  std::uint32_t u, v, gu, gv;
};
void Spans(const std::vector<Span>& spans, const std::uint8_t* texture, std::uint8_t* target);

// Pixels 1..63999 of glow := glow - 3, or 0 for 3 and below.
void FadeGlow(std::uint8_t* glow);

// For even offsets 2..63996: the 16-bit words of source and second added with wrap-around and
// each byte of the sum halved, into out.
void Blend(const std::uint8_t* source, const std::uint8_t* second, std::uint8_t* out);

// A scaled lens image added into the glow: size pixels across centred on (x, y), each non-zero
// lens pixel v making d := min((2v + d) mod 256, 78); rows 1..198 and columns 0..319 only.
struct Spot {
  std::int16_t x, y, size;
};
void Spots(const std::vector<Spot>& spots, const std::uint8_t* lens, std::uint8_t* glow);

}  // namespace bench::kernels
