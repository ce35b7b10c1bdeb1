// Pictures for tests as the drawing code addresses them: 65536 bytes behind every base, so any
// 16-bit offset a routine computes is inside, and counters of what a routine painted.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "display/picture.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPictureBacking = 65536;

// 65536 bytes, every one `fill`.
Bytes BlankPicture(std::uint8_t fill = 0);

// The drawing code's view of a test picture; the buffer must hold exactly 65536 bytes.
inline display::Picture PictureOf(Bytes& picture) {
  if (picture.size() != kPictureBacking) throw std::logic_error("a picture holds 65536 bytes");
  return display::PictureBytes(picture.data(), kPictureBacking);
}
// The same for a picture the code under test only reads (a source, a map).
inline display::Picture PictureOf(const Bytes& picture) {
  return PictureOf(const_cast<Bytes&>(picture));
}

// How many bytes of the picture are not 0 (0 being the background a test started from).
int Painted(const Bytes& picture);

// The first and last column of `row` (320 pixels a row) that are not 0; {-1, -1} for none.
std::pair<int, int> PaintedColumns(const Bytes& picture, int row);

}  // namespace testing_support
