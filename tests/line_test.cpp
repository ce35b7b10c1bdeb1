// DrawLine: the pixels a line walks, clipping pixel by pixel, and the 16-bit differences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/line.h"
#include "tests/support/pictures.h"

namespace {

using namespace engine;
using testing_support::BlankPicture;
using testing_support::Bytes;
using testing_support::Painted;
using testing_support::PictureOf;

struct Pixel {
  int x, y;
};

struct LineCase {
  const char* name;
  std::int16_t x1, y1, x2, y2;
  std::vector<Pixel> expected;  // every pixel painted, nothing else
};

TEST(DrawLine, PlotsExactlyTheWalkedPixelsInsideThePicture) {
  const LineCase kCases[] = {
      {"one point", 40, 50, 40, 50, {{40, 50}}},
      {"clipped left", -10, 5, 10, 5, {}},
      {"diagonal", 3, 3, 7, 7, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
      {"anti-diagonal up", 10, 20, 7, 17, {{10, 20}, {9, 19}, {8, 18}, {7, 17}}},
      {"x-major", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"y-major", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"bottom right corner", 318, 198, 321, 201, {{318, 198}, {319, 199}}},
      {"wholly outside", -50, -50, -5, -40, {}},
  };
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Pixel> expected = c.expected;
    if (std::string(c.name) == "clipped left") {
      for (int x = 0; x <= 10; ++x) expected.push_back({x, 5});
    }
    Bytes canvas = BlankPicture();
    DrawLine(c.x1, c.y1, c.x2, c.y2, 9, PictureOf(canvas));
    for (const Pixel& p : expected) {
      EXPECT_EQ(canvas[p.y * 320 + p.x], 9) << p.x << "," << p.y;
    }
    EXPECT_EQ(Painted(canvas), static_cast<int>(expected.size()));
  }
}

// The walk is not shortened by clipping: a line entering the picture from far outside reaches
// its far end exactly.
TEST(DrawLine, ALongWalkFromOutsideEndsOnItsFarEnd) {
  Bytes canvas = BlankPicture();
  DrawLine(-30000, -29000, 100, 150, 5, PictureOf(canvas));
  EXPECT_EQ(canvas[150 * 320 + 100], 5);
  EXPECT_EQ(canvas[151 * 320 + 101], 0);
  EXPECT_GT(Painted(canvas), 100);
}

TEST(DrawLine, ADifferenceOf32768DrawsNothing) {
  Bytes canvas = BlankPicture();
  DrawLine(0, 10, -32768, 10, 5, PictureOf(canvas));  // its first pixel would be inside
  EXPECT_EQ(Painted(canvas), 0);
}

}  // namespace
