// The two texture span writers; see texture.h.
#include "engine/texture.h"

#include "display/words.h"
#include "engine/messages.h"
#include "engine/raster_walk.h"

namespace engine {

display::Picture OffsetMapU;
display::Picture OffsetMapV;

namespace {

// Two bytes joined into one 16-bit offset: every (u, v) is inside the 65536-byte source.
std::uint8_t Texel(const std::uint8_t* source, Fixed24 u, Fixed24 v) {
  return source[(static_cast<unsigned>(TopByte(v)) << 8) | TopByte(u)];
}

// count mod 4 single pixels, then groups of four stored with one 32-bit write, the leftmost
// pixel in the lowest byte.
//
// The grouping is observable only when the source is the target itself (or shares bytes with
// it): a single pixel is written before the next one is read, but a group's four texels are all
// read before any of them is written, so a texel read from a pixel of the same group still has
// its old value. With separate pictures a one-pixel loop would draw exactly the same; with one
// picture it would not, so the grouping is part of what this writer draws.
struct TexturedSpan {
  static void Write(const TriangleParameters& in, int row, int column, int count, Fixed24 u,
                    Fixed24 v, Fixed24 gu, Fixed24 gv) {
    const std::uint8_t* const source = in.source.data();
    std::uint8_t* out = in.target.data() + row * display::kScreenWidth + column;
    for (int i = count % 4; i > 0; --i, u += gu, v += gv) *out++ = Texel(source, u, v);
    for (int i = count / 4; i > 0; --i, out += 4) {
      std::uint32_t group = 0;
      for (int shift = 0; shift < 32; shift += 8, u += gu, v += gv) {
        group |= static_cast<std::uint32_t>(Texel(source, u, v)) << shift;
      }
      display::StoreLittle32(out, group);
    }
  }
};

// One pixel at a time: the offset maps are read at the very pixel written.
struct DisplacedSpan {
  static void Write(const TriangleParameters& in, int row, int column, int count, Fixed24 u,
                    Fixed24 v, Fixed24 gu, Fixed24 gv) {
    const std::uint8_t* const source = in.source.data();
    const std::uint8_t* const mapU = OffsetMapU.data();
    const std::uint8_t* const mapV = OffsetMapV.data();
    std::uint8_t* const target = in.target.data();
    const int first = row * display::kScreenWidth + column;
    for (int o = first; o < first + count; ++o, u += gu, v += gv) {
      // 8-bit sums: the offset m - 63 wraps within the source's 256 columns and rows.
      const auto c = static_cast<std::uint8_t>(TopByte(u) + mapU[o] - 63);
      const auto r = static_cast<std::uint8_t>(TopByte(v) + mapV[o] - 63);
      target[o] = source[(static_cast<unsigned>(r) << 8) | c];
    }
  }
};

}  // namespace

void FillTexturedTriangle() {
  WalkTriangle<TexturedSpan>();
}

void FillDisplacedTriangle() {
  if (!OffsetMapU || !OffsetMapV) {
    FatalError({"Mega fatal error!!!!!",
                "-Offset maps- were not provided!!! Exiting procedure FillDisplacedTriangle"});
  }
  WalkTriangle<DisplacedSpan>();
}

}  // namespace engine
