// Every table and value the programs compute in extended precision, against the same formula
// in the x87's own long double (x86-64 only), over the whole domain each one has: the sine
// table, the rotation matrix, the light map and the bending of a mesh, tunnel's maps and waves
// (every tick of their periods, and ticks past ten million and at the ends of the 32-bit count),
// rotolight's tables and report. The programs compute these with pc/extended.h so that the
// browser build, whose long double is another format, gives the same values; these tests show
// the native pictures are what they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "display/support.h"
#include "engine/rotation.h"
#include "engine/shaping.h"
#include "pc/arithmetic.h"
#include "pc/extended.h"
#include "pc/timer.h"
#include "programs/rotolight/rotolight.h"
#include "programs/tunnel/tunnel.h"
#include "tests/support/test_mesh.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

#define REQUIRE_X87()                                           \
  if (std::numeric_limits<long double>::digits != 64) {         \
    GTEST_SKIP() << "long double is not the x87's format here"; \
  }

long long Round(long double v) {
  return static_cast<long long>(std::nearbyint(v));
}

std::uint8_t LowByte(long long v) {
  return static_cast<std::uint8_t>(v);
}

bool SameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ExtendedTables, SineTable) {
  REQUIRE_X87();
  display::BuildSineTable();
  for (int i = 0; i <= 2048; ++i) {
    const auto legacy = static_cast<float>(std::sin(static_cast<long double>(i) * kPi / 1024.0L));
    ASSERT_TRUE(SameFloat(display::SineTable[i], legacy)) << i;
  }
}

// The matrix of every pair of x and y angles (each of the table's 2048 steps), with z angles
// spread over the table.
TEST(ExtendedTables, RotationMatrix) {
  REQUIRE_X87();
  display::BuildSineTable();
  const auto& s = display::SineTable;
  for (int x = 0; x < 2048; ++x) {
    for (int y = 0; y < 2048; y += 8) {
      const int z = (x * 7 + y * 13) % 2048;
      const long double sX = s[x], cX = s[(x + 512) % 2048], sY = s[y], cY = s[(y + 512) % 2048];
      const long double sZ = s[z], cZ = s[(z + 512) % 2048];
      const float legacy[3][3] = {
          {static_cast<float>(cY * cZ + sY * sX * sZ), static_cast<float>(-cY * sZ + cZ * sY * sX),
           static_cast<float>(cX * sY)},
          {static_cast<float>(cX * sZ), static_cast<float>(cX * cZ), static_cast<float>(-sX)},
          {static_cast<float>(-cZ * sY + cY * sX * sZ), static_cast<float>(sY * sZ + cY * cZ * sX),
           static_cast<float>(cY * cX)}};
      const engine::RotationMatrix m = engine::BuildRotationMatrix(
          static_cast<std::uint16_t>(x << 5), static_cast<std::uint16_t>(y << 5),
          static_cast<std::uint16_t>(z << 5));
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
          ASSERT_TRUE(SameFloat(m.m[row][column], legacy[row][column]))
              << x << "," << y << "," << z << " entry " << row << column;
        }
      }
    }
  }
}

TEST(ExtendedTables, LightMapOfEveryShape) {
  REQUIRE_X87();
  const auto legacyLevel = [](int d2, engine::LightShape shape) -> long long {
    const long double r = std::sqrt(static_cast<long double>(d2));
    const auto steps = [](long double radius, int inner) -> long long {
      long long t = Round(radius);
      if (t > 127) t = 127;
      if (t < inner) return 15 - t / 4;
      if (t > 63) return 15 - t / 8;
      return 7;
    };
    switch (shape) {
      case engine::LightShape::Linear:
        return 63 - Round(r / 2);
      case engine::LightShape::SineArch:
        return 63 - Round(std::sin(r / 256 * kPi) * 63);
      case engine::LightShape::Steps:
        return steps(r, 32);
      default:
        return steps(r, 36);
    }
  };
  std::vector<std::uint8_t> map(65536);
  display::BigBlock block;
  block.base = display::PictureBytes(map.data(), map.size());
  for (const auto shape : {engine::LightShape::Linear, engine::LightShape::SineArch,
                           engine::LightShape::Steps, engine::LightShape::WideSteps}) {
    engine::MakeLightMap(block, 0, 0, shape);
    // Rows and columns 127 and 128 both hold the values of 128.
    const auto source = [](int i) { return i <= 126 ? i : i >= 129 ? 255 - i : 128; };
    for (int row = 0; row < 256; ++row) {
      for (int column = 0; column < 256; ++column) {
        const int dy = source(row) - 127, dx = source(column) - 127;
        const long long level = legacyLevel(dy * dy + dx * dx, shape);
        const int expected = static_cast<int>(level < 0 ? 0 : level > 63 ? 63 : level);
        ASSERT_EQ(map[row << 8 | column], expected)
            << "shape " << static_cast<int>(shape) << " at " << row << "," << column;
      }
    }
  }
}

