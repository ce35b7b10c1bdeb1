// Support routines: the sine table, the file test, heap blocks, the multiplication table and
// the timer rate.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "display/support.h"
#include "pc/heap.h"
#include "pc/timer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace display;
using testing_support::TempDir;

TEST(SineTable, HoldsSinglePrecisionSinesOfEighthsOfATurn) {
  BuildSineTable();
  EXPECT_EQ(SineTable[0], 0.0f);
  EXPECT_EQ(SineTable[512], 1.0f);
  EXPECT_EQ(SineTable[1536], -1.0f);
  EXPECT_EQ(SineTable[256], 0.70710677f);
  // The half turn is the sine of the extended-precision pi, which lies 0x235p-62 above the double
  // pi (its 64-bit significand ends in 0x235 where the double's 53 bits stop): sin(pi_d + d) is
  // sin(pi_d) - d to far better than single precision. Worked out in doubles, so that it holds
  // on machines whose long double is not the x87's.
  EXPECT_EQ(SineTable[1024], static_cast<float>(std::sin(std::numbers::pi) - 0x235p-62));
  EXPECT_EQ(SineTable.size(), 2049u);
}

TEST(FileExists, ReadableFilesOnly) {
  TempDir dir;
  const std::string file = dir.File("a.bin");
  testing_support::WriteBytes(file, {1, 2, 3});
  const std::string readOnly = dir.File("ro.bin");
  testing_support::WriteBytes(readOnly, {1});
  ::chmod(readOnly.c_str(), 0444);

  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(dir.File("missing.bin")));
  EXPECT_FALSE(FileExists(dir.Path().string()));  // a directory
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(readOnly));  // read access is all a loader needs
  if (::geteuid() != 0) {             // root reads everything
    const std::string hidden = dir.File("hidden.bin");
    testing_support::WriteBytes(hidden, {1});
    ::chmod(hidden.c_str(), 0);
    EXPECT_FALSE(FileExists(hidden));
  }
  // A failed test leaves nothing pending: the next check answers on its own.
  EXPECT_TRUE(FileExists(file));
}

TEST(Blocks, BigBlockIsCountedAs65535AndAddressableTo65535) {
  const std::size_t before = pc::heap::FreeBytes();
  BigBlock block;
  GetBigBlock(block);
  EXPECT_EQ(block.Held, 1);
  EXPECT_EQ(block.base.data(), block.block.data());
  EXPECT_EQ(block.block.backing(), 65536u);
  EXPECT_EQ(pc::heap::FreeBytes(), before - 65535);
  block.base[65535] = 1;
  FreeBigBlock(block);
  EXPECT_EQ(block.Held, 0);
  EXPECT_EQ(pc::heap::FreeBytes(), before);

  SmallBlock small;
  GetSmallBlock(small);
  EXPECT_EQ(pc::heap::FreeBytes(), before - 3072);
  FreeSmallBlock(small);
  EXPECT_EQ(pc::heap::FreeBytes(), before);
}

TEST(MulTable, KeepsTheLow16BitsOfEachProduct) {
  std::array<std::uint16_t, 256> table{};
  MakeMulTable(table, 320);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 320);
  // 199 * 320 still fits in 16 bits, as does 204 * 320 = 65280. The next product, 65600, wraps to
  // 65600 - 65536 = 64, and 255 * 320 = 81600 wraps to 16064.
  EXPECT_EQ(table[199], 63680);
  EXPECT_EQ(table[204], 65280);
  EXPECT_EQ(table[205], 64);
  EXPECT_EQ(table[255], 16064);
  // A negative factor wraps the same way: 255 * -1 is stored as 65536 - 255 = 65281.
  MakeMulTable(table, -1);
  EXPECT_EQ(table[1], 65535);
  EXPECT_EQ(table[255], 65281);
}

TEST(TimerRate, DivisorIs257TimesTheArgument) {
  struct Case {
    std::uint8_t a;
    std::uint32_t divisor;
    double hz;
  };
  constexpr Case kCases[] = {{45, 11565, 103.17},
                             {50, 12850, 92.85},
                             {30, 7710, 154.76},
                             {1, 257, 4642.73},
                             {0, 65536, 18.2065}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a);
    SetTimerRate(c.a);
    EXPECT_EQ(pc::timer::Divisor(), c.divisor);
    EXPECT_NEAR(pc::timer::TicksPerSecond(), c.hz, 0.01);
  }
}

}  // namespace
