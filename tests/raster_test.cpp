// The triangle walk and the Gouraud span writer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/raster.h"
#include "engine/raster_walk.h"
#include "tests/support/pictures.h"

namespace {

using namespace engine;
using testing_support::BlankPicture;
using testing_support::Bytes;
using testing_support::PaintedColumns;
using testing_support::PictureOf;

// A picture and what the tests read of it.
struct Canvas {
  Bytes bytes = BlankPicture();
  std::uint8_t At(int x, int y) const { return bytes[y * 320 + x]; }
  std::pair<int, int> Row(int y) const { return PaintedColumns(bytes, y); }
  int Painted() const { return testing_support::Painted(bytes); }
};

void Draw(Canvas& c, int x1, int y1, int x2, int y2, int x3, int y3, int c1, int c2, int c3) {
  DrawGouraudTriangle(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                      static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
                      static_cast<std::int16_t>(x3), static_cast<std::int16_t>(y3),
                      static_cast<std::int16_t>(c1), static_cast<std::int16_t>(c2),
                      static_cast<std::int16_t>(c3), PictureOf(c.bytes));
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
  EXPECT_EQ(c.Painted(), 4095);           // 1 + 2 + ... + 89, and 90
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

// Hand-worked triangles for where the lower part starts. Corners are (x, y, v), the walk's
// TriangleInput filled directly; each row is given from its first column.
struct RowOfValues {
  int row, column;
  std::vector<int> values;
};

struct WorkedTriangle {
  const char* name;
  int corners[3][3];
  std::vector<RowOfValues> rows;  // every row drawn, nothing else
};

// 1. T (20, 0, 0), M (5, 3, 10), B (20, 6, 30); the long edge stands at x = 20, the short edges
//    on its left start every span. The short slope is q(10, 3) = 218453 (655360 / 3 truncated),
//    so after three rows v is 655359: the integer part 9, one short of M's 10. The lower part's
//    slope is q(30 - 9, 3) = 7 * 65536, exact; with q(30 - 10, 3) rows 4 and 5 would start at
//    16.67 and 23.33 instead of 16.99 and 23.99, and their second pixels would be 16 and 23.
//    The gradient is (5 << 24) / 15 = 0x555555: the long edge has v 15 at row 3, width 15.
//    Upper rows start at the rounded-down edge value (3, 6), lower rows keep the fraction
//    (655359 << 8 = 0x09FFFF00, so row 3 reads 9 and then 10 already at its second pixel).
// 2. T (60, 0, 0), M (32, 7, 100), B (60, 11, 200): q(100, 7) = 936228 leaves v at 6553596 after
//    seven rows, integer part 99; the lower slope q(200 - 99, 4) = 1654784 puts rows 8, 9, 10 at
//    125.25, 150.5, 175.75 (from 100 instead of 99: 124, 149, 174).
// 3. A flat top, vertex 1 (40, 10, 50) right of vertex 2 (10, 10, 20), bottom (25, 13, 80): the
//    empty upper part still moves the short edge's v onto vertex 2, so row 10 starts from the
//    left with 20, not with vertex 1's 50; the gradient is (30 << 24) / 30, one per column.
const WorkedTriangle kWorked[] = {
    {"short edge ends short of the middle vertex",
     {{20, 0, 0}, {5, 3, 10}, {20, 6, 30}},
     {{1, 14, {3, 3, 3, 3, 4}},
      {2, 9, {6, 6, 6, 6, 7, 7, 7, 8, 8, 8}},
      {3, 4, {9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14}},
      {4, 9, {16, 17, 17, 17, 18, 18, 18, 19, 19, 19}},
      {5, 14, {23, 24, 24, 24, 25}}}},
    {"a longer short edge",
     {{60, 0, 0}, {32, 7, 100}, {60, 11, 200}},
     {{1, 55, {14, 14, 15, 16}},
      {2, 51, {28, 28, 29, 30, 31, 32, 33, 34}},
      {3, 47, {42, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52}},
      {4, 43, {57, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}},
      {5, 39, {71, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89}},
      {6, 35, {85, 85, 86, 87, 88,  89,  90,  91,  92,  93,  94,  95,
               96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107}},
      {7, 31, {99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
               113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126}},
      {8, 38, {125, 126, 127, 128, 129, 130, 131, 131, 132, 133, 134,
               135, 136, 137, 138, 139, 140, 141, 142, 143, 144}},
      {9, 45, {150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163}},
      {10, 52, {175, 176, 177, 178, 179, 180, 181}}}},
    {"flat top, the first vertex on the right",
     {{40, 10, 50}, {10, 10, 20}, {25, 13, 80}},
     {{10, 9, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
               35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}},
      {11, 14, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59}},
      {12, 19, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69}}}},
};

