// The heap: a bounded arena standing in for the run time's heap, with the free-bytes figure the
// engine's memory checks compare against.
//
// Each block is counted with the size it is taken with; the memory behind it may be larger
// (`backing`), e.g. a 64000-byte picture is backed by 65536 bytes so every 16-bit offset is
// defined memory. Blocks come zero-filled. A request beyond the free bytes stops the program with
// run-time error 203. A block must be given back with the size it was taken with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::heap {

constexpr std::size_t kDefaultCapacity = 16u * 1024u * 1024u;

void SetCapacity(std::size_t bytes);
std::size_t Capacity();
std::size_t FreeBytes();  // capacity minus the sizes of all blocks held

std::uint8_t* Take(std::size_t size, std::size_t backing = 0);
void Give(std::uint8_t* block, std::size_t size);

std::size_t BlocksHeld();

// Typed views of Take and Give for lists of 16-bit or byte entries. The size is in bytes, as the
// heap counts it; the block's zero-filled bytes are valid entries.
template <class T>
T* TakeArray(std::size_t bytes) {
  return reinterpret_cast<T*>(Take(bytes));
}

template <class T>
void GiveArray(T*& array, std::size_t bytes) {
  Give(reinterpret_cast<std::uint8_t*>(array), bytes);
  array = nullptr;
}

}  // namespace platform::heap
