// lens: the scaled spot with its size table, clipping and cap, the fade, the blend with its carry
// between the two bytes of a word, and the frame with its jitter and the glow dying out.
#include "programs/lens/lens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/random.h"
#include "pc/timer.h"
#include "tests/support/pictures.h"

namespace {

using namespace lens;

using Buffer = testing_support::Bytes;
using testing_support::BlankPicture;
using testing_support::PictureOf;

lens::LensImage LensImageOf(const Buffer& image) {
  return lens::LensImage(image.data(), lens::kLensBytes);
}

// Non-zero everywhere, small enough that doubling stays under the cap of 78, and telling rows
// and columns apart.
Buffer PatternLens() {
  Buffer image(kLensBytes);
  for (int r = 0; r < kLensHeight; ++r) {
    for (int c = 0; c < kLensWidth; ++c) image[r * kLensWidth + c] = 1 + (r * 5 + c) % 39;
  }
  return image;
}

TEST(DrawLens, SizeTableRowsColumnsAndStep) {
  struct Case {
    std::int16_t size;
    int up, down, leftOf, rightOf, step;
  };
  constexpr Case kCases[] = {{23, 8, 8, 11, 11, 178},  {24, 9, 8, 12, 11, 170},
                             {25, 9, 8, 12, 12, 163},  {26, 9, 9, 13, 12, 157},
                             {27, 10, 9, 13, 13, 151}, {64, 24, 23, 32, 31, 64}};
  const Buffer image = PatternLens();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    Buffer glow = BlankPicture();
    DrawLens(LensImageOf(image), 160, 100, c.size, PictureOf(glow));
    for (int row = 0; row < 200; ++row) {
      for (int column = 0; column < 320; ++column) {
        const int j = row - (100 - c.up), k = column - (160 - c.leftOf);
        const bool inside = row >= 100 - c.up && row <= 100 + c.down && column >= 160 - c.leftOf &&
                            column <= 160 + c.rightOf;
        const int expected =
            inside ? 2 * image[(j * c.step >> 6) * kLensWidth + (k * c.step >> 6)] : 0;
        ASSERT_EQ(glow[row * 320 + column], expected) << column << "," << row;
      }
    }
  }
}

TEST(DrawLens, Size64MapsEveryLensPixelOnce) {
  const Buffer image = PatternLens();
  Buffer glow = BlankPicture();
  DrawLens(LensImageOf(image), 100, 60, 64, PictureOf(glow));
  int sum = 0;
  for (int i = 0; i < 64000; ++i) sum += glow[i];
  int lensSum = 0;
  for (std::uint8_t v : image) lensSum += 2 * v;
  EXPECT_EQ(sum, lensSum);
  EXPECT_EQ(glow[(60 - 24) * 320 + 100 - 32], 2 * image[0]);
  EXPECT_EQ(glow[(60 + 23) * 320 + 100 + 31], 2 * image[kLensBytes - 1]);
}

