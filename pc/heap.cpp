// Bounded heap; see heap.h.
#include "pc/heap.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>
#include <memory>

#include "pc/runtime.h"

namespace pc::heap {
namespace {

// What the heap keeps of a block it handed out.
struct Held {
  std::unique_ptr<std::uint8_t[]> memory;
  std::size_t size;
};

std::size_t capacity = kDefaultCapacity;
std::size_t used = 0;

std::map<std::uint8_t*, Held>& Blocks() {
  static std::map<std::uint8_t*, Held> blocks;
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
  return used > capacity ? 0 : capacity - used;
}

Block Take(std::size_t size, std::size_t backing) {
  if (size > FreeBytes()) RunError(203, "heap overflow");
  const std::size_t addressable = std::max(size, backing);
  // Round the memory up to 8 bytes as the run time's heap does; never hand out zero bytes.
  const std::size_t bytes = (std::max<std::size_t>(addressable, 1) + 7) & ~std::size_t{7};
  auto memory = std::make_unique<std::uint8_t[]>(bytes);  // value-initialised: zero-filled
  std::uint8_t* data = memory.get();
  Blocks().emplace(data, Held{std::move(memory), size});
  used += size;
  return Block(data, size, addressable);
}

void Give(Block& block) {
  auto& blocks = Blocks();
  const auto it = blocks.find(block.data());
  assert(it != blocks.end() && "block given back that the heap does not hold");
  if (it != blocks.end()) {
    used -= it->second.size;
    blocks.erase(it);
  }
  block = Block();
}

std::size_t BlocksHeld() {
  return Blocks().size();
}

void GiveBackAll() {
  Blocks().clear();
  used = 0;
}

}  // namespace pc::heap
