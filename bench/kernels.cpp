// The limit kernels; see kernels.h.
#include "bench/kernels.h"

#include <algorithm>
#include <cstring>

namespace bench::kernels {

void Fill(std::uint8_t* out, std::uint8_t value) {
  for (int p = 0; p < kPixels; ++p) out[p] = value;
}

namespace {

// A gather runs fastest in two steps a row: the row's offsets first, in a loop of arithmetic
// alone that the compiler runs on many pixels at once, then the fetches, four to a store.
void Fetch(const std::uint8_t* source, const std::uint16_t* offsets, std::uint8_t* out) {
  // The width is a multiple of 4, so 80 stores fill a row exactly. Any 16-bit offset may occur in
  // general, so a source must hold every offset its caller can build.
  for (int x = 0; x < kWidth; x += 4) {
    std::uint32_t word = 0;
    // The first texel goes into the lowest byte, which a little-endian machine stores first:
    // texels 1, 2, 3, 4 form 0x04030201 and land in that order from left to right.
    for (int k = 0; k < 4; ++k) word |= std::uint32_t{source[offsets[x + k]]} << 8 * k;
    std::memcpy(out + x, &word, 4);
  }
}

}  // namespace

void Compose(const std::uint8_t* levels, const std::uint8_t* colours, const std::uint8_t* table,
             std::uint8_t* out) {
  std::uint16_t offsets[kWidth];
  for (int row = 0; row < kPixels; row += kWidth) {
    for (int x = 0; x < kWidth; ++x) {
      // Level 70 with colour 5 is held to 63 and gives 63 * 256 + 5 = 16133. The largest offset is
      // 16383, so only the first 16384 table bytes are read.
      offsets[x] = static_cast<std::uint16_t>(std::min<unsigned>(levels[row + x], 63) << 8 |
                                              colours[row + x]);
    }
    Fetch(table, offsets, out + row);
  }
}

void Rotozoom(const std::uint8_t* texture, const Rotation& r, std::uint8_t* out) {
  // Taken as unsigned, a negative step becomes its 16-bit complement and the sums wrap to the
  // right value: -2 is 65534, and 256 + 65534 wraps to 254.
  const auto a = static_cast<std::uint16_t>(r.a), b = static_cast<std::uint16_t>(r.b);
  std::uint16_t rowU = r.u0, rowV = r.v0, offsets[kWidth];
  for (int y = 0; y < kHeight; ++y, out += kWidth) {
    for (int x = 0; x < kWidth; ++x) {
      const auto u = static_cast<std::uint16_t>(rowU + x * a);
      const auto v = static_cast<std::uint16_t>(rowV + x * b);
      // v keeps its integer byte in place as the texel row. With u = 0x0380 and v = 0x0540 the
      // offset is 0x0503: row 5, column 3.
      offsets[x] = static_cast<std::uint16_t>((v & 0xFF00) | (u >> 8));
    }
    Fetch(texture, offsets, out);
    // One line down is a step at right angles to the step along the row, hence -b and +a. The
    // casts keep the wrap-around at the texture's edges.
    rowU = static_cast<std::uint16_t>(rowU - b);
    rowV = static_cast<std::uint16_t>(rowV + a);
  }
}

void WarpedRotozoom(const std::uint8_t* texture, const Rotation& r, const std::uint8_t* rowWarp,
                    const std::uint8_t* columnWarp, std::uint8_t* out) {
  const auto a = static_cast<std::uint16_t>(r.a), b = static_cast<std::uint16_t>(r.b);
  std::uint16_t rowU = r.u0, rowV = r.v0, offsets[kWidth];
  for (int y = 0; y < kHeight; ++y, out += kWidth) {
    // The row offset is a whole texel: added to v's integer byte once per row.
    const auto v0 = static_cast<std::uint16_t>(rowV + (rowWarp[y] << 8));
    for (int x = 0; x < kWidth; ++x) {
      const auto u = static_cast<std::uint16_t>(rowU + x * a);
      const auto v = static_cast<std::uint16_t>(v0 + x * b);
      // The byte cast wraps the mirrored column: warp 5 less column 10 is -5, which becomes 251.
      // Without it a negative value would spoil the row bits.
      offsets[x] = static_cast<std::uint16_t>((v & 0xFF00) |
                                              static_cast<std::uint8_t>(columnWarp[x] - (u >> 8)));
    }
    Fetch(texture, offsets, out);
    rowU = static_cast<std::uint16_t>(rowU - b);
    rowV = static_cast<std::uint16_t>(rowV + a);
  }
}

void AddWords(std::uint8_t* light, const std::uint8_t* grit) {
  for (int o = 4; o < kPixels; o += 4) {
    std::uint32_t l, g;
    std::memcpy(&l, light + o, 4);
    std::memcpy(&g, grit + o, 4);
    // A whole-word sum lets a carry run into the next byte: 0xF0 + 0x20 leaves 0x10 and adds 1 to
    // the byte above. Adding byte by byte would give another picture.
    l += g;
    std::memcpy(light + o, &l, 4);
  }
}

void TunnelGather(const std::uint8_t* radius, const std::uint8_t* depth, const std::uint8_t* angle,
                  const std::uint8_t* wave, std::uint16_t offset, const std::uint8_t* texture,
                  std::uint8_t* screen) {
  for (int d = 1; d < kPixels; ++d) {
    // The 16-bit wrap matters near the top: d = 1 with wave 200 gives -99, read as 65437, which
    // lies beyond the 64000 visible pixels.
    const auto s = static_cast<std::uint16_t>(d + 100 - wave[2 * radius[d]]);
    screen[d] = texture[static_cast<std::uint16_t>((depth[s] << 8 | angle[s]) + offset)];
  }
}

void Spans(const std::vector<Span>& spans, const std::uint8_t* texture, std::uint8_t* target) {
  for (const Span& s : spans) {
    std::uint8_t* out = target + s.offset;
    // The accumulators wrap at 32 bits, which is 256 texels, so the texture repeats. u =
    // 0x0A800000 and v = 0x05000000 read offset 0x050A. Spans may overlap, and the later one in
    // the list wins.
    std::uint32_t u = s.u, v = s.v;
    for (std::uint32_t i = 0; i < s.count; ++i, u += s.gu, v += s.gv) {
      out[i] = texture[(v >> 24) << 8 | u >> 24];
    }
  }
}

void FadeGlow(std::uint8_t* glow) {
  for (int p = 1; p < kPixels; ++p) glow[p] = glow[p] > 3 ? glow[p] - 3 : 0;
}

void Blend(const std::uint8_t* source, const std::uint8_t* second, std::uint8_t* out) {
  for (int w = 2; w <= kPixels - 4; w += 2) {
    std::uint16_t a, b;
    std::memcpy(&a, source + w, 2);
    std::memcpy(&b, second + w, 2);
    // Halving the 16-bit sum and dropping bit 7 halves each byte: bit 8 is the high byte's own.
    const auto halves = static_cast<std::uint16_t>((a + b) >> 1 & 0x7F7F);
    std::memcpy(out + w, &halves, 2);
  }
}

void Spots(const std::vector<Spot>& spots, const std::uint8_t* lens, std::uint8_t* glow) {
  constexpr int kLensWidth = 64;
  for (const Spot& s : spots) {
    // The size must not be 0, as it divides below. Size 23 reaches 8 rows up and down and 11
    // columns to each side: 17 rows by 23 columns.
    const int top = s.y - s.size * 24 / 64, bottom = s.y + s.size * 23 / 64;
    const int left = s.x - s.size * 32 / 64, right = s.x + s.size * 31 / 64;
    // Lens pixels per glow pixel in 64ths. Size 23 gives 178, so its last column reads 22 * 178 >>
    // 6 = 61, still inside the lens.
    const int step = 4096 / s.size;
    const int firstColumn = std::max(left, 0), lastColumn = std::min(right, kWidth - 1);
    for (int row = std::max(top, 1); row <= std::min(bottom, kHeight - 2); ++row) {
      const std::uint8_t* source = lens + ((row - top) * step >> 6) * kLensWidth;
      std::uint8_t* out = glow + row * kWidth;
      // A spot cut off at the left starts part way into the lens: with left = -5 and step 178 the
      // first lens column is 890 >> 6 = 13.
      int accumulator = (firstColumn - left) * step;
      for (int column = firstColumn; column <= lastColumn; ++column, accumulator += step) {
        const int value = source[accumulator >> 6];
        if (value == 0) continue;
        // The wrap comes before the cap: lens 100 on glow 60 makes 260, so 4, while lens 30 on
        // glow 30 makes 90, so 78.
        const int sum = (2 * value + out[column]) & 0xFF;
        out[column] = static_cast<std::uint8_t>(std::min(sum, 78));
      }
    }
  }
}

}  // namespace bench::kernels
