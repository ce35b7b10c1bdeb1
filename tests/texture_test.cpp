// The texture span writers FillTexturedTriangle and FillDisplacedTriangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/raster.h"
#include "engine/texture.h"
#include "tests/support/pictures.h"

namespace {

using namespace engine;

using testing_support::BlankPicture;
using testing_support::Bytes;
using testing_support::Painted;
using testing_support::PictureOf;

// A source whose every texel differs from its neighbours, so a wrong (u, v) shows.
Bytes ScrambledSource() {
  Bytes source = BlankPicture();
  std::uint32_t state = 12345;
  for (std::uint8_t& texel : source) {
    state = state * 1103515245u + 12345u;
    texel = static_cast<std::uint8_t>(1 + (state >> 16) % 255);  // never 0, the background
  }
  return source;
}

struct Corner {
  std::int16_t u, v, x, y;
};

struct Triangle {
  const char* name;
  Corner a, b, c;
};

// Flat tops and bottoms, clipping on every side, long and thin, odd and even span lengths.
constexpr Triangle kTriangles[] = {
    {"ordinary", {10, 20, 30, 20}, {200, 40, 150, 120}, {90, 250, 60, 180}},
    {"flat top", {0, 0, 20, 30}, {255, 0, 281, 30}, {128, 255, 150, 150}},
    {"flat bottom", {50, 60, 100, 10}, {70, 200, 20, 90}, {240, 30, 200, 90}},
    {"clipped left and top", {0, 0, -80, -40}, {255, 10, 120, 60}, {30, 255, -10, 160}},
    {"clipped right and bottom", {5, 5, 250, 150}, {250, 100, 400, 170}, {100, 250, 300, 260}},
    {"thin sliver", {0, 0, 10, 5}, {255, 255, 300, 190}, {128, 3, 12, 8}},
    {"narrow odd spans", {7, 9, 100, 10}, {9, 250, 103, 70}, {200, 100, 105, 140}},
};

void Load(const Triangle& t, Bytes& target, const Bytes& source) {
  TriangleInput.vertex1 = {t.a.u, t.a.v, t.a.x, t.a.y};
  TriangleInput.vertex2 = {t.b.u, t.b.v, t.b.x, t.b.y};
  TriangleInput.vertex3 = {t.c.u, t.c.v, t.c.x, t.c.y};
  TriangleInput.target = PictureOf(target);
  TriangleInput.source = PictureOf(source);
}

class Fillers : public testing::Test {
 protected:
  void TearDown() override {
    OffsetMapU = display::Picture();
    OffsetMapV = display::Picture();
  }
};

TEST_F(Fillers, OneUVFillsTheTriangleWithOneTexel) {
  const Bytes source = ScrambledSource();
  for (const Triangle& t : kTriangles) {
    SCOPED_TRACE(t.name);
    Triangle same = t;
    for (Corner* c : {&same.a, &same.b, &same.c}) c->u = 37, c->v = 201;
    Bytes target = BlankPicture();
    Load(same, target, source);
    FillTexturedTriangle();
    const std::uint8_t texel = source[(201 << 8) + 37];
    Bytes shape = BlankPicture();  // the triangle's pixels, from the Gouraud writer
    Triangle lit = t;
    for (Corner* c : {&lit.a, &lit.b, &lit.c}) c->v = 1;
    Load(lit, shape, source);
    FillGouraudTriangle();
    ASSERT_GT(Painted(shape), 0);
    for (int i = 0; i < 65536; ++i) {
      ASSERT_EQ(target[i], shape[i] != 0 ? texel : 0) << "offset " << i;
    }
  }
}

// The u of the walk is the v of the Gouraud writer: both go through the same edges and the same
// gradient formula.
TEST_F(Fillers, AColumnValuedSourceDrawsTheGouraudPictureOfU) {
  Bytes source = BlankPicture();
  for (int i = 0; i < 65536; ++i) source[i] = static_cast<std::uint8_t>(i & 0xFF);
  for (const Triangle& t : kTriangles) {
    SCOPED_TRACE(t.name);
    Bytes textured = BlankPicture(), gouraud = BlankPicture();
    Load(t, textured, source);
    FillTexturedTriangle();
    Triangle asColour = t;
    for (Corner* c : {&asColour.a, &asColour.b, &asColour.c}) c->v = c->u;
    Load(asColour, gouraud, source);
    FillGouraudTriangle();
    EXPECT_EQ(textured, gouraud);
  }
}

// With the target as its own source, a span that reads the pixel left of the one it writes
// shows the grouping: a single pixel is written before the next is read, but the four of a group
// are all read before any of them is written. The span covers columns 10..31 of row 0 (22
// pixels: 2 singles, 5 groups) and reads column c - 1 for column c; column c held 100 + c.
// A plain one-pixel loop would smear 109 over the whole span.
TEST_F(Fillers, AGroupOfFourReadsItsSourceBeforeWritingAnyOfIt) {
  Bytes picture = BlankPicture();
  for (int c = 0; c < 64; ++c) picture[c] = static_cast<std::uint8_t>(100 + c);
  Bytes expected = picture;
  constexpr std::uint8_t kSpan[22] = {109, 109,             // singles: 109 read twice
                                      109, 112, 113, 114,   // reads 11 (new), 12, 13, 14
                                      114, 116, 117, 118,   // reads 15 (new), 16, 17, 18
                                      118, 120, 121, 122,   // reads 19 (new), 20, 21, 22
                                      122, 124, 125, 126,   // reads 23 (new), 24, 25, 26
                                      126, 128, 129, 130};  // reads 27 (new), 28, 29, 30
  std::copy(std::begin(kSpan), std::end(kSpan), expected.begin() + 10);
  Load({"", {9, 0, 11, 0}, {31, 0, 33, 0}, {20, 0, 22, 1}}, picture, picture);
  FillTexturedTriangle();
  EXPECT_EQ(picture, expected);
}

TEST_F(Fillers, OffsetMapsOf63DrawThePlainTexture) {
  const Bytes source = ScrambledSource();
  Bytes mapU = BlankPicture(63), mapV = BlankPicture(63);
  OffsetMapU = PictureOf(mapU);
  OffsetMapV = PictureOf(mapV);
  for (const Triangle& t : kTriangles) {
    SCOPED_TRACE(t.name);
    Bytes plain = BlankPicture(), displaced = BlankPicture();
    Load(t, plain, source);
    FillTexturedTriangle();
    Load(t, displaced, source);
    FillDisplacedTriangle();
    EXPECT_GT(Painted(plain), 0);
    EXPECT_EQ(displaced, plain);
  }
}

TEST_F(Fillers, OffsetsWrapWithinTheSource) {
  const Bytes source = ScrambledSource();
  struct Case {
    std::int16_t u, v;
    std::uint8_t mapU, mapV;
    int column, row;
  };
  constexpr Case kCases[] = {
      {250, 10, 80, 63, 11, 10},   // 250 + 17 wraps to column 11
      {3, 5, 63, 0, 3, 198},       // 5 - 63 wraps to row 198
      {100, 100, 255, 1, 36, 38},  // +192 and -62
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    Bytes mapU = BlankPicture(c.mapU), mapV = BlankPicture(c.mapV);
    OffsetMapU = PictureOf(mapU);
    OffsetMapV = PictureOf(mapV);
    Bytes target = BlankPicture();
    Load({"", {c.u, c.v, 20, 20}, {c.u, c.v, 80, 20}, {c.u, c.v, 50, 70}}, target, source);
    FillDisplacedTriangle();
    const std::uint8_t texel = source[(c.row << 8) + c.column];
    ASSERT_GT(Painted(target), 0);
    for (std::uint8_t pixel : target) {
      if (pixel != 0) {
        ASSERT_EQ(pixel, texel);
      }
    }
  }
}

// The maps are read at the pixel being written: a map that differs per column shows per column.
TEST_F(Fillers, OffsetMapsAreReadAtThePixelWritten) {
  const Bytes source = ScrambledSource();
  Bytes mapU = BlankPicture(), mapV = BlankPicture(63);
  for (int i = 0; i < 64000; ++i) mapU[i] = static_cast<std::uint8_t>(63 + (i % 320) % 5);
  OffsetMapU = PictureOf(mapU);
  OffsetMapV = PictureOf(mapV);
  Bytes target = BlankPicture();
  Load({"", {40, 90, 10, 10}, {40, 90, 200, 10}, {40, 90, 100, 150}}, target, source);
  FillDisplacedTriangle();
  int checked = 0;
  for (int o = 0; o < 64000; ++o) {
    if (target[o] == 0) continue;
    ASSERT_EQ(target[o], source[(90 << 8) + 40 + (o % 320) % 5]) << o;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(Fillers, DisplacedWithoutMapsStops) {
  const Bytes source = ScrambledSource();
  Bytes target = BlankPicture();
  Load(kTriangles[0], target, source);
  EXPECT_EXIT(FillDisplacedTriangle(), testing::ExitedWithCode(1),
              "Mega fatal error!!!!!\n-Offset maps- were not provided!!! Exiting procedure "
              "FillDisplacedTriangle\n");
}

}  // namespace
