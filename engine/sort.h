// The face depth sort: SortFaces orders the frame's drawing list FaceOrder by the depth keys in
// FaceDepth (indexed by face slot), so the painter's method draws far faces first.
//
// SortMethod (state.h) Quick is a quicksort, Exchange an exchange sort, both ascending by key
// (most negative, i.e. farthest, first) and neither stable. Bucket is a bucket sort by the key's
// magnitude, nearest first, collection order within a bucket; it runs only while
// BucketSortEnabled is on and on storage the engine takes with InstallBucketSort. Any other
// method leaves the collection order.
#pragma once

#include <cstdint>

#include "pc/heap.h"

namespace engine {

// Bucket sort storage, owned by the engine: BucketCount holds BucketHigh + 1 counts and
// BucketTable BucketCapacity face slots per bucket, bucket k from entry k * BucketCapacity.
extern pc::heap::Array<std::uint8_t> BucketCount;
extern pc::heap::Array<std::uint16_t> BucketTable;
extern std::uint16_t BucketCapacity;
extern std::uint16_t BucketHigh;

// Takes the bucket storage from the heap for buckets 0 to bucketHigh of bucketCapacity faces
// each (1 to 255: a bucket's count is a byte). Storage held already is given back first.
void InstallBucketSort(std::uint16_t bucketHigh, std::uint16_t bucketCapacity);
// Gives the storage back; nothing happens when none is held. RemoveEngine calls it.
void RemoveBucketSort();

void SortFaces();

}  // namespace engine
