// The three depth sorts; see sort.h.
#include "engine/sort.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/messages.h"
#include "engine/state.h"
#include "pc/heap.h"

namespace engine {

pc::heap::Array<std::uint8_t> BucketCount;
pc::heap::Array<std::uint16_t> BucketTable;
std::uint16_t BucketCapacity = 0;
std::uint16_t BucketHigh = 0;

namespace {

std::size_t BucketCountBytes() {
  return std::size_t{BucketHigh} + 1;
}
std::size_t BucketTableBytes() {
  return 2 * (std::size_t{BucketHigh} + 1) * BucketCapacity;
}

std::int16_t KeyAt(std::uint32_t position) {
  return FaceDepth[FaceOrder[position]];
}

// The quicksort runs on items that carry a face's key and slot in one value, key * 65536 +
// slot, in a list of its own: it compares and swaps exactly as a sort of FaceOrder by
// FaceDepth[FaceOrder[i]] would, without the two reads per comparison. A key is below the
// pivot's when its item is below pivot * 65536, above when its item is above pivot * 65536 +
// 65535, whatever the slots. Positions are kept in 32 bits: j may step to lo - 1.
void QuickSort(std::int32_t* item, std::int32_t lo, std::int32_t hi) {
  std::int32_t i = lo, j = hi;
  const std::int32_t pivot = item[(lo + hi) / 2] >> 16;  // the key: the slot is the low 16 bits
  const std::int32_t below = pivot * 65536, above = below + 65535;
  do {
    while (item[i] < below) ++i;
    while (item[j] > above) --j;
    if (i <= j) {
      std::swap(item[i], item[j]);  // equal keys swap too: that decides their order
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) QuickSort(item, lo, j);
  if (i < hi) QuickSort(item, i, hi);
}

void QuickSort(std::uint32_t n) {
  // The host's scratch list, grown to the largest frame once; no heap block per frame.
  static std::vector<std::int32_t> items;
  if (items.size() <= n) items.resize(n + 1);
  for (std::uint32_t p = 0; p <= n; ++p) items[p] = KeyAt(p) * 65536 + FaceOrder[p];
  QuickSort(items.data(), 0, static_cast<std::int32_t>(n));
  for (std::uint32_t p = 0; p <= n; ++p) FaceOrder[p] = static_cast<std::uint16_t>(items[p]);
}

void ExchangeSort(std::uint32_t n) {
  for (std::uint32_t i = 0; i <= n; ++i) {
    std::uint16_t current = FaceOrder[i];
    std::int16_t currentKey = FaceDepth[current];
    for (std::uint32_t j = i; j <= n; ++j) {
      if (currentKey > KeyAt(j)) {
        FaceOrder[i] = FaceOrder[j];
        FaceOrder[j] = current;
        current = FaceOrder[i];
        currentKey = FaceDepth[current];
      }
    }
  }
}

// A face whose bucket is full goes into the next bucket up that has room, wrapping round to
// bucket 0 past BucketHigh; the check in BucketSort guarantees that one has. So a face is never
// dropped and keeps its place among faces of about its depth.
std::uint32_t BucketWithRoom(std::uint32_t k) {
  while (BucketCount[k] >= BucketCapacity) k = k == BucketHigh ? 0 : k + 1;
  return k;
}

void BucketSort(std::uint32_t n) {
  if (!BucketCount) {
    FatalError({"Mega fatal error!!!!!",
                "-Bucket sort- was not installed!!! Exiting procedure SortFaces"});
  }
  const std::uint32_t room = (std::uint32_t{BucketHigh} + 1) * BucketCapacity;
  if (n + 1 > room) {
    FatalError({"Mega fatal error!!!!!", "Not enough -Bucket sort *ROOM*- installed to SortFaces!",
                Labelled("Current bucket room :  ", room),
                Labelled("Frame faces         :  ", n + 1)});
  }
  for (std::uint32_t k = 0; k <= BucketHigh; ++k) BucketCount[k] = 0;
  for (std::uint32_t j = 0; j <= n; ++j) {
    const std::uint16_t f = FaceOrder[j];
    // Keys beyond the last bucket share it.
    const auto magnitude = static_cast<std::uint32_t>(std::abs(std::int32_t{FaceDepth[f]}));
    const std::uint32_t k = BucketWithRoom(magnitude > BucketHigh ? BucketHigh : magnitude);
    BucketTable[k * BucketCapacity + BucketCount[k]] = f;
    ++BucketCount[k];
  }
  std::uint32_t out = 0;
  for (std::uint32_t k = 0; k <= BucketHigh; ++k) {
    for (std::uint32_t m = 0; m < BucketCount[k]; ++m)
      FaceOrder[out++] = BucketTable[k * BucketCapacity + m];
  }
}

}  // namespace

void InstallBucketSort(std::uint16_t bucketHigh, std::uint16_t bucketCapacity) {
  if (bucketCapacity < 1 || bucketCapacity > 255) {
    FatalError({"Mega fatal error!!!!!", "Bucket capacity out of range to InstallBucketSort!",
                Labelled("Bucket capacity :  ", bucketCapacity)});
  }
  RemoveBucketSort();
  BucketHigh = bucketHigh;
  BucketCapacity = bucketCapacity;
  pc::heap::TakeInto(BucketCount, BucketCountBytes());
  pc::heap::TakeInto(BucketTable, BucketTableBytes());
}

void RemoveBucketSort() {
  if (!BucketCount) return;
  pc::heap::Give(BucketCount);
  pc::heap::Give(BucketTable);
}

void SortFaces() {
  if (FrameFaces == 0) return;
  const std::uint32_t n = FrameFaces - 1u;
  switch (SortMethod) {
    case FaceSort::Quick:
      QuickSort(n);
      break;
    case FaceSort::Exchange:
      ExchangeSort(n);
      break;
    case FaceSort::Bucket:
      if (BucketSortEnabled) BucketSort(n);
      break;
    default:
      break;  // collection order
  }
}

}  // namespace engine
