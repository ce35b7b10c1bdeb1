// The triangle walk and the Gouraud span writer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/raster.h"

namespace {

using namespace engine;

struct Canvas {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536, 0);
  std::uint8_t At(int x, int y) const { return bytes[y * 320 + x]; }
  // Columns painted in row y, as [first, last]; {-1, -1} when the row is empty.
  std::pair<int, int> Row(int y) const {
    int first = -1, last = -1;
    for (int x = 0; x < 320; ++x) {
      if (At(x, y) != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  int Painted() const {
    int n = 0;
    for (int i = 0; i < 65536; ++i) n += bytes[i] != 0;
    return n;
  }
};

void Draw(Canvas& c, int x1, int y1, int x2, int y2, int x3, int y3, int c1, int c2, int c3) {
  DrawGouraudTriangle(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                      static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
                      static_cast<std::int16_t>(x3), static_cast<std::int16_t>(y3),
                      static_cast<std::int16_t>(c1), static_cast<std::int16_t>(c2),
                      static_cast<std::int16_t>(c3), c.bytes.data());
}

TEST(Raster, TheTestBedTriangle) {
  Canvas c;
  Draw(c, 10, 10, 100, 100, 10, 100, 0, 120, 200);
  EXPECT_EQ(c.Row(10).first, -1);  // the top vertex's row stays empty
  for (int y = 11; y <= 99; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(c.Row(y), std::make_pair(9, 9 + (y - 10) - 1));
  }
  EXPECT_EQ(c.Row(100), std::make_pair(9, 98));  // 90 pixels
  EXPECT_EQ(c.At(9, 100), 199);                  // one short of 200: the slope truncates
  EXPECT_EQ(c.Row(101).first, -1);
  EXPECT_EQ(c.Painted(), (1 + 89) * 89 / 2 + 90);
  EXPECT_EQ(TriangleInput.vertex1.v, 1);  // colour 0 is stored as 1
}

TEST(Raster, FlatTopGetsItsFirstRowAndAFlatBottomItsLastRow) {
  Canvas top;
  Draw(top, 20, 30, 60, 30, 40, 50, 50, 50, 50);
  EXPECT_EQ(top.Row(29).first, -1);
  EXPECT_EQ(top.Row(30), std::make_pair(19, 58));
  Canvas bottom;
  Draw(bottom, 40, 30, 20, 50, 60, 50, 50, 50, 50);
  EXPECT_EQ(bottom.Row(30).first, -1);
  EXPECT_EQ(bottom.Row(50), std::make_pair(19, 58));
  EXPECT_EQ(bottom.Row(51).first, -1);
}

TEST(Raster, AllThreeRowsEqualDrawOneRowBetweenTheFirstTwoVertices) {
  Canvas c;
  Draw(c, 50, 70, 90, 70, 300, 70, 9, 9, 9);
  EXPECT_EQ(c.Row(70), std::make_pair(49, 88));  // coordinates 50..89, vertex 3 plays no part
  EXPECT_EQ(c.Painted(), 40);
}

TEST(Raster, RejectionCases) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2, x3, y3;
  };
  constexpr Case kCases[] = {
      {"all right of the screen", 320, 10, 400, 50, 330, 90},
      {"all left of the screen", -1, 10, -50, 50, -5, 90},
      {"below the screen", 10, 200, 100, 250, 50, 300},
      {"above the screen", 10, -100, 100, -1, 50, -50},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    Draw(c, k.x1, k.y1, k.x2, k.y2, k.x3, k.y3, 5, 5, 5);
    EXPECT_EQ(c.Painted(), 0);
  }
}

TEST(Raster, ColumnsAreClippedAndColumn319IsNeverWritten) {
  Canvas c;
  Draw(c, -100, -20, 500, -20, 200, 260, 7, 7, 7);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(c.At(319, y), 0) << y;
  EXPECT_EQ(c.Row(0), std::make_pair(0, 318));
  EXPECT_EQ(c.Row(199).first != -1, true);
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(c.bytes[i], 0) << i;  // rows past 199 untouched
}

TEST(Raster, AMiddleVertexBelowTheScreenStopsAtRow199) {
  Canvas c;
  Draw(c, 10, 150, 200, 400, 100, 500, 3, 3, 3);  // yT <= 199 < yM
  EXPECT_NE(c.Row(199).first, -1);
  EXPECT_EQ(c.Row(150).first, -1);
}

TEST(Raster, AClippedSpanStartsWithTheValueOfCoordinateZero) {
  // A flat-top triangle from x = -40 to 120 whose colour rises along x: 40 at the left, 200 at
  // the right, so the gradient is one unit per column.
  Canvas c;
  Draw(c, -40, 10, 120, 10, -40, 11, 40, 200, 40);
  const auto [first, last] = c.Row(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 118);
  // Coordinate 0 lies 40 columns from the left end: 40 + 40 = 80.
  EXPECT_EQ(c.At(0, 10), 80);
  EXPECT_EQ(c.At(1, 10), 81);
}

TEST(Raster, FourPixelGroupsMatchSinglePixelValues) {
  // Spans of every length from 1 to 9 get a rising ramp with no gap or swap at group edges.
  for (int width = 1; width <= 9; ++width) {
    SCOPED_TRACE(width);
    Canvas c;
    Draw(c, 11, 5, 11 + width, 5, 11, 6, 10, 10 + width, 10);
    for (int i = 0; i < width; ++i) EXPECT_EQ(c.At(10 + i, 5), 10 + i) << i;
    EXPECT_EQ(c.At(10 + width, 5), 0);
  }
}

}  // namespace
