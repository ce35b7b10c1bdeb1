// The 4:3 fit of the text pictures and the frame copy the pictures keep; see terminal_picture.h.
#include "host/terminal/terminal_picture.h"

#include <algorithm>

namespace host::terminal {

Area FitFourThree(const Area& available, CellPixels shape) {
  // Width : height = 4 : 3 in pixels, in 64 bits: a huge terminal times a cell's pixels.
  const auto fit = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    return static_cast<int>(a * b / (c * d));
  };
  const int columns = std::max(
      1, std::min(available.columns, fit(available.rows, shape.height * 4, 3, shape.width)));
  const int rows =
      std::max(1, std::min(available.rows, fit(columns, shape.width * 3, 4, shape.height)));
  return {available.left + (available.columns - columns) / 2,
          available.top + (available.rows - rows) / 2, columns, rows};
}

bool FrameCopy::Matches(const Frame& frame) const {
  return valid_ && std::equal(pixels_.begin(), pixels_.end(), frame.pixels) &&
         std::equal(colours_.begin(), colours_.end(), frame.colours->begin(),
                    [](const pc::dac::Colour& a, const pc::dac::Colour& b) {
                      return a.red == b.red && a.green == b.green && a.blue == b.blue;
                    });
}

void FrameCopy::Take(const Frame& frame) {
  std::copy(frame.pixels, frame.pixels + pc::vga::kPixels, pixels_.begin());
  colours_ = *frame.colours;
  valid_ = true;
}

}  // namespace host::terminal
