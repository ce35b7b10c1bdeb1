// Video modes, frame-buffer slots and whole-picture passes; see video.h.
#include "display/video.h"

#include <cassert>
#include <cstring>

#include "pc/arithmetic.h"
#include "pc/heap.h"
#include "pc/vga.h"

namespace display {

Picture ScreenBase = PictureBytes(pc::vga::VideoMemory(), pc::vga::kMemoryBytes);
Picture Buffer1;
Picture Buffer2;
Picture Buffer3;

namespace {

// The blocks behind the slots, given back exactly as they were taken.
pc::heap::Block slotBlocks[3];

Picture& Slot(int slot) {
  assert(slot >= 1 && slot <= 3);
  return slot == 1 ? Buffer1 : slot == 2 ? Buffer2 : Buffer3;
}

}  // namespace

void SetMode13h() {
  pc::vga::Int10h(0x0013);
}
void SetTextMode() {
  pc::vga::Int10h(0x0003);
}

void AllocBuffer(int slot) {
  pc::heap::Block& block = slotBlocks[slot - 1];
  block = pc::heap::Take(kPictureBytes, kPictureBacking);
  Slot(slot) = PictureOf(block);
}

void FreeBuffer(int slot) {
  pc::heap::Give(slotBlocks[slot - 1]);
}

Picture PictureOf(const pc::heap::Block& block) {
  assert(block.backing() >= static_cast<std::size_t>(kPictureBacking));
  return PictureBytes(block.data(), kPictureBacking);
}

void FillBuffer(Picture picture, std::uint8_t colour) {
  std::uint8_t* const target = picture.data();
  // Repeats the colour in all four bytes: 2Ah becomes 2A2A2A2Ah.
  const std::uint32_t word = colour * 0x01010101u;
  for (int offset = 0; offset < kPictureBytes; offset += 4) {
    std::memcpy(target + offset, &word, 4);
  }
}

void CopyBuffer(Picture from, Picture to) {
  const std::uint8_t* const source = from.data();
  std::uint8_t* const destination = to.data();
  for (int offset = 0; offset < kPictureBytes; offset += 4) {
    std::uint32_t word;
    std::memcpy(&word, source + offset, 4);
    std::memcpy(destination + offset, &word, 4);
  }
}

void SmoothBuffer(Picture picture) {
  constexpr int kFirst = kPictureBytes - kScreenWidth;  // column 0 of row 199
  constexpr int kLast = kScreenWidth + 1;               // column 1 of row 1
  std::uint8_t* const target = picture.data();
  const auto average = [target](int o, int below) {
    const int sum = target[o - 1] + target[o + 1] + below + target[o - kScreenWidth];
    target[o] = pc::Narrow<std::uint8_t>(sum >> 2);
  };
  // Only the first pixel's lower neighbour lies past the picture; it reads as 0.
  average(kFirst, 0);
  for (int o = kFirst - 1; o >= kLast; --o) average(o, target[o + kScreenWidth]);
}

}  // namespace display
