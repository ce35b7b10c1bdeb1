// tunnel: the angle, depth and radius maps, the wave tables from the tick counter, and the
// composition with its row carry, its reads past the screen's ends and its untouched offset 0.
#include "programs/tunnel/tunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "pc/extended.h"
#include "pc/timer.h"
#include "tests/support/pictures.h"

namespace {

using namespace tunnel;
using testing_support::PictureOf;

constexpr long double kPi = std::numbers::pi_v<long double>;

// Maps as the program backs them: 65536 bytes, 0 past offset 63999.
struct Maps {
  std::vector<std::uint8_t> angle = std::vector<std::uint8_t>(65536);
  std::vector<std::uint8_t> depth = std::vector<std::uint8_t>(65536);
  std::vector<std::uint8_t> radius = std::vector<std::uint8_t>(65536);
  Maps() {
    MakeAngleMap(160, 100, PictureOf(angle), 1);
    MakeDepthMap(160, 100, PictureOf(depth), 6000);
    MakeRadiusMap(160, 100, PictureOf(radius));
  }
};

// Built on the first call and shared by later callers; being const, no test can alter the maps
// another one reads.
const Maps& TheMaps() {
  static const Maps maps;
  return maps;
}

int At(const std::vector<std::uint8_t>& map, int x, int y) {
  return map[y * 320 + x];
}

TEST(TunnelMaps, KnownPixels) {
  const Maps& m = TheMaps();
  struct Case {
    int x, y, angle;
  };
  // A turn has 256 units: up from the centre (160, 100) is 0, down is 128. Direction alone does
  // not fix the value: straight left is 64 at the edge of the picture but 96 one pixel from the
  // centre.
  constexpr Case kAngles[] = {{0, 0, 41},      {319, 0, 215},   {0, 100, 64},  {160, 50, 0},
                              {160, 150, 128}, {161, 100, 160}, {159, 100, 96}};
  for (const Case& c : kAngles) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(At(m.angle, c.x, c.y), c.angle);
  }
  struct Distance {
    int x, y, depth, radius;
  };
  // Depth is 6000 divided by the distance, kept as a byte. At the centre the distance 0 is taken
  // as 1, and 6000 mod 256 = 112; at (160, 0) it is 6000 / 100 = 60, and the radius is 100 / 1.4 =
  // 71.
  constexpr Distance kDistances[] = {
      {160, 100, 112, 1}, {160, 0, 60, 71}, {0, 100, 37, 114}, {0, 0, 34, 124}};
  for (const Distance& c : kDistances) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(At(m.depth, c.x, c.y), c.depth);
    EXPECT_EQ(At(m.radius, c.x, c.y), c.radius);
  }
  for (int i = 64000; i < 65536; ++i) {
    ASSERT_EQ(m.angle[i] | m.depth[i] | m.radius[i], 0) << i;  // nothing written past the picture
  }
}

// The distance maps against the same formulas in the x87's extended precision as
// pc/extended.h computes it, at every pixel (so at every square the maps have).
TEST(TunnelMaps, DepthAndRadiusEqualTheExtendedPrecisionOnes) {
  using pc::Extended;
  std::vector<std::uint8_t> depth(65536), radius(65536);
  MakeDepthMap(160, 100, PictureOf(depth), 6000);
  MakeRadiusMap(160, 100, PictureOf(radius));
  const Extended oneFour = Extended::FromInteger(14) / Extended::FromInteger(10);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int dx = x - 160, dy = y - 100;
      // The sum of squares wraps at 16 bits before its absolute value is taken. At (0, 0), 35600
      // becomes -29936, so the distance is 173 instead of 189, giving depth 34 and radius 124.
      const int s = std::abs(static_cast<int>(static_cast<std::int16_t>(dy * dy + dx * dx)));
      const Extended root = Sqrt(Extended::FromInteger(s));
      // Each result is rounded from the unrounded root; deriving the radius from the rounded r
      // could give another value.
      const std::int64_t r = root.Nearest(), r14 = (root / oneFour).Nearest();
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ASSERT_EQ(depth[y * 320 + x], static_cast<std::uint8_t>(6000 / (r == 0 ? 1 : r)));
      ASSERT_EQ(radius[y * 320 + x], static_cast<std::uint8_t>(r14 == 0 ? 1 : r14));
    }
  }
}

