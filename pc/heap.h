// The heap: a bounded arena standing in for the run time's heap, with the free-bytes figure the
// engine's memory checks compare against.
//
// Take hands out a Block that carries the size it is counted with and the memory behind it,
// which may be larger (`backing`): a 64000-byte picture is backed by 65536 bytes so every 16-bit
// offset is defined memory. Give takes back exactly that block, with the size it carries, and
// leaves it empty; nothing else makes or ends a block, and a block cannot be copied, so none is
// given back twice or with another size. Blocks come zero-filled. A request beyond the free
// bytes stops the program with run-time error 203.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::heap {

constexpr std::size_t kDefaultCapacity = 16u * 1024u * 1024u;

void SetCapacity(std::size_t bytes);
std::size_t Capacity();
std::size_t FreeBytes();  // capacity minus the sizes of all blocks held

class Block {
 public:
  Block() = default;  // empty: holds nothing
  Block(Block&& other) noexcept { *this = static_cast<Block&&>(other); }
  Block& operator=(Block&& other) noexcept {
    data_ = other.data_, size_ = other.size_, backing_ = other.backing_;
    other.data_ = nullptr, other.size_ = other.backing_ = 0;
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }        // as the heap counts it
  std::size_t backing() const { return backing_; }  // addressable from data(), at least size()
  explicit operator bool() const { return data_ != nullptr; }

 private:
  friend Block Take(std::size_t size, std::size_t backing);
  Block(std::uint8_t* data, std::size_t size, std::size_t backing)
      : data_(data), size_(size), backing_(backing) {}

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t backing_ = 0;
};

Block Take(std::size_t size, std::size_t backing = 0);
// Giving back an empty block, or one the heap does not hold, is a programming error.
void Give(Block& block);

std::size_t BlocksHeld();

// Gives back every block held, as the end of a program does. For a harness that runs one
// program's work many times in one process, after a run that stopped through Exit with blocks
// still taken: the Blocks that run kept still name their memory, which is gone, so they must
// be taken anew before use and never given back.
void GiveBackAll();

// A block seen as a list of 16-bit or byte entries. Its size is in bytes, as the heap counts it;
// the zero-filled bytes are valid entries. Loops copy data() into a local before they run.
template <class T>
class Array {
 public:
  Array() = default;
  T* data() const { return reinterpret_cast<T*>(block_.data()); }
  T& operator[](std::size_t i) const { return data()[i]; }
  std::size_t bytes() const { return block_.size(); }
  explicit operator bool() const { return static_cast<bool>(block_); }

 private:
  template <class U>
  friend void TakeInto(Array<U>& array, std::size_t bytes);
  template <class U>
  friend void Give(Array<U>& array);

  Block block_;
};

template <class T>
void TakeInto(Array<T>& array, std::size_t bytes) {
  array.block_ = Take(bytes);
}

template <class T>
void Give(Array<T>& array) {
  Give(array.block_);
}

}  // namespace pc::heap
