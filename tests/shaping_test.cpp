// Light map shapes, offset, noise and symmetry; DeformObject and CentreObject on small objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "display/support.h"
#include "engine/shaping.h"
#include "pc/extended.h"
#include "pc/random.h"
#include "tests/support/test_mesh.h"

namespace {

using namespace engine;

class LightMap : public testing::Test {
 protected:
  void SetUp() override { display::GetBigBlock(block_); }
  void TearDown() override { display::FreeBigBlock(block_); }
  int At(int row, int column) const { return block_.base[row << 8 | column]; }
  std::vector<std::uint8_t> Snapshot() const {
    return std::vector<std::uint8_t>(block_.base.data(), block_.base.data() + 65536);
  }
  display::BigBlock block_;
};

TEST_F(LightMap, ShapeZeroBytes) {
  MakeLightMap(block_, 0, 0, LightShape::Linear);
  struct Case {
    int row, column, value;
  };
  constexpr Case kCases[] = {
      {0, 0, 0},       // d2 = 32258, r = 179.6
      {127, 0, 0},     // from y = 128: 63 - 64 stored as 0
      {128, 0, 0},     //
      {126, 126, 62},  // d2 = 2
      {127, 127, 62}, {127, 128, 62}, {128, 127, 62}, {128, 128, 62},  // the centre: d2 = 2
      {126, 127, 62},  // d2 = 1 + 1: column 127 comes from x = 128
      {117, 126, 58},  // d2 = 101, r / 2 = 5.02
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_EQ(At(c.row, c.column), c.value);
  }
  // Every byte against the plain formula: rows and columns 127 and 128 both come from 128.
  const auto source = [](int i) { return i <= 126 ? i : i >= 129 ? 255 - i : 128; };
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      const int dy = source(r) - 127, dx = source(c) - 127;
      const double level = 63 - std::rint(std::sqrt(double(dy * dy + dx * dx)) / 2);
      ASSERT_EQ(At(r, c), level < 0 ? 0 : level) << r << "," << c;
    }
  }
}

TEST_F(LightMap, ShapeOneIsASineArch) {
  MakeLightMap(block_, 0, 0, LightShape::SineArch);
  EXPECT_EQ(At(127, 127), 62);
  EXPECT_EQ(At(128, 128), 62);
  EXPECT_EQ(At(0, 0), 12);  // past distance 128 the arch rises again
  EXPECT_EQ(At(255, 255), 12);
  EXPECT_EQ(At(127 - 126, 126),
            63 - std::lround(std::sin(std::sqrt(126.0 * 126 + 1) / 256 * std::numbers::pi) * 63));
}

// Along column 126, row 127 - t lies at d2 = t^2 + 1, which rounds to distance t.
TEST_F(LightMap, StepShapes) {
  for (const int shape : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    MakeLightMap(block_, 0, 0, static_cast<LightShape>(shape));
    EXPECT_EQ(At(127, 127), 15);  // the centre, distance 1.4
    for (int t = 1; t <= 126; ++t) {
      const int inner = shape == 2 ? 32 : 36;
      const int expected = t < inner ? 15 - t / 4 : t > 63 ? 15 - t / 8 : 7;
      ASSERT_EQ(At(127 - t, 126), expected) << t;
    }
    EXPECT_EQ(At(0, 0), 0);  // distance 127 or more
    EXPECT_EQ(At(0, 126), 0);
  }
}

TEST_F(LightMap, EveryShapeIsSymmetric) {
  for (const int shape : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    MakeLightMap(block_, 0, 0, static_cast<LightShape>(shape));
    for (int r = 0; r < 256; ++r) {
      for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(At(r, c), At(255 - r, c));
        ASSERT_EQ(At(r, c), At(r, 255 - c));
      }
    }
  }
}

// The shapes that round a distance, against the same formulas in the x87's extended precision
// as pc/extended.h computes it, over the whole map (so every distance it has).
TEST_F(LightMap, DistancesRoundAsInExtendedPrecision) {
  using pc::Extended;
  const auto level = [](int d2, LightShape shape) -> std::int64_t {
    const Extended r = Sqrt(Extended::FromInteger(d2));
    const auto steps = [&r](int inner) -> std::int64_t {
      const std::int64_t t = std::min<std::int64_t>(r.Nearest(), 127);
      return t < inner ? 15 - t / 4 : t > 63 ? 15 - t / 8 : 7;
    };
    if (shape == LightShape::Linear) return 63 - (r / Extended::FromInteger(2)).Nearest();
    return steps(shape == LightShape::Steps ? 32 : 36);
  };
  for (const LightShape shape : {LightShape::Linear, LightShape::Steps, LightShape::WideSteps}) {
    SCOPED_TRACE(static_cast<int>(shape));
    MakeLightMap(block_, 0, 0, shape);
    // Rows and columns 127 and 128 both hold the values of 128.
    const auto source = [](int i) { return i <= 126 ? i : i >= 129 ? 255 - i : 128; };
    for (int row = 0; row < 256; ++row) {
      for (int column = 0; column < 256; ++column) {
        const int dy = source(row) - 127, dx = source(column) - 127;
        const std::int64_t v = level(dy * dy + dx * dx, shape);
        ASSERT_EQ(At(row, column), v < 0 ? 0 : v > 63 ? 63 : v) << row << "," << column;
      }
    }
  }
}