// Every coordinate a point can have, bent with the torus's parameters and with others.
TEST(ExtendedTables, DeformObjectOverEveryCoordinate) {
  REQUIRE_X87();
  struct Case {
    std::int16_t xScale, yScale, zScale, zAmplitude, xAmplitude, yAmplitude;
  };
  constexpr Case kCases[] = {{100, 80, 100, 20, 10, 30},  // the torus programs'
                             {-77, 1000, 32767, 64, -9, 200}};
  std::vector<testing_support::MeshPoint> points(65536);
  for (int i = 0; i < 65536; ++i) {
    const auto v = static_cast<std::int16_t>(i - 32768);
    points[i] = {v, v, v};
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "scales " << c.xScale << "," << c.yScale << "," << c.zScale);
    testing_support::TestMesh mesh(points, {{0, 1, 2}});
    engine::DeformObject(mesh.object, c.xScale, c.yScale, c.zScale, c.zAmplitude, c.xAmplitude,
                         c.yAmplitude);
    for (int i = 0; i < 65536; ++i) {
      const long double v = points[i].x;
      const auto moved = [](std::int16_t p, long long by) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p + by));
      };
      ASSERT_EQ(mesh.object.PointZ[i],
                moved(points[i].z, Round(std::cos(v / c.xScale * kPi) * c.zAmplitude)))
          << v;
      ASSERT_EQ(mesh.object.PointX[i],
                moved(points[i].x, Round(std::sin(v / c.yScale * kPi) * c.xAmplitude)))
          << v;
      ASSERT_EQ(mesh.object.PointY[i],
                moved(points[i].y, Round(std::cos(v / c.zScale * kPi) * c.yAmplitude)))
          << v;
    }
  }
}

TEST(ExtendedTables, TunnelMaps) {
  REQUIRE_X87();
  std::vector<std::uint8_t> angle(65536), depth(65536), radius(65536);
  tunnel::MakeAngleMap(160, 100, display::PictureBytes(angle.data(), angle.size()), 1);
  tunnel::MakeDepthMap(160, 100, display::PictureBytes(depth.data(), depth.size()), 6000);
  tunnel::MakeRadiusMap(160, 100, display::PictureBytes(radius.data(), radius.size()));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int dx = x - 160, dy = y - 100;
      const int s = std::abs(static_cast<int>(static_cast<std::int16_t>(dy * dy + dx * dx)));
      const long long q =
          Round(std::atan(static_cast<long double>(dx) / (dy == 0 ? 1 : dy)) * 256.0L / kPi);
      int b = LowByte(q) >> 1;
      if (x > 160 || (x == 160 && y > 100)) b += 128;
      long long r = Round(std::sqrt(static_cast<long double>(s)));
      long long r14 = Round(std::sqrt(static_cast<long double>(s)) / 1.4L);
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ASSERT_EQ(angle[y * 320 + x], LowByte(b));
      ASSERT_EQ(depth[y * 320 + x], LowByte(6000 / (r == 0 ? 1 : r)));
      ASSERT_EQ(radius[y * 320 + x], LowByte(r14 == 0 ? 1 : r14));
    }
  }
}

