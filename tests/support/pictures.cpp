// Test pictures and painted-pixel counters; see pictures.h.
#include "tests/support/pictures.h"

#include <algorithm>

namespace testing_support {

Bytes BlankPicture(std::uint8_t fill) {
  return Bytes(kPictureBacking, fill);
}

int Painted(const Bytes& picture) {
  return static_cast<int>(picture.size() - std::count(picture.begin(), picture.end(), 0));
}

// The row must be 0 to 203, since 204 * 320 + 319 is past the 65536 bytes.
std::pair<int, int> PaintedColumns(const Bytes& picture, int row) {
  int first = -1, last = -1;
  for (int x = 0; x < 320; ++x) {
    if (picture[row * 320 + x] == 0) continue;
    // Set once, while last keeps moving; a single painted pixel at column 7 gives {7, 7}.
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

}  // namespace testing_support
