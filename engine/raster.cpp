// The Gouraud span writer and the Gouraud fill entry points; the walk is in raster_walk.h.
#include "engine/raster.h"

#include "display/words.h"
#include "engine/raster_walk.h"

namespace engine {

TriangleParameters TriangleInput{};

namespace {

// Writes the top byte of the v accumulator: count mod 4 single pixels, then groups of four
// assembled into one 32-bit store, the leftmost pixel in the lowest byte. It reads no picture, so
// the grouping never shows in what it draws; it is there for speed alone.
struct GouraudSpan {
  static void Write(const TriangleParameters& in, int row, int column, int count, Fixed24,
                    Fixed24 v, Fixed24, Fixed24 gv) {
    std::uint8_t* out = in.target.data() + row * display::kScreenWidth + column;
    for (int i = count % 4; i > 0; --i, v += gv) *out++ = TopByte(v);
    for (int i = count / 4; i > 0; --i, out += 4) {
      std::uint32_t group = 0;
      for (int shift = 0; shift < 32; shift += 8, v += gv) {
        group |= static_cast<std::uint32_t>(TopByte(v)) << shift;
      }
      display::StoreLittle32(out, group);
    }
  }
};

}  // namespace

void FillGouraudTriangle() {
  WalkTriangle<GouraudSpan>();
}

void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::int16_t x3, std::int16_t y3, std::int16_t c1, std::int16_t c2,
                         std::int16_t c3, display::Picture target) {
  const auto colour = [](std::int16_t c) { return c <= 0 ? std::int16_t{1} : c; };
  TriangleInput.vertex1.x = x1, TriangleInput.vertex1.y = y1, TriangleInput.vertex1.v = colour(c1);
  TriangleInput.vertex2.x = x2, TriangleInput.vertex2.y = y2, TriangleInput.vertex2.v = colour(c2);
  TriangleInput.vertex3.x = x3, TriangleInput.vertex3.y = y3, TriangleInput.vertex3.v = colour(c3);
  TriangleInput.target = target;
  FillGouraudTriangle();
}

}  // namespace engine
