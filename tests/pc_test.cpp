// The emulated PC: DAC ports, timer and tick counter, heap, pseudo-random numbers and
// the default palette of mode 13h; the rounding of a double to a whole number. It links the PC
// model alone: the machine runs bare, with no host attached.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "pc/arithmetic.h"
#include "pc/dac.h"
#include "pc/heap.h"
#include "pc/ports.h"
#include "pc/random.h"
#include "pc/runtime.h"
#include "pc/timer.h"
#include "pc/vga.h"

namespace {

using namespace pc;

// Rounding a double to the nearest whole number, halves to even, through the sum with
// 1.5 * 2^52 below 2^51 and nearbyint beyond: every half and its neighbours from -2^20 to 2^20,
// both sides of the switch at 2^51, and a spread of magnitudes up to 2^62.
TEST(Arithmetic, RoundHalfEvenOfADoubleIsNearbyint) {
  const auto check = [](double v) {
    ASSERT_EQ(pc::RoundHalfEven<long long>(v), static_cast<long long>(std::nearbyint(v)))
        << std::hexfloat << v;
  };
  for (long long k = -(1 << 20); k <= (1 << 20); ++k) {
    const double half = static_cast<double>(k) + 0.5;
    check(half);
    check(std::nextafter(half, -1e300));
    check(std::nextafter(half, 1e300));
    check(static_cast<double>(k));
  }
  for (const double v : {0x1p51, -0x1p51, 0x1p51 - 0.5, -0x1p51 + 0.5, 0x1p51 + 1, 0x1p52 + 2,
                         0x1p52 - 0.5, -0.0, 0.0, 0.49999999999999994, -0.49999999999999994}) {
    check(v);
  }
  std::uint64_t state = 5;
  for (int i = 0; i < 1000000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(state >> 11) * 0x1p-53;  // [0, 1)
    check((i % 2 ? -1 : 1) * std::ldexp(unit, i % 63));
  }
}

TEST(Dac, WritesThreeComponentsPerEntryAndAutoIncrements) {
  OutPortB(0x3C8, 254);
  for (std::uint8_t value : {1, 2, 3, 4, 5, 6, 7, 8, 9}) OutPortB(0x3C9, value);
  EXPECT_EQ(dac::Current()[254].red, 1);
  EXPECT_EQ(dac::Current()[254].blue, 3);
  EXPECT_EQ(dac::Current()[255].green, 5);
  // The index wraps from 255 to 0.
  EXPECT_EQ(dac::Current()[0].red, 7);
  EXPECT_EQ(dac::Current()[0].blue, 9);
}

TEST(Dac, KeepsSixBitsAndReadsBackFromTheReadIndex) {
  OutPortB(0x3C8, 10);
  OutPortB(0x3C9, 0xFF);
  OutPortB(0x3C9, 0x40);
  OutPortB(0x3C9, 0x3F);
  OutPortB(0x3C7, 10);
  EXPECT_EQ(InPortB(0x3C9), 0x3F);
  EXPECT_EQ(InPortB(0x3C9), 0x00);
  EXPECT_EQ(InPortB(0x3C9), 0x3F);
}

TEST(Dac, GenerationChangesOnlyWhenAColourChanges) {
  OutPortB(0x3C8, 20);
  OutPortB(0x3C9, 11);
  const auto before = dac::Generation();
  OutPortB(0x3C8, 20);
  OutPortB(0x3C9, 11);  // same value
  EXPECT_EQ(dac::Generation(), before);
  OutPortB(0x3C9, 12);
  EXPECT_NE(dac::Generation(), before);
}

TEST(Vga, Mode13hClearsTheScreenAndLoadsTheDefaultPalette) {
  vga::VideoMemory()[123] = 7;
  vga::Int10h(0x0013);
  EXPECT_TRUE(vga::InGraphicsMode());
  EXPECT_EQ(vga::VideoMemory()[123], 0);
  const auto& p = dac::Current();
  struct Case {
    int index;
    std::uint8_t r, g, b;
  };
  constexpr Case kCases[] = {{0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},  {15, 63, 63, 63},
                             {16, 0, 0, 0},     {31, 63, 63, 63}, {32, 0, 0, 63},  {40, 63, 0, 0},
                             {44, 63, 63, 0},   {48, 0, 63, 0},   {52, 0, 63, 63}, {56, 31, 31, 63},
                             {80, 45, 45, 63},  {104, 0, 0, 28},  {176, 0, 0, 16}, {199, 0, 4, 16},
                             {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(p[c.index].red, c.r);
    EXPECT_EQ(p[c.index].green, c.g);
    EXPECT_EQ(p[c.index].blue, c.b);
  }
  vga::Int10h(0x0003);
  EXPECT_FALSE(vga::InGraphicsMode());
}

TEST(Timer, DivisorFromTwoDataBytesAfterTheCommand) {
  struct Case {
    std::uint8_t low, high;
    std::uint32_t divisor;
  };
  constexpr Case kCases[] = {
      {0, 0, 65536}, {1, 1, 257}, {45, 45, 11565}, {30, 30, 7710}, {50, 50, 12850}};
  for (const Case& c : kCases) {
    OutPortB(0x43, 0x34);
    OutPortB(0x40, c.low);
    OutPortB(0x40, c.high);
    EXPECT_EQ(timer::Divisor(), c.divisor);
  }
  OutPortB(0x43, 0x34);
  OutPortB(0x40, 0);
  OutPortB(0x40, 0);
  EXPECT_NEAR(timer::TicksPerSecond(), 18.2065, 1e-4);
}

TEST(Timer, VirtualClockAdvancesOnlyAtKeyTestsAndWrites) {
  timer::UseVirtualClock(4);
  timer::SetTickCount(0);
  EXPECT_EQ(timer::TickCount(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(timer::TickCount(), 0u);
  timer::AdvanceAtKeyTest();
  timer::AdvanceAtKeyTest();
  EXPECT_EQ(timer::TickCount(), 8u);
  timer::SetTickCount(0x12345678);
  timer::SetTickCountLow(0);
  EXPECT_EQ(timer::TickCount(), 0x12340000u);
  timer::SetTickCountHigh(0);
  EXPECT_EQ(timer::TickCount(), 0u);
  timer::UseRealClock();
}

TEST(Timer, AFrozenClockMovesOnlyWhenWritten) {
  timer::UseVirtualClock(0);
  EXPECT_TRUE(timer::VirtualClock());
  timer::SetTickCount(0);
  const std::uint64_t progress = timer::ProgressCycles();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  for (int i = 0; i < 5; ++i) timer::AdvanceAtKeyTest();
  EXPECT_EQ(timer::TickCount(), 0u);
  EXPECT_EQ(timer::ProgressCycles(), progress);
  timer::SetTickCount(77);
  EXPECT_EQ(timer::TickCount(), 77u);
  timer::UseRealClock();
  EXPECT_FALSE(timer::VirtualClock());
}

TEST(Timer, RealTimeClockCountsAtTheRateLastSet) {
  timer::UseRealClock();
  OutPortB(0x43, 0x34);
  OutPortB(0x40, 1);  // divisor 257: about 4643 ticks a second
  OutPortB(0x40, 1);
  timer::SetTickCount(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::uint32_t ticks = timer::TickCount();
  EXPECT_GE(ticks, 464u);   // at least 100 ms worth
  EXPECT_LT(ticks, 4643u);  // far less than a second's worth
  OutPortB(0x43, 0x34);
  OutPortB(0x40, 0);
  OutPortB(0x40, 0);
  // A rate change keeps the count reached so far.
  EXPECT_GE(timer::TickCount(), ticks);
}

TEST(Heap, CountsBlocksWithTheirGivenSizes) {
  heap::SetCapacity(100000);
  const std::size_t before = heap::FreeBytes();
  const std::size_t held = heap::BlocksHeld();
  heap::Block a = heap::Take(64000, 65536);
  heap::Block b = heap::Take(2028);
  EXPECT_EQ(heap::FreeBytes(), before - 64000 - 2028);
  EXPECT_EQ(a.size(), 64000u);
  EXPECT_EQ(a.backing(), 65536u);
  EXPECT_EQ(b.size(), 2028u);
  EXPECT_EQ(b.backing(), 2028u);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(a.data()[i], 0) << i;  // zero-filled, all 65536
  heap::Block moved = std::move(b);  // a block changes hands, not the heap's count
  EXPECT_FALSE(b);
  EXPECT_EQ(heap::BlocksHeld(), held + 2);
  heap::Give(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(heap::FreeBytes(), before - 64000);
  heap::Give(a);
  EXPECT_EQ(heap::FreeBytes(), before);
  EXPECT_EQ(heap::BlocksHeld(), held);
  heap::SetCapacity(heap::kDefaultCapacity);
}

TEST(HeapDeathTest, ExhaustionStopsWithCode203) {
  EXPECT_EXIT(
      {
        heap::SetCapacity(1000);
        heap::Take(1001);
      },
      testing::ExitedWithCode(203), "Runtime error 203");
}

// A block given back is empty, so giving it back again is caught rather than counted twice; and
// since a block cannot be copied, no copy of it can be given back as well.
static_assert(!std::is_copy_constructible_v<heap::Block>);
static_assert(!std::is_copy_assignable_v<heap::Block>);
TEST(HeapDeathTest, GivingABlockBackTwiceIsAProgrammingError) {
  EXPECT_DEBUG_DEATH(
      {
        heap::Block block = heap::Take(16);
        heap::Give(block);
        heap::Give(block);
      },
      "does not hold");
}

// What the fuzz harness relies on: the stop keeps its message and code but returns to the caller,
// no ending is recorded, and the blocks the stopped run held can all be given back at once.
TEST(Runtime, AStopComesBackAsAnExceptionWhenAskedAndItsBlocksGoBackAtOnce) {
  heap::SetCapacity(100000);
  heap::Take(5000);
  heap::Take(64000, 65536);
  ThrowOnExit(true);
  testing::internal::CaptureStderr();
  int code = 0;
  try {
    heap::Take(40000);
  } catch (const ExitRequest& stop) {
    code = stop.code;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ThrowOnExit(false);
  EXPECT_EQ(code, 203);
  EXPECT_EQ(err, "Runtime error 203: heap overflow\n");
  EXPECT_EQ(EndingCode(), 0);  // the process goes on, so its outputs are still written
  heap::GiveBackAll();
  EXPECT_EQ(heap::BlocksHeld(), 0u);
  EXPECT_EQ(heap::FreeBytes(), 100000u);
  heap::SetCapacity(heap::kDefaultCapacity);
}

// The first draws from state 0, worked out by hand from state := state * 134775813 + 1 (mod
// 2^32) and Random(n) := (state * n) >> 32.
TEST(Random, FollowsTheLinearCongruentialSequence) {
  struct Draw {
    std::uint32_t n, result, state;
  };
  constexpr Draw kDraws[] = {
      {10, 0, 1},
      {1000, 31, 134775814u},
      {1000, 861, 3698175007u},
      {256, 51, 870078620u},
      {256, 69, 1172187917u},
      {0, 0, 2884733762u},  // n = 0 gives 0 and still advances the state
      {5, 1, 1368768587u},
  };
  SetRandomState(0);
  for (const Draw& d : kDraws) {
    SCOPED_TRACE(d.state);
    EXPECT_EQ(Random(d.n), d.result);
    EXPECT_EQ(RandomState(), d.state);
  }
  for (int i = 0; i < 1000; ++i) EXPECT_LT(Random(5), 5u);
}

}  // namespace