TEST(DrawLens, SizesBelowTwoAndSpotsOffScreenDrawNothing) {
  const Buffer image = PatternLens();
  struct Case {
    std::int16_t x, y, size;
  };
  constexpr Case kCases[] = {{160, 100, 1},  {160, 100, 0},  {160, 100, -5}, {160, 230, 25},
                             {160, -30, 25}, {-40, 100, 25}, {400, 100, 25}, {160, 208, 23}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
    Buffer glow = BlankPicture();
    DrawLens(LensImageOf(image), c.x, c.y, c.size, PictureOf(glow));
    EXPECT_TRUE(std::all_of(glow.begin(), glow.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

TEST(DrawLens, ClippingHidesWithoutShifting) {
  const Buffer image = PatternLens();
  constexpr int kSize = 27;  // rows y-10..y+9, columns x-13..x+13
  Buffer reference = BlankPicture();
  DrawLens(LensImageOf(image), 160, 100, kSize, PictureOf(reference));
  struct Case {
    std::int16_t x, y;
  };
  constexpr Case kCases[] = {{0, 100}, {319, 100}, {160, 1},  {160, 198}, {160, 0},  {160, 199},
                             {0, 1},   {319, 198}, {-10, 50}, {330, 150}, {160, -8}, {160, 207}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Buffer glow = BlankPicture();
    DrawLens(LensImageOf(image), c.x, c.y, kSize, PictureOf(glow));
    for (int row = 0; row < 200; ++row) {
      for (int column = 0; column < 320; ++column) {
        const int dr = row - c.y, dc = column - c.x;
        const bool visible =
            row >= 1 && row <= 198 && dr >= -10 && dr <= 9 && dc >= -13 && dc <= 13;
        const int expected = visible ? reference[(100 + dr) * 320 + 160 + dc] : 0;
        ASSERT_EQ(glow[row * 320 + column], expected) << column << "," << row;
      }
    }
  }
}

TEST(DrawLens, AddsTwiceTheLensValueModulo256ThenCapsAt78) {
  struct Case {
    std::uint8_t glow, lens, result;
  };
  constexpr Case kCases[] = {
      {78, 1, 78},   {0, 30, 60}, {0, 40, 78}, {10, 0, 10},  // 0 is transparent
      {70, 100, 14},                                         // 270 wraps to 14 under the cap
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << int{c.glow} << " + 2*" << int{c.lens});
    Buffer image(kLensBytes, c.lens), glow = BlankPicture(c.glow);
    DrawLens(LensImageOf(image), 160, 100, 64, PictureOf(glow));
    EXPECT_EQ(glow[100 * 320 + 160], c.result);
    EXPECT_EQ(glow[10 * 320 + 10], c.glow);  // outside the spot
  }
}

TEST(DrawLens, AbsurdSizesStayWithinTheLensImage) {
  // Every size up to where step reaches 1, and beyond, many with corners that wrap in 16 bits;
  // the debug assertion and the sanitizers watch the reads of the 3072-byte image.
  const Buffer image = PatternLens();
  Buffer glow = BlankPicture();
  for (int size = 2; size <= 32767; size += size < 4200 ? 1 : 97) {
    DrawLens(LensImageOf(image), 160, 100, static_cast<std::int16_t>(size), PictureOf(glow));
  }
  EXPECT_EQ(glow[0], 0);  // row 0 is never written
  EXPECT_EQ(glow[199 * 320 + 5], 0);
}

TEST(FadeGlow, LowersByThreeAndLeavesOffsetZero) {
  Buffer glow = BlankPicture();
  constexpr std::uint8_t kValues[] = {0, 1, 3, 4, 78, 255};
  for (int i = 0; i < 64000; ++i) glow[i] = kValues[i % 6];
  FadeGlow(PictureOf(glow));
  EXPECT_EQ(glow[0], 0);
  for (int i = 1; i < 64000; ++i) {
    const int v = kValues[i % 6];
    ASSERT_EQ(glow[i], v <= 3 ? 0 : v - 3) << i;
  }
  glow[0] = 9;
  FadeGlow(PictureOf(glow));
  EXPECT_EQ(glow[0], 9);
}

TEST(BlendToScreen, CarriesTheLowSumIntoTheHighByteAndSkipsTheEnds) {
  Buffer source = BlankPicture(), screen = BlankPicture();
  for (int w = 0; w < 64000; w += 2) {
    source[w] = 200, source[w + 1] = 10;
    screen[w] = 100, screen[w + 1] = 20;
  }
  source[500] = 7, source[501] = 9, screen[500] = 1, screen[501] = 255;  // 264 wraps
  BlendToScreen(PictureOf(source), PictureOf(screen), PictureOf(screen));
  for (const int o : {0, 1, 63998, 63999}) {
    EXPECT_EQ(screen[o], o % 2 == 0 ? 100 : 20) << o;
  }
  for (int w = 2; w <= 63996; w += 2) {
    if (w == 500) continue;
    ASSERT_EQ(screen[w], 22) << w;      // 300 wraps to 44
    ASSERT_EQ(screen[w + 1], 15) << w;  // 10 + 20 + the carry, halved
  }
  EXPECT_EQ(screen[500], 4);
  EXPECT_EQ(screen[501], 4);  // (9 + 255) mod 256 = 8, halved
}

// The passes as plainly as the rules read, backwards as they were first written: the references
// the program's loops (clipped rows and columns passed at once, forward passes the compiler
// vectorises) must match byte for byte.
void PlainDrawLens(const Buffer& image, std::int16_t x, std::int16_t y, std::int16_t size,
                   Buffer& glow) {
  if (size < 2) return;
  const auto wrap = [](int v) { return static_cast<std::int16_t>(v); };
  const auto scaled = [&](int numerator) { return wrap(wrap(size * numerator) / 64); };
  const std::int16_t top = wrap(y - scaled(24)), bottom = wrap(y + scaled(23));
  const std::int16_t left = wrap(x - scaled(32)), right = wrap(x + scaled(31));
  if (top > 199 || bottom < 0 || top > bottom) return;
  const auto step = static_cast<std::uint16_t>(4096 / size);
  std::uint16_t rowAccumulator = 0;
  for (int row = top; row <= bottom; ++row) {
    const auto sourceRow = static_cast<std::uint16_t>((rowAccumulator >> 6) * kLensWidth);
    std::uint16_t columnAccumulator = 0;
    for (int column = left; column <= right; ++column) {
      const auto source = static_cast<std::uint16_t>(sourceRow + (columnAccumulator >> 6));
      if (row >= 1 && row <= 198 && column >= 0 && column <= 319 && image.at(source) != 0) {
        std::uint8_t& d = glow[row * 320 + column];
        const auto sum = static_cast<std::uint8_t>(2 * image[source] + d);
        d = sum > 78 ? 78 : sum;
      }
      columnAccumulator = static_cast<std::uint16_t>(columnAccumulator + step);
    }
    rowAccumulator = static_cast<std::uint16_t>(rowAccumulator + step);
  }
}

void PlainBlend(const Buffer& source, const Buffer& second, Buffer& destination) {
  for (int w = 63996; w >= 2; w -= 2) {
    const auto sum = static_cast<std::uint16_t>((source[w] | source[w + 1] << 8) +
                                                (second[w] | second[w + 1] << 8));
    destination[w] = static_cast<std::uint8_t>((sum & 0xFF) >> 1);
    destination[w + 1] = static_cast<std::uint8_t>((sum >> 8) >> 1);
  }
}

// Every spot size the formulas treat alike up to 64 and the wrapping ones beyond, centred on and
// around every edge where rows or columns are clipped, over a glow that is not empty.
TEST(DrawLens, EqualsThePlainLoopAtEveryClippedEdge) {
  const Buffer image = PatternLens();
  Buffer start = BlankPicture();
  for (int i = 0; i < 64000; ++i) start[i] = static_cast<std::uint8_t>(i * 37 % 79);
  constexpr std::int16_t kXs[] = {-40, -33, -32, -31, -13, -1,  0,   1,   2,   31, 160,
                                  288, 317, 318, 319, 320, 321, 332, 351, 352, 360};
  constexpr std::int16_t kYs[] = {-30, -25, -24, -10, -1,  0,   1,   2,  100,
                                  197, 198, 199, 200, 208, 222, 223, 230};
  std::vector<std::int16_t> sizes;
  for (int size = -2; size <= 66; ++size) sizes.push_back(static_cast<std::int16_t>(size));
  for (const int size : {100, 257, 1000, 2731, 4096, 4097, 16384, 30000, 32767})
    sizes.push_back(static_cast<std::int16_t>(size));
  for (const std::int16_t size : sizes) {
    for (const std::int16_t x : kXs) {
      for (const std::int16_t y : kYs) {
        Buffer expected = start, glow = start;
        PlainDrawLens(image, x, y, size, expected);
        DrawLens(LensImageOf(image), x, y, size, PictureOf(glow));
        ASSERT_EQ(glow, expected) << "size " << size << " at " << x << "," << y;
      }
    }
  }
}

// The fade lowers each byte on its own: every value at every position within a 16-byte group.
TEST(FadeGlow, EqualsThePlainRuleForEveryValueAtEveryAlignment) {
  Buffer glow = BlankPicture();
  for (int i = 0; i < 64000; ++i) glow[i] = static_cast<std::uint8_t>(i * 17 % 256 + i / 4096);
  const Buffer before = glow;
  FadeGlow(PictureOf(glow));
  EXPECT_EQ(glow[0], before[0]);
  for (int i = 1; i < 64000; ++i) {
    ASSERT_EQ(glow[i], before[i] <= 3 ? 0 : before[i] - 3) << i;
  }
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(glow[i], before[i]) << i;
}

// A word's low byte depends only on the two low bytes, its high byte on the two high bytes and
// the carry: all 65536 low pairs, and all 65536 high pairs with and without a carry, each over
// pictures apart and with the screen as both second picture and destination (as lens calls it).
TEST(BlendToScreen, EqualsThePlainWordLoopOnEveryPairOfBytes) {
  constexpr int kWordsPerPicture = 31998;  // even offsets 2..63996
  for (int part = 0; part < 3 * 65536; part += kWordsPerPicture) {
    Buffer source = BlankPicture(), second = BlankPicture();
    for (int i = 0; i < 65536; ++i) {
      source[i] = static_cast<std::uint8_t>(i * 101 + 7);
      second[i] = static_cast<std::uint8_t>(i * 53 + 3);
    }
    for (int k = 0; k < kWordsPerPicture; ++k) {
      const int n = part + k, w = 2 + 2 * k;
      const int pair = n % 65536, kind = n / 65536;  // 0: low pairs, 1 and 2: high pairs
      if (kind == 0) {
        source[w] = static_cast<std::uint8_t>(pair),
        second[w] = static_cast<std::uint8_t>(pair >> 8);
      } else {
        source[w + 1] = static_cast<std::uint8_t>(pair);
        second[w + 1] = static_cast<std::uint8_t>(pair >> 8);
        source[w] = second[w] = kind == 1 ? 0 : 255;  // no carry, then a carry
      }
    }
    SCOPED_TRACE(part);
    Buffer expected = second;
    PlainBlend(source, second, expected);
    Buffer destination = second;
    BlendToScreen(PictureOf(source), PictureOf(second), PictureOf(destination));
    ASSERT_EQ(destination, expected);
    Buffer screen = second;
    BlendToScreen(PictureOf(source), PictureOf(screen), PictureOf(screen));
    ASSERT_EQ(screen, expected);
  }
}

class LensFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    pc::timer::UseVirtualClock(1);
    pc::SetRandomState(0);
  }
  void TearDown() override { pc::timer::UseRealClock(); }
};

// The generator's draws from each state, worked out from state := state * 134775813 + 1 and
// (state * n) >> 32: column 100 + Random(2), row 40 + Random(2), size 23 + Random(5).
TEST_F(LensFrameTest, SpotsAreJitteredInTheOrderColumnRowSize) {
  struct Case {
    std::uint32_t seed;
    std::int16_t column, row, size;
    std::uint32_t stateAfter;
  };
  constexpr Case kCases[] = {
      {0, 100, 40, 27, 3698175007u},
      {1, 100, 41, 24, 870078620u},
      {0x80000000u, 101, 41, 24, 1550691359u},
      {12345, 100, 40, 23, 342459380u},
  };
  const Buffer image = PatternLens();
  Buffer picture = BlankPicture();
  picture[40 * 320 + 100] = 5;  // row 40 = 4 * 10, column 100
  picture[41 * 320 + 100] = 5;  // not a fourth row: no spot
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    pc::timer::SetTickCount(0x30000 + 100);  // only the low word is the sweep column
    pc::SetRandomState(c.seed);
    Buffer glow = BlankPicture(), screen = BlankPicture();
    DrawFrame(PictureOf(picture), LensImageOf(image), PictureOf(glow), PictureOf(screen));
    Buffer expected = BlankPicture();
    DrawLens(LensImageOf(image), c.column, c.row, c.size, PictureOf(expected));
    FadeGlow(PictureOf(expected));
    EXPECT_EQ(glow, expected);
    EXPECT_EQ(pc::RandomState(), c.stateAfter);
    EXPECT_EQ(screen[(c.row + 1) * 320 + c.column], expected[(c.row + 1) * 320 + c.column] / 2);
  }
}

