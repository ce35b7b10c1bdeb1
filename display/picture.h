// A picture as the drawing code sees it: a base addressed with an unsigned 16-bit offset, offset
// 0 being pixel (0, 0). Every picture (the screen, a frame buffer, a 256x256 texture, a map) is
// backed by 65536 bytes, so every offset a 16-bit computation can produce is defined memory; the
// bytes past 63999 of a 64000-byte picture stay 0.
//
// The Picture type holds that by construction: it is made only from a span of exactly 65536
// bytes (VGA memory, a heap block taken with that backing, a test's own buffer), and its index
// is a 16-bit offset. A smaller block, such as the 3072-byte lens image, is no Picture. Inner
// loops copy data() into a local and run on the raw pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/heap.h"
#include "pc/vga.h"

namespace display {

constexpr int kScreenWidth = pc::vga::kWidth;
constexpr int kScreenHeight = pc::vga::kHeight;
constexpr int kPictureBytes = pc::vga::kPixels;         // a 320x200 picture
constexpr int kPictureBacking = pc::vga::kMemoryBytes;  // what stands behind every base

using PictureBytes = std::span<std::uint8_t, kPictureBacking>;

class Picture {
 public:
  constexpr Picture() = default;  // no picture, as a slot before its block is taken
  // Implicit on purpose: 65536 bytes are a picture, and nothing smaller converts.
  constexpr Picture(PictureBytes bytes) : base_(bytes.data()) {}

  constexpr std::uint8_t& operator[](std::uint16_t offset) const { return base_[offset]; }
  constexpr std::uint8_t* data() const { return base_; }
  constexpr explicit operator bool() const { return base_ != nullptr; }
  friend constexpr bool operator==(Picture, Picture) = default;

 private:
  std::uint8_t* base_ = nullptr;
};

// The picture in a heap block taken with a backing of kPictureBacking bytes (a frame buffer, a
// BigBlock); asserts that backing.
Picture PictureOf(const pc::heap::Block& block);

}  // namespace display