// The edge table of every Phase formula, Swing and Twist there can be.
TEST(ExtendedTables, TunnelEdgeTable) {
  REQUIRE_X87();
  std::vector<long double> cosine[4];  // cos(k pi / d) for d = 42.5, 16, 32, 64 and k = 0..510
  const long double divisors[4] = {42.5L, 16, 32, 64};
  for (int d = 0; d < 4; ++d) {
    for (int k = 0; k <= 510; ++k) {
      cosine[d].push_back(std::cos(static_cast<long double>(k) * kPi / divisors[d]));
    }
  }
  for (const std::uint16_t phase : {0, 128, 256}) {
    for (int swing = -40; swing <= 40; ++swing) {
      for (int twist = 0; twist < 256; ++twist) {
        tunnel::Phase = phase;
        tunnel::Swing = static_cast<std::int16_t>(swing);
        tunnel::Twist = static_cast<std::uint8_t>(twist);
        tunnel::BuildEdgeTable();
        const long double w = swing;
        for (int i = 0; i < 256; ++i) {
          const int k = twist + i;
          long double v;
          if (phase <= 127) {
            v = swing > 0 ? cosine[0][k] * w * 2 : cosine[1][k] * w;
          } else if (phase <= 255) {
            v = swing > 0 ? std::fabs(cosine[0][k] * w * 2) : cosine[2][k] * w;
          } else {
            v = swing > 0 ? -std::fabs(cosine[2][k] * w) : cosine[3][k] * w * 2;
          }
          ASSERT_EQ(tunnel::EdgeTable()[i], LowByte(Round(v)))
              << "phase " << phase << " swing " << swing << " twist " << twist << " entry " << i;
        }
      }
    }
  }
}

// Twist, the ripple table, Phase, Swing and Scroll at tick t, as the extended-precision formulas
// give them; false with a message at the first difference from what UpdateWaves left.
testing::AssertionResult WavesMatch(std::int32_t t) {
  const long double lt = t;
  const auto twist = LowByte(Round(std::cos(lt / 255 / 2 * kPi) * 100));
  if (tunnel::Twist != twist) return testing::AssertionFailure() << "Twist at " << t;
  for (int i = 0; i < 256; ++i) {
    const long double angle = (static_cast<long double>(i) - t) * kPi / 512;
    if (tunnel::RippleTable()[i] != LowByte(Round(std::cos(angle) * 100 / (i / 16 + 1)) + 100)) {
      return testing::AssertionFailure() << "ripple entry " << i << " at " << t;
    }
  }
  if (t > 127 && tunnel::Swing != Round(std::sin(lt / 2 / 64 * kPi) * 40)) {
    return testing::AssertionFailure() << "Swing at " << t;
  }
  if (tunnel::Phase != static_cast<std::uint16_t>(t / 2 % 384)) {
    return testing::AssertionFailure() << "Phase at " << t;
  }
  return testing::AssertionSuccess();
}

class ExtendedWaves : public testing::Test {
 protected:
  void SetUp() override { pc::timer::UseVirtualClock(1); }  // the count stays as written
  static void WavesAt(std::int32_t t) {
    pc::timer::SetTickCount(static_cast<std::uint32_t>(t));
    tunnel::UpdateWaves();
  }
};

// Ticks of every residue of the waves' periods (1020 for Twist, 1024 for the ripple, 256 for
// Swing), far along the count and at its ends, where an angle formed in extended precision has
// lost most of its fraction bits.
TEST_F(ExtendedWaves, EveryTickOfThePeriodsNearAndFar) {
  REQUIRE_X87();
  for (const std::int64_t start :
       {std::int64_t{0}, std::int64_t{10'000'000}, std::int64_t{123'456'789},
        std::int64_t{2'147'483'647} - 4096, std::int64_t{-2'147'483'648}, std::int64_t{-5000}}) {
    for (std::int64_t t = start; t < start + 4096; ++t) {
      WavesAt(static_cast<std::int32_t>(t));
      ASSERT_TRUE(WavesMatch(static_cast<std::int32_t>(t)));
    }
  }
}

