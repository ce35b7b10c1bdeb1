// RotatePoint, the rotation matrix and Div128.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/support.h"
#include "engine/rotation.h"

namespace {

using namespace engine;

class Rotation : public testing::Test {
 protected:
  void SetUp() override { display::BuildSineTable(); }
};

struct RotationCase {
  std::int16_t x, y, z;
  std::uint16_t ax, ay, az;
  std::int16_t rx, ry, rz;
};

constexpr RotationCase kQuarterTurns[] = {
    {7, -9, 11, 0, 0, 0, 7, -9, 11},  // no turn
    {0, 1, 0, 16384, 0, 0, 0, 0, 1},  // about x
    {0, 0, 1, 16384, 0, 0, 0, -1, 0},
    {1, 0, 0, 0, 16384, 0, 0, 0, -1},              // about y
    {1, 0, 0, 0, 0, 16384, 0, 1, 0},               // about z
    {1000, 0, 0, 0, 0, 32768, -1000, 0, 0},        // half turn about z
    {0, 300, 0, 0, 0, 49152, 300, 0, 0},           // three quarters about z
    {100, 200, 300, 0, 0, 16384, -200, 100, 300},  // z stays, x and y turn
};

TEST_F(Rotation, QuarterTurns) {
  for (const RotationCase& c : kQuarterTurns) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " by " << c.ax << ","
                                    << c.ay << "," << c.az);
    std::int16_t rx, ry, rz;
    RotatePoint(c.x, c.y, c.z, rx, ry, rz, c.ax, c.ay, c.az);
    EXPECT_EQ(rx, c.rx);
    EXPECT_EQ(ry, c.ry);
    EXPECT_EQ(rz, c.rz);
  }
}

// z first, then x, then y: a quarter turn about z takes x to y, and the quarter turn about x
// that follows takes y to z.
TEST_F(Rotation, TurnsAboutZThenXThenY) {
  std::int16_t rx, ry, rz;
  RotatePoint(1000, 0, 0, rx, ry, rz, 16384, 0, 16384);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(ry, 0);
  EXPECT_EQ(rz, 1000);
  RotatePoint(0, 1000, 0, rx, ry, rz, 16384, 16384, 0);  // y -> z (x), then z -> x (y)
  EXPECT_EQ(rx, 1000);
  EXPECT_EQ(ry, 0);
  EXPECT_EQ(rz, 0);
}

TEST_F(Rotation, AnglesWrapAtAFullTurnAndReadTheTableEvery32Units) {
  std::int16_t a[3], b[3], c[3];
  for (std::uint32_t angle : {0u, 1000u, 12345u, 40000u, 65535u}) {
    SCOPED_TRACE(angle);
    const auto t = static_cast<std::uint16_t>(angle);
    RotatePoint(3000, -2000, 1500, a[0], a[1], a[2], t, t, t);
    const auto wrapped = static_cast<std::uint16_t>(angle + 65536u);  // the same 16-bit value
    RotatePoint(3000, -2000, 1500, b[0], b[1], b[2], wrapped, wrapped, wrapped);
    const auto sameEntry = static_cast<std::uint16_t>(t & ~31u);  // same table entry
    RotatePoint(3000, -2000, 1500, c[0], c[1], c[2], sameEntry, sameEntry, sameEntry);
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(c, c + 3));
  }
}

// The matrix against the formula of the three turns, from the table's entries.
TEST_F(Rotation, MatrixIsRyRxRz) {
  const std::uint16_t ax = 5000, ay = 21000, az = 47000;
  const double sX = display::SineTable[ax >> 5], cX = display::SineTable[(ax + 16384) % 65536 >> 5];
  const double sY = display::SineTable[ay >> 5], cY = display::SineTable[(ay + 16384) % 65536 >> 5];
  const double sZ = display::SineTable[az >> 5], cZ = display::SineTable[(az + 16384) % 65536 >> 5];
  const double rz[3][3] = {{cZ, -sZ, 0}, {sZ, cZ, 0}, {0, 0, 1}};
  const double rx[3][3] = {{1, 0, 0}, {0, cX, -sX}, {0, sX, cX}};
  const double ry[3][3] = {{cY, 0, sY}, {0, 1, 0}, {-sY, 0, cY}};
  double xz[3][3] = {}, m[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) xz[i][j] += rx[i][k] * rz[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += ry[i][k] * xz[k][j];
  const RotationMatrix r = BuildRotationMatrix(ax, ay, az);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(testing::Message() << i << "," << j);
      EXPECT_NEAR(r.m[i][j], m[i][j], 1e-6);
    }
  }
}

// Results keep the low 16 bits: a point on the x axis turned by 45 degrees about z lands on
// nearest(32767 * cos 45) on both axes, and a turn that leaves 32767 * sqrt(2) on one axis wraps.
TEST_F(Rotation, ResultsKeepTheLow16Bits) {
  std::int16_t rx, ry, rz;
  RotatePoint(32767, 32767, 0, rx, ry, rz, 0, 0, 8192);  // 45 degrees about z
  const double c = display::SineTable[(8192 + 16384) >> 5], s = display::SineTable[8192 >> 5];
  const auto x = static_cast<long>(std::nearbyint(32767.0 * double{static_cast<float>(c)} -
                                                  32767.0 * double{static_cast<float>(s)}));
  const auto y = static_cast<long>(std::nearbyint(32767.0 * double{static_cast<float>(s)} +
                                                  32767.0 * double{static_cast<float>(c)}));
  EXPECT_GT(y, 32767);  // beyond 16 bits
  EXPECT_EQ(rx, static_cast<std::int16_t>(static_cast<std::uint16_t>(x)));
  EXPECT_EQ(ry, static_cast<std::int16_t>(static_cast<std::uint16_t>(y)));
  EXPECT_LT(ry, 0);
  EXPECT_EQ(rz, 0);
}

TEST(Div128, RoundsTowardsZeroAndKeepsTheLow16Bits) {
  struct Case {
    std::int32_t value;
    std::int16_t result;
  };
  constexpr Case kCases[] = {
      {0, 0},
      {-1, 0},
      {-128, -1},
      {-129, -1},
      {127, 0},
      {128, 1},
      {-255, -1},
      {-256, -2},
      {32767, 255},
      {-32768, -256},
      {4194304, -32768},  // 2^22 / 128 =
                          // 32768, whose
                          // low 16 bits
                          // read as
                          // -32768
      {INT32_MIN, 0},     // magnitude 2^31 / 128 = 2^24: low 16 bits 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Div128(c.value), c.result);
  }
}

}  // namespace