TEST(TunnelMaps, RadiiRunTo129AndOnly356CornerPixelsReach128) {
  const Maps& m = TheMaps();
  int outer = 0, largest = 0, smallest = 255;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int r = At(m.radius, x, y);
      largest = std::max(largest, r);
      smallest = std::min(smallest, r);
      // Because of the 16-bit wrap the radius peaks where the sum of squares is near 32768 (181 /
      // 1.4 = 129) and falls again beyond it. These pixels are therefore bands across the corners,
      // and offset 0 itself, at 124, is not among them.
      if (r >= 128) {
        ++outer;
        EXPECT_TRUE((x < 60 || x > 259) && (y < 40 || y > 159)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(smallest, 1);
  EXPECT_EQ(largest, 129);
  EXPECT_EQ(outer, 356);
}

class WavesTest : public testing::Test {
 protected:
  // The wave state is global, so a table left by an earlier test would otherwise show through,
  // above all in the edge half, which UpdateWaves leaves alone at small t.
  void SetUp() override {
    pc::timer::UseVirtualClock(1);  // the counter moves only when written
    WaveTable.fill(0);
  }
  // Runs even when an ASSERT ends the test early, so the virtual clock does not leak into other
  // tests.
  void TearDown() override { pc::timer::UseRealClock(); }
};

TEST_F(WavesTest, AtTimeZero) {
  pc::timer::SetTickCount(0);
  UpdateWaves();
  EXPECT_EQ(Twist, 100);
  EXPECT_EQ(Scroll, 0);
  EXPECT_EQ(Phase, 0);
  EXPECT_EQ(RippleTable()[0], 200);
  for (int i = 0; i < 256; ++i) {
    // i / 16 is an integer division, so the amplitude drops in steps of 16 entries: i = 16 gives
    // 99.5 / 2, rounded to 50, plus 100 = 150.
    const long double expected = std::nearbyint(100 * std::cos(i * kPi / 512) / (i / 16 + 1)) + 100;
    ASSERT_EQ(RippleTable()[i], static_cast<int>(expected)) << i;
    ASSERT_LE(RippleTable()[i], 200) << i;
    ASSERT_EQ(EdgeTable()[i], 0) << i;  // not built before t exceeds 127
  }
}

TEST_F(WavesTest, EdgeTableIsRebuiltOnlyOnceTExceeds127) {
  // A marker that must survive the update at t = 127 and be overwritten by the one at t = 160.
  EdgeTable()[5] = 0x55;
  pc::timer::SetTickCount(127);
  UpdateWaves();
  EXPECT_EQ(EdgeTable()[5], 0x55);
  EXPECT_EQ(Phase, 63);
  EXPECT_EQ(Scroll, 254);
  pc::timer::SetTickCount(160);
  UpdateWaves();
  EXPECT_EQ(Phase, 80);
  EXPECT_EQ(Swing, -28);  // 40 sin(160 pi / 128) = -28.28
  EXPECT_EQ(Scroll, 64);  // 320 mod 256
  BuildEdgeTable();       // the same table from the same Phase, Swing and Twist
  const auto rebuilt = WaveTable;
  pc::timer::SetTickCount(160);
  UpdateWaves();
  EXPECT_EQ(WaveTable, rebuilt);
  EXPECT_NE(EdgeTable()[5], 0x55);
}

TEST_F(WavesTest, PhaseAndTheSignOfSwingSelectTheEdgeFormula) {
  struct Case {
    std::uint16_t phase;
    std::int16_t swing;
    long double divisor;  // of k * pi in the cosine
    long double factor;
    int shape;  // 0 plain, 1 abs, -1 minus abs
  };
  // Both ends of each 128-wide Phase band are tried, with Swing on either side of zero.
  constexpr Case kCases[] = {
      {0, 23, 42.5L, 2, 0},   {127, 23, 42.5L, 2, 0}, {127, -23, 16, 1, 0}, {0, 0, 16, 1, 0},
      {128, 23, 42.5L, 2, 1}, {255, 23, 42.5L, 2, 1}, {128, -23, 32, 1, 0}, {255, -40, 32, 1, 0},
      {256, 23, 32, 1, -1},   {383, 40, 32, 1, -1},   {256, -23, 64, 2, 0}, {383, -23, 64, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "Phase " << c.phase << " Swing " << c.swing);
    Phase = c.phase;
    Swing = c.swing;
    Twist = 200;  // k = 200 + i runs past 255: Twist is read unsigned
    BuildEdgeTable();
    for (int i = 0; i < 256; ++i) {
      long double v = std::cos((200 + i) * kPi / c.divisor) * c.swing * c.factor;
      if (c.shape != 0) v = c.shape * std::fabs(v);
      // The cast goes through int because converting a negative floating value straight to an
      // unsigned type is undefined. For Phase 256, Swing 23 and i = 0, cos(200 pi / 32) * 23 =
      // 16.26 becomes -16, stored as 240.
      ASSERT_EQ(EdgeTable()[i], static_cast<std::uint8_t>(static_cast<int>(std::nearbyint(v))))
          << i;
    }
  }
}

TEST(ComposeTunnel, AColumnCarryRaisesTheRowAndOffsetZeroIsNeverWritten) {
  // Constant maps send every pixel to one texel: (5 << 8 | 250) + 10 = 1540 = 6 * 256 + 4. The
  // rest of the texture is 0, so a lost carry would show.
  std::vector<std::uint8_t> radius(65536, 1), depth(65536, 5), angle(65536, 250);
  std::vector<std::uint8_t> texture(65536, 0), screen(65536, 0xAB);
  texture[6 * 256 + 4] = 77;  // column 250 + Twist 10 = 260: column 4 of row 5 + 1
  WaveTable.fill(0);
  WaveTable[2] = 100;  // radius 1: no shift along the row
  Twist = 10;
  Scroll = 0;
  ComposeTunnel(PictureOf(screen), PictureOf(radius), PictureOf(depth), PictureOf(angle),
                PictureOf(texture));
  EXPECT_EQ(screen[0], 0xAB);
  for (int d = 1; d < 64000; ++d) ASSERT_EQ(screen[d], 77) << d;
  EXPECT_EQ(screen[64000], 0xAB);
}

TEST_F(WavesTest, BeforeTick128TheCornersTakeTheirMapsFrom100BytesOn) {
  const Maps& m = TheMaps();
  std::vector<std::uint8_t> texture(65536), screen(65536);
  // The i >> 8 term tells rows apart: 256 * 13 is 0 mod 256, so without it all rows would be
  // alike.
  for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
  pc::timer::SetTickCount(0);
  UpdateWaves();
  ComposeTunnel(PictureOf(screen), PictureOf(m.radius), PictureOf(m.depth), PictureOf(m.angle),
                PictureOf(texture));
  const int offset = Scroll << 8 | Twist;
  int corners = 0;
  for (int d = 1; d < 64000; ++d) {
    if (m.radius[d] < 128) continue;
    ++corners;
    // An entry of 100 means no shift, and the edge entries are still 0 from SetUp, hence 100 bytes
    // on. The largest s is below 64100, inside the backing.
    const int s = d + 100;  // past 63999 near the bottom corners: the maps read 0 there
    const int index = ((m.depth[s] << 8 | m.angle[s]) + offset) & 0xFFFF;
    ASSERT_EQ(screen[d], texture[index]) << d;
  }
  // Proves the loop compared every outer pixel rather than skipping them all.
  EXPECT_EQ(corners, 356);
  EXPECT_EQ(screen[0], 0);
}

}  // namespace
