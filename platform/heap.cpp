// Bounded heap; see heap.h.
#include "platform/heap.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/runtime.h"

namespace platform::heap {
namespace {

struct Block {
  // Owns the bytes: erasing the map entry frees them.
  std::unique_ptr<std::uint8_t[]> memory;
  // The size asked for, without backing or rounding; this is what counts against the capacity.
  std::size_t size;
};

std::size_t capacity = kDefaultCapacity;
std::size_t used = 0;

// Built on first call, so it is ready even if a static initialiser elsewhere takes a block.
std::map<std::uint8_t*, Block>& Blocks() {
  static std::map<std::uint8_t*, Block> blocks;
  return blocks;
}

}  // namespace

void SetCapacity(std::size_t bytes) {
  capacity = bytes;
}
std::size_t Capacity() {
  return capacity;
}
std::size_t FreeBytes() {
  // SetCapacity may go below what is already held; the unsigned subtraction would then wrap to a
  // huge figure.
  return used > capacity ? 0 : capacity - used;
}

std::uint8_t* Take(std::size_t size, std::size_t backing) {
  if (size > FreeBytes()) RunError(203, "heap overflow");
  // Round the memory up to 8 bytes as the run time's heap does; never hand out zero bytes.
  const std::size_t bytes =
      (std::max<std::size_t>(std::max(size, backing), 1) + 7) & ~std::size_t{7};
  // Size 13 without backing allocates 16 bytes but counts as 13; size 0 allocates 8, giving each
  // block its own address as map key.
  auto memory = std::make_unique<std::uint8_t[]>(bytes);  // value-initialised: zero-filled
  // Read before the move below empties the pointer.
  std::uint8_t* block = memory.get();
  Blocks().emplace(block, Block{std::move(memory), size});
  used += size;
  return block;
}

void Give(std::uint8_t* block, std::size_t size) {
  auto& blocks = Blocks();
  const auto it = blocks.find(block);
  assert(it != blocks.end() && "block given back that the heap never handed out");
  assert(it->second.size == size && "block given back with another size than it was taken with");
  if (it == blocks.end()) return;
  used -= it->second.size;
  (void)size;
  blocks.erase(it);
}

std::size_t BlocksHeld() {
  return Blocks().size();
}

}  // namespace platform::heap