TEST(Raster, TheLowerPartStartsFromWhereTheShortEdgeArrived) {
  for (const WorkedTriangle& t : kWorked) {
    SCOPED_TRACE(t.name);
    Canvas c;
    TriangleVertex* vertices[] = {&TriangleInput.vertex1, &TriangleInput.vertex2,
                                  &TriangleInput.vertex3};
    for (int i = 0; i < 3; ++i) {
      *vertices[i] = {0, static_cast<std::int16_t>(t.corners[i][2]),
                      static_cast<std::int16_t>(t.corners[i][0]),
                      static_cast<std::int16_t>(t.corners[i][1])};
    }
    TriangleInput.target = PictureOf(c.bytes);
    FillGouraudTriangle();
    int pixels = 0;
    for (const RowOfValues& r : t.rows) {
      SCOPED_TRACE(testing::Message() << "row " << r.row);
      const int width = static_cast<int>(r.values.size());
      EXPECT_EQ(c.Row(r.row), std::make_pair(r.column, r.column + width - 1));
      for (int i = 0; i < width; ++i) EXPECT_EQ(c.At(r.column + i, r.row), r.values[i]) << i;
      pixels += width;
    }
    EXPECT_EQ(c.Painted(), pixels);  // no other row
  }
}

// Every span the walk hands over, with the accumulators it starts from.
struct SpanLog {
  static inline std::vector<std::uint32_t> spans;
  static void Write(const TriangleParameters&, int row, int column, int count, Fixed24 u, Fixed24 v,
                    Fixed24 gu, Fixed24 gv) {
    spans.insert(spans.end(), {static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column),
                               static_cast<std::uint32_t>(count), u, v, gu, gv});
  }
};

template <RowsAbove rowsAbove>
std::vector<std::uint32_t> Spans(const TriangleVertex& a, const TriangleVertex& b,
                                 const TriangleVertex& c) {
  TriangleInput.vertex1 = a, TriangleInput.vertex2 = b, TriangleInput.vertex3 = c;
  SpanLog::spans.clear();
  WalkTriangle<SpanLog, rowsAbove>();
  return SpanLog::spans;
}

TEST(Raster, RowsAboveTheScreenSkippedGiveTheSpansOfRowsWalked) {
  struct Case {
    const char* name;
    TriangleVertex a, b, c;  // u, v, x, y
  };
  constexpr Case kCases[] = {
      {"top at the projection limit, steep edges",
       {0, 0, -16000, -16000},
       {255, 9, 300, 150},
       {40, 200, 20, 199}},
      {"upper part wholly above, lower part reaching down",
       {7, 3, 160, -16000},
       {200, 90, -5000, -40},
       {30, 250, 250, 120}},
      {"two corners above the screen, the third below it",
       {1, 2, -16000, -9000},
       {3, 4, 16000, -8000},
       {255, 255, 160, 16000}},
      {"wrapping slopes from extreme corners",
       {-32768, 32767, -32768, -32768},
       {32767, -32768, 32767, 100},
       {0, 0, 0, 32767}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const auto skipped = Spans<RowsAbove::Skipped>(k.a, k.b, k.c);
    EXPECT_FALSE(skipped.empty());
    EXPECT_EQ(skipped, Spans<RowsAbove::Walked>(k.a, k.b, k.c));
  }
  // And corners anywhere in the 16-bit range, or near the screen.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> anywhere(-32768, 32767), near(-400, 400);
  for (int i = 0; i < 6000; ++i) {
    auto& pick = i % 2 == 0 ? anywhere : near;
    const auto corner = [&] {
      return TriangleVertex{
          static_cast<std::int16_t>(anywhere(random)), static_cast<std::int16_t>(anywhere(random)),
          static_cast<std::int16_t>(pick(random)), static_cast<std::int16_t>(pick(random))};
    };
    const TriangleVertex a = corner(), b = corner(), c = corner();
    ASSERT_EQ(Spans<RowsAbove::Skipped>(a, b, c), Spans<RowsAbove::Walked>(a, b, c)) << i;
  }
}

}  // namespace