TEST_F(LightMap, OffsetIsAddedAfterTheClampAndWraps) {
  MakeLightMap(block_, 0, 0, LightShape::Linear);
  const auto plain = Snapshot();
  MakeLightMap(block_, 200, 0, LightShape::Linear);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(block_.base[i], (plain[i] + 200) % 256) << i;
  EXPECT_EQ(At(128, 128), (62 + 200) % 256);
}

TEST_F(LightMap, NoiseAddsBelowItsBoundAndClampsAt63) {
  MakeLightMap(block_, 0, 0, LightShape::Linear);
  const auto plain = Snapshot();
  pc::SetRandomState(0);
  MakeLightMap(block_, 0, 5, LightShape::Linear);
  int changed = 0;
  for (int i = 0; i < 65536; ++i) {
    ASSERT_GE(block_.base[i], plain[i]);
    ASSERT_LE(block_.base[i], std::min(63, plain[i] + 4));
    changed += block_.base[i] != plain[i];
  }
  EXPECT_GT(changed, 1000);
  EXPECT_NE(pc::RandomState(), 0u);  // the noise comes from the suite's generator
  // Noise 0 draws nothing.
  const std::uint32_t state = pc::RandomState();
  MakeLightMap(block_, 0, 0, LightShape::Linear);
  EXPECT_EQ(pc::RandomState(), state);
}

TEST_F(LightMap, ShapeAboveThreeIsAProgrammingError) {
  EXPECT_DEBUG_DEATH(MakeLightMap(block_, 0, 0, LightShape{4}), "shapes are 0 to 3");
}

// An object of points alone, on the heap; X(), Y() and Z() read its coordinates back.
struct Points {
  testing_support::TestMesh mesh;
  Object3D& object = mesh.object;
  Points(const std::vector<std::int16_t>& xs, const std::vector<std::int16_t>& ys,
         const std::vector<std::int16_t>& zs)
      : mesh(Make(xs, ys, zs), {}) {}
  std::vector<std::int16_t> X() const { return Read(object.PointX); }
  std::vector<std::int16_t> Y() const { return Read(object.PointY); }
  std::vector<std::int16_t> Z() const { return Read(object.PointZ); }

 private:
  static std::vector<testing_support::MeshPoint> Make(const std::vector<std::int16_t>& xs,
                                                      const std::vector<std::int16_t>& ys,
                                                      const std::vector<std::int16_t>& zs) {
    std::vector<testing_support::MeshPoint> points;
    for (std::size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i], zs[i]});
    return points;
  }
  std::vector<std::int16_t> Read(const pc::heap::Array<std::int16_t>& axis) const {
    return {axis.data(), axis.data() + object.PointHigh + 1};
  }
};

TEST(CentreObject, MovesTheBoundingBoxCentreToTheOrigin) {
  struct Case {
    std::int16_t low, high, shift;  // the X extremes and the move they give
  };
  constexpr Case kCases[] = {{-10, 13, -1}, {-13, 10, 1}, {-32768, 32767, 0}, {4, 4, -4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
    const std::int16_t mid = static_cast<std::int16_t>(c.low / 2 + c.high / 2);
    Points p({c.low, mid, c.high}, {5, 5, 7}, {-3, -1, -2});
    CentreObject(p.object);
    EXPECT_EQ(p.X(), (std::vector<std::int16_t>{static_cast<std::int16_t>(c.low + c.shift),
                                                static_cast<std::int16_t>(mid + c.shift),
                                                static_cast<std::int16_t>(c.high + c.shift)}));
    EXPECT_EQ(p.Y(), (std::vector<std::int16_t>{-1, -1, 1}));  // (7 + 5) / 2 = 6
    EXPECT_EQ(p.Z(), (std::vector<std::int16_t>{-1, 1, 0}));   // (-1 - 3) / 2 = -2
  }
  Points one({300}, {-20}, {7});
  CentreObject(one.object);
  EXPECT_EQ(one.X()[0] | one.Y()[0] | one.Z()[0], 0);
}

TEST(DeformObject, WavesComeFromTheCoordinatesBeforeTheMove) {
  Points p({0, 50, 123}, {0, 40, -77}, {0, 100, 31});
  const auto x = p.X(), y = p.Y(), z = p.Z();
  DeformObject(p.object, 100, 80, 100, 0, 0, 0);
  EXPECT_EQ(p.X(), x);
  EXPECT_EQ(p.Y(), y);
  EXPECT_EQ(p.Z(), z);
  DeformObject(p.object, 100, 80, 100, 20, 10, 30);
  // (0, 0, 0): cos 0 * 20 along z, sin 0 along x, cos 0 * 30 along y.
  EXPECT_EQ(p.X()[0], 0);
  EXPECT_EQ(p.Y()[0], 30);
  EXPECT_EQ(p.Z()[0], 20);
  // (50, 40, 100): cos(pi/2) = 0 along z (from the old x, not the moved 60), sin(pi/2) = 1
  // along x, cos(pi) = -1 along y.
  EXPECT_EQ(p.X()[1], 60);
  EXPECT_EQ(p.Y()[1], 10);
  EXPECT_EQ(p.Z()[1], 100);
}

TEST(DeformObject, ScaleZeroIsAProgrammingError) {
  Points p({1}, {1}, {1});
  EXPECT_DEBUG_DEATH(DeformObject(p.object, 0, 80, 100, 1, 1, 1), "scale of 0");
}

}  // namespace
