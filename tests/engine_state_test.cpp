// Engine state: start-up defaults, installation figures, removal and frames.
#include <gtest/gtest.h>

#include "engine/state.h"
#include "pc/heap.h"

namespace {

using namespace engine;

// Each test runs between StartUp and RemoveEngine, because the engine's state and the heap it
// allocates from are globals that outlive a test. TearDown may follow a test that never installed
// or has already removed the engine, which relies on a repeated removal doing nothing.
class EngineState : public testing::Test {
 protected:
  void SetUp() override { StartUp(); }
  void TearDown() override { RemoveEngine(); }
};

TEST_F(EngineState, StartUpDefaults) {
  EXPECT_FALSE(EngineInstalled);
  EXPECT_EQ(FaceCapacity, 0);
  EXPECT_EQ(PointCapacity, 0);
  // The OR of the three coordinates is zero only if each of them is.
  EXPECT_EQ(AngleOffset.x | AngleOffset.y | AngleOffset.z, 0);
  EXPECT_EQ(ModelOffset.x | ModelOffset.y | ModelOffset.z, 0);
  EXPECT_TRUE(UseAngleOffset);
  EXPECT_FALSE(DrawNegativeFaces);
  EXPECT_TRUE(DrawNonNegativeFaces);
  EXPECT_EQ(DepthLimitHigh, 32000);
  EXPECT_EQ(DepthLimitLow, -32000);
  EXPECT_EQ(SortMethod, FaceSort::Quick);
  EXPECT_FALSE(BucketSortEnabled);
  EXPECT_TRUE(MemoryCheck);
  EXPECT_FALSE(MemoryReport);
}

TEST_F(EngineState, InstallTakesTheListSizesAndNumbersTheFaces) {
  const std::size_t before = pc::heap::FreeBytes();
  InstallEngine(2000, 1000);
  EXPECT_EQ(before - pc::heap::FreeBytes(), 28212u);
  EXPECT_TRUE(EngineInstalled);
  // The bound is inclusive: a capacity of 2000 gives 2001 entries, 0 to 2000.
  for (int i = 0; i <= 2000; ++i) {
    ASSERT_EQ(FaceOrder[i], i);
    ASSERT_EQ(FaceDepth[i], i);
  }
  InstallEngine(10, 10);  // installed already: nothing changes
  EXPECT_EQ(FaceCapacity, 2000);
  EXPECT_EQ(before - pc::heap::FreeBytes(), 28212u);
  RemoveEngine();
  EXPECT_EQ(pc::heap::FreeBytes(), before);
  RemoveEngine();  // a second removal does nothing
  EXPECT_EQ(pc::heap::FreeBytes(), before);
  EXPECT_EQ(FaceCapacity, 2000);  // capacities keep their last values
}

TEST_F(EngineState, CapacityZeroStillHoldsEntryZero) {
  InstallEngine(0, 0);
  EXPECT_EQ(FaceOrder[0], 0);
  FaceA[0] = 1;
  PointU[0] = 1;
  PointDepth[0] = -3;
}

TEST_F(EngineState, NewFrameResetsTheCounters) {
  InstallEngine(4, 4);
  FrameObjects = 2, FrameFaces = 3, FramePoints = 4;
  NewFrame();
  EXPECT_EQ(FrameObjects + FrameFaces + FramePoints, 0);
}

TEST_F(EngineState, ShortMemoryStopsWithTheFiveLines) {
  // The statement runs in a child process, so neither the lowered capacity nor the exit reaches
  // the tests that follow.
  EXPECT_EXIT(
      {
        pc::heap::SetCapacity(32247);
        InstallEngine(2000, 1000);
      },
      testing::ExitedWithCode(1),
      "Memory error!\nNot enough memory free!\nFree mem        : 32247\n"
      "Demanded memory : 32248\nMemory needed   : 1\n");
}

TEST_F(EngineState, JustEnoughMemoryPassesTheCheck) {
  // Capacity less free bytes is what is already in use; adding 32248 leaves exactly the demanded
  // amount free. The check asks for more than the 28212 bytes an install of these sizes takes.
  pc::heap::SetCapacity(pc::heap::Capacity() - pc::heap::FreeBytes() + 32248);
  InstallEngine(2000, 1000);
  EXPECT_TRUE(EngineInstalled);
  RemoveEngine();
  // The capacity is process-wide, so it is put back for later tests.
  pc::heap::SetCapacity(pc::heap::kDefaultCapacity);
}

}  // namespace
