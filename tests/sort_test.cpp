// SortFaces: quicksort, exchange sort, bucket sort and collection order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/sort.h"
#include "engine/state.h"
#include "pc/heap.h"

namespace {

using namespace engine;

class Sort : public testing::Test {
 protected:
  void SetUp() override {
    StartUp();
    InstallEngine(300, 10);
    NewFrame();
  }
  void TearDown() override { RemoveEngine(); }

  // A frame whose faces 0, 1, ... carry the keys in collection order.
  static void Collect(const std::vector<int>& keys) {
    NewFrame();
    for (std::size_t f = 0; f < keys.size(); ++f) {
      FaceOrder[f] = static_cast<std::uint16_t>(f);
      FaceDepth[f] = static_cast<std::int16_t>(keys[f]);
    }
    FrameFaces = static_cast<std::uint16_t>(keys.size());
  }
  static std::vector<int> Order() {
    return std::vector<int>(FaceOrder.data(), FaceOrder.data() + FrameFaces);
  }
};

struct SortCase {
  const char* name;
  FaceSort method;
  std::vector<int> keys;
  std::vector<int> order;
};

TEST_F(Sort, KeySequences) {
  const SortCase kCases[] = {
      {"quick, three keys", FaceSort::Quick, {-10, -50, -30}, {1, 2, 0}},
      {"exchange, three keys", FaceSort::Exchange, {-10, -50, -30}, {1, 2, 0}},
      {"quick, a pair of equal keys swaps", FaceSort::Quick, {-5, -5}, {1, 0}},
      {"exchange, a pair of equal keys stays", FaceSort::Exchange, {-5, -5}, {0, 1}},
      {"quick, three equal keys reverse", FaceSort::Quick, {-4, -4, -4}, {2, 1, 0}},
      {"quick, two pairs", FaceSort::Quick, {-7, -3, -7, -3}, {2, 0, 3, 1}},
      {"exchange, two pairs", FaceSort::Exchange, {-7, -3, -7, -3}, {0, 2, 1, 3}},
      {"exchange is not stable", FaceSort::Exchange, {-3, -3, -7}, {2, 1, 0}},
      {"one face", FaceSort::Quick, {-9}, {0}},
      {"method 0: collection order", FaceSort{0}, {-10, -50, -30}, {0, 1, 2}},
      {"method 2: collection order", FaceSort{2}, {-10, -50, -30}, {0, 1, 2}},
      {"bucket while disabled: collection order", FaceSort::Bucket, {-10, -50, -30}, {0, 1, 2}},
  };
  for (const SortCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SortMethod = c.method;
    Collect(c.keys);
    SortFaces();
    EXPECT_EQ(Order(), c.order);
  }
}

TEST_F(Sort, NoFacesReadsAndWritesNothing) {
  FaceOrder[0] = 7;
  FrameFaces = 0;
  for (FaceSort method : {FaceSort::Quick, FaceSort::Exchange, FaceSort::Bucket}) {
    SortMethod = method;
    SortFaces();
    EXPECT_EQ(FaceOrder[0], 7);
  }
}

// Both comparison sorts put every key in ascending order (farthest first) on a larger frame,
// and the result is a permutation of the faces.
TEST_F(Sort, ComparisonSortsAscendOnALargeFrame) {
  std::vector<int> keys;
  for (int f = 0; f <= 300; ++f) keys.push_back(-3 - (f * 7919) % 97);
  for (FaceSort method : {FaceSort::Quick, FaceSort::Exchange}) {
    SCOPED_TRACE(static_cast<int>(method));
    SortMethod = method;
    Collect(keys);
    SortFaces();
    std::vector<bool> seen(keys.size(), false);
    for (std::size_t p = 0; p < keys.size(); ++p) {
      seen[FaceOrder[p]] = true;
      if (p > 0) {
        EXPECT_LE(FaceDepth[FaceOrder[p - 1]], FaceDepth[FaceOrder[p]]);
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(keys.size()));
  }
}

// The quicksort as first written, on FaceOrder itself with two reads per key: the reference the
// engine's sort of packed items must match permutation for permutation.
void PlainQuickSort(std::int32_t lo, std::int32_t hi) {
  const auto key = [](std::int32_t p) { return FaceDepth[FaceOrder[p]]; };
  std::int32_t i = lo, j = hi;
  const std::int16_t pivot = key((lo + hi) / 2);
  do {
    while (key(i) < pivot) ++i;
    while (key(j) > pivot) --j;
    if (i <= j) {
      std::swap(FaceOrder[i], FaceOrder[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) PlainQuickSort(lo, j);
  if (i < hi) PlainQuickSort(i, hi);
}

// Frames of 1 to 300 faces drawing their keys from few values (many ties, whose order the
// swaps decide), from the whole 16-bit range with both ends, and already sorted or reversed;
// the drawing list starts shuffled, with slots anywhere up to 65535.
TEST_F(Sort, QuickSortEqualsThePlainQuickSortOfTheDrawingList) {
  RemoveEngine();
  InstallEngine(65535, 10);
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  SortMethod = FaceSort::Quick;
  for (int round = 0; round < 400; ++round) {
    const int faces = 1 + static_cast<int>(next(300));
    const int kind = round % 4;
    // Distinct slots: 40503 is odd, so f * 40503 runs through every value modulo 65536.
    const std::uint32_t offset = next(65536);
    std::vector<std::uint16_t> order;
    for (int f = 0; f < faces; ++f) {
      order.push_back(static_cast<std::uint16_t>(f * 40503u + offset));
    }
    for (int f = faces - 1; f > 0; --f) std::swap(order[f], order[next(f + 1)]);
    for (int f = 0; f < faces; ++f) {
      const int k = kind == 0   ? -3 - static_cast<int>(next(4))
                    : kind == 1 ? static_cast<int>(next(65536)) - 32768
                    : kind == 2 ? f * 11 - 1700
                                : 32767 - f * 218;
      const bool end = round % 7 == 0 && f % 5 == 0;
      FaceDepth[order[f]] = static_cast<std::int16_t>(end ? (f % 2 ? 32767 : -32768) : k);
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << faces << " faces");
    std::copy(order.begin(), order.end(), FaceOrder.data());
    FrameFaces = static_cast<std::uint16_t>(faces);
    PlainQuickSort(0, faces - 1);
    const std::vector<int> expected = Order();
    std::copy(order.begin(), order.end(), FaceOrder.data());
    SortFaces();
    ASSERT_EQ(Order(), expected);
  }
}

class BucketSort : public Sort {
 protected:
  void SetUp() override {
    Sort::SetUp();
    SortMethod = FaceSort::Bucket;
    BucketSortEnabled = true;
  }
};

TEST_F(BucketSort, NearestFirstAndCollectionOrderWithinABucket) {
  InstallBucketSort(20, 4);
  const SortCase kCases[] = {
      {"magnitudes 3, 5, 9", FaceSort::Bucket, {-3, -9, -5}, {0, 2, 1}},
      {"equal keys keep collection order", FaceSort::Bucket, {-6, -4, -6, -4}, {1, 3, 0, 2}},
      {"keys beyond the last bucket share it",
       FaceSort::Bucket,
       {-500, -20, -21, -7},
       {3, 0, 1, 2}},
  };
  for (const SortCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Collect(c.keys);
    SortFaces();
    EXPECT_EQ(Order(), c.order);
  }
}

// A face whose bucket is full goes to the next bucket up with room, wrapping to bucket 0.
TEST_F(BucketSort, AFullBucketPassesFacesOnAndDropsNone) {
  InstallBucketSort(5, 2);
  Collect({-4, -4, -4, -5, -5, -1});
  SortFaces();
  // Bucket 4 takes faces 0 and 1; face 2 spills to 5, which then holds 2 and 3; face 4 wraps
  // round to bucket 0; face 5 has bucket 1.
  EXPECT_EQ(Order(), (std::vector<int>{4, 5, 0, 1, 2, 3}));
}

TEST_F(BucketSort, StorageIsTakenFromTheHeapAndGivenBackWithTheEngine) {
  const std::size_t before = pc::heap::FreeBytes();
  InstallBucketSort(99, 10);
  EXPECT_EQ(BucketHigh, 99);
  EXPECT_EQ(BucketCapacity, 10);
  EXPECT_EQ(before - pc::heap::FreeBytes(), 100u + 2u * 100u * 10u);
  InstallBucketSort(9, 3);  // a second call replaces the storage
  EXPECT_EQ(before - pc::heap::FreeBytes(), 10u + 2u * 10u * 3u);
  const std::size_t engineBytes = 10u * 300 + 8u * 10 + 212u;
  RemoveEngine();
  EXPECT_EQ(pc::heap::FreeBytes(), before + engineBytes);
  EXPECT_FALSE(BucketCount);
}

TEST_F(BucketSort, MoreFacesThanAllBucketsHoldStops) {
  InstallBucketSort(1, 2);
  Collect({-1, -1, -1, -1, -1});
  EXPECT_EXIT(SortFaces(), testing::ExitedWithCode(1),
              "Mega fatal error!!!!!\nNot enough -Bucket sort \\*ROOM\\*- installed to "
              "SortFaces!\nCurrent bucket room :  4\nFrame faces         :  5\n");
}

TEST_F(BucketSort, EnabledWithoutStorageStops) {
  Collect({-1});
  EXPECT_EXIT(SortFaces(), testing::ExitedWithCode(1),
              "-Bucket sort- was not installed!!! Exiting procedure SortFaces");
}

TEST_F(BucketSort, CapacityBeyondAByteCountIsRefused) {
  EXPECT_EXIT(InstallBucketSort(10, 256), testing::ExitedWithCode(1),
              "Bucket capacity out of range to InstallBucketSort!\nBucket capacity :  256\n");
}

}  // namespace