// The sweep looks at rows 0, 4, ..., 196: a picture pixel in row 196 still makes a spot, worked
// out by hand. From state 0 the draws are column 100 + 0, row 196 + 0, size 23 + 4 (the first
// case above); the spot's rows run from 196 - 27 * 24 div 64 = 186 to 196 + 27 * 23 div 64 = 205,
// cut at 198, its columns from 100 - 27 * 32 div 64 = 87 to 100 + 27 * 31 div 64 = 113. Every
// lens pixel 39 adds 78, the cap, and the frame's fade leaves 75.
TEST_F(LensFrameTest, TheLastRowOfTheSweepIs196) {
  const Buffer image(kLensBytes, 39);
  Buffer picture = BlankPicture();
  picture[196 * 320 + 100] = 5;
  pc::timer::SetTickCount(100);
  Buffer glow = BlankPicture(), screen = BlankPicture();
  DrawFrame(PictureOf(picture), LensImageOf(image), PictureOf(glow), PictureOf(screen));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool spot = y >= 186 && y <= 198 && x >= 87 && x <= 113;
      ASSERT_EQ(glow[y * 320 + x], spot ? 75 : 0) << x << "," << y;
    }
  }
}

TEST_F(LensFrameTest, TheGlowDiesWithin26FramesAfterTheSweep) {
  const Buffer image(kLensBytes, 39);  // every spot pixel reaches the cap of 78
  const Buffer picture = BlankPicture(1);
  Buffer glow = BlankPicture(), screen = BlankPicture(200);
  for (std::uint32_t t = 300; t < 320; ++t) {
    pc::timer::SetTickCount(t);
    DrawFrame(PictureOf(picture), LensImageOf(image), PictureOf(glow), PictureOf(screen));
  }
  EXPECT_EQ(*std::max_element(glow.begin(), glow.end()), 75);  // 78 faded once
  pc::timer::SetTickCount(320);                                // the sweep has passed
  for (int frame = 1; frame <= 26; ++frame) {
    DrawFrame(PictureOf(picture), LensImageOf(image), PictureOf(glow), PictureOf(screen));
    const bool dark = std::all_of(glow.begin(), glow.end(), [](std::uint8_t v) { return v == 0; });
    ASSERT_EQ(dark, frame >= 25) << frame;  // 75 in steps of 3
  }
  // The screen keeps converging to the glow's 0, except the four bytes the blend never writes.
  for (int frame = 0; frame < 8; ++frame) {
    DrawFrame(PictureOf(picture), LensImageOf(image), PictureOf(glow), PictureOf(screen));
  }
  for (int o = 0; o < 64000; ++o) {
    const bool kept = o <= 1 || o >= 63998;
    ASSERT_EQ(screen[o], kept ? 200 : 0) << o;
  }
}

}  // namespace