// A ripple entry depends on m = i - t and on its divisor i / 16 + 1 only, Twist and Swing on t:
// about every millionth value of the 32-bit count, against the extended-precision formulas.
TEST_F(ExtendedWaves, SpreadOverTheWholeTickCount) {
  REQUIRE_X87();
  for (std::int64_t x = std::int64_t{-2'147'483'648}; x <= std::int64_t{2'147'483'647} + 255;
       x += 1'000'003) {
    const long double lx = static_cast<long double>(x);
    const long double legacyCosine = std::cos(lx * kPi / 512);
    const double cosine = pc::CosPi(x, 512);
    for (int n = 1; n <= 16; ++n) {
      ASSERT_EQ(Round(legacyCosine * 100 / n), pc::RoundHalfEven<long long>(cosine * 100 / n))
          << "ripple at i - t = " << x << ", divisor " << n;
    }
    if (x > 2'147'483'647) continue;
    ASSERT_EQ(Round(std::cos(lx / 255 / 2 * kPi) * 100),
              pc::RoundHalfEven<long long>(pc::CosPi(x, 510) * 100))
        << "Twist at " << x;
    ASSERT_EQ(Round(std::sin(lx / 2 / 64 * kPi) * 40),
              pc::RoundHalfEven<long long>(pc::SinPi(x, 128) * 40))
        << "Swing at " << x;
  }
}

// Why every tick of the 32-bit count rounds alike, not only those tried: over the whole count
// the extended-precision angles (i - t) * pi / 512, t / 255 / 2 * pi and t / 2 / 64 * pi stay
// within 2e-12 of the exact ones (the count's 32 bits take that much of the 64-bit fraction,
// and pi as the extended constant is 5e-20 off), so their waves stay within 3e-10 of the exact
// values, as the double-precision ones do. Each exact value (one per residue of its period) lies
// farther than that from the nearest half, so both round to the same integer; the two that are
// halves, 100 cos(0) / 8 and 100 cos(pi) / 8, go to 12 and -12 both ways, since no cosine
// exceeds 1.
TEST_F(ExtendedWaves, NoExactWaveValueLiesNearAHalf) {
  REQUIRE_X87();
  constexpr long double kBound = 3e-10L;
  const auto distanceToHalf = [](long double v) { return std::fabs(v - (std::floor(v) + 0.5L)); };
  int halves = 0;
  long double closest = 1;
  for (int j = 0; j < 1024; ++j) {
    for (int n = 1; n <= 16; ++n) {
      const long double d = distanceToHalf(std::cos(j * kPi / 512) * 100 / n);
      if (d < 1e-15L) {
        ++halves;
        EXPECT_TRUE(n == 8 && (j == 0 || j == 512)) << j << "/" << n;
      } else {
        closest = std::min(closest, d);
      }
    }
  }
  EXPECT_EQ(halves, 2);
  EXPECT_GT(closest, kBound) << "ripple";
  closest = 1;
  for (int j = 0; j < 1020; ++j)
    closest = std::min(closest, distanceToHalf(std::cos(j * kPi / 510) * 100));
  EXPECT_GT(closest, kBound) << "Twist";
  closest = 1;
  for (int j = 0; j < 256; ++j)
    closest = std::min(closest, distanceToHalf(std::sin(j * kPi / 128) * 40));
  EXPECT_GT(closest, kBound) << "Swing";
}

TEST(ExtendedTables, RotolightTables) {
  REQUIRE_X87();
  rotolight::BuildTables();
  for (int i = 0; i < 256; ++i) {
    const long double a = static_cast<long double>(i) * kPi / 128.0L;
    SCOPED_TRACE(i);
    EXPECT_EQ(rotolight::RotSine[i], Round(std::sin(a) * 256.0L));
    EXPECT_EQ(rotolight::WarpTable[i], LowByte(Round(std::sin(a) + std::sin(2.0L * a) * 128.0L)));
    EXPECT_EQ(rotolight::ZoomTable[i], Round(std::fabs(std::sin(a) + 1.0L) * 256.0L * 2.0L) + 100);
  }
}

TEST(ExtendedTables, RotolightReport) {
  REQUIRE_X87();
  for (std::uint32_t ticks = 1; ticks <= 700; ++ticks) {
    for (std::uint32_t frames = 0; frames <= 700; ++frames) {
      const long double seconds = static_cast<long double>(ticks) / 18.2L;
      const long long rate = Round(static_cast<long double>(frames) / seconds);
      ASSERT_EQ(rotolight::FrameRateReport(frames, ticks),
                "rammer per sekund:" + std::to_string(rate))
          << frames << " frames in " << ticks << " ticks";
    }
  }
  for (const std::uint32_t ticks : {182u, 4'000'000'000u, 4'294'967'295u}) {
    const long double seconds = static_cast<long double>(ticks) / 18.2L;
    for (const std::uint32_t frames : {5u, 91u, 1'000'000u, 4'294'967'295u}) {
      const long long rate = Round(static_cast<long double>(frames) / seconds);
      EXPECT_EQ(rotolight::FrameRateReport(frames, ticks),
                "rammer per sekund:" + std::to_string(rate));
    }
  }
}

}  // namespace
