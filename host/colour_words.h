// The DAC's 256 colours as the 32-bit pixels of a true-colour surface: the window's texture and
// the video encoder's input take 0xAARRGGBB words, the page's canvas the bytes R, G, B, A. Each
// colour is opaque, its components widened to 8 bits as every picture of the screen shows them
// (pc::dac::Expanded).
#pragma once

#include <array>
#include <cstdint>

#include "pc/dac.h"

namespace host {

// Where red and blue sit in the word; green is bits 8 to 15 and alpha 24 to 31 in both.
enum class WordOrder {
  Argb,  // 0xAARRGGBB: SDL's ARGB8888, FFmpeg's BGRA bytes on a little-endian machine
  Abgr,  // 0xAABBGGRR: the bytes R, G, B, A on a little-endian machine (a canvas's ImageData)
};

using ColourWords = std::array<std::uint32_t, 256>;

ColourWords ToWords(const pc::dac::Registers& colours, WordOrder order);

// The words of the colours a frame is shown with, worked out again only when they changed.
class ColourTable {
 public:
  explicit ColourTable(WordOrder order) : order_(order) {}

  // `generation` is the frame's colourGeneration, which changes whenever any colour does.
  const ColourWords& For(const pc::dac::Registers& colours, std::uint32_t generation) {
    if (!valid_ || generation_ != generation) {
      words_ = ToWords(colours, order_);
      generation_ = generation;
      valid_ = true;
    }
    return words_;
  }

 private:
  WordOrder order_;
  ColourWords words_{};
  std::uint32_t generation_ = 0;
  bool valid_ = false;
};

}  // namespace host
