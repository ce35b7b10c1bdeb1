// DrawLine: the outline drawing of frame kind 1; see line.h.
#include "engine/line.h"
#include "pc/arithmetic.h"

#include <cstdlib>

namespace engine {

namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

}  // namespace

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour, display::Picture target) {
  // Differences wrap at 16 bits. A difference of -32768 has no 16-bit magnitude: as the long
  // side it reads as a negative length and the line is not drawn.
  const std::int16_t dx = pc::Wrap16(x2 - x1);
  const std::int16_t dy = pc::Wrap16(y2 - y1);
  const int adx = std::abs(int{dx}), ady = std::abs(int{dy});
  const int diagonalX = Sign(dx), diagonalY = Sign(dy);
  const bool xMajor = adx > ady;  // equal magnitudes walk y-major
  const int straightX = xMajor ? diagonalX : 0, straightY = xMajor ? 0 : diagonalY;
  const int length = xMajor ? adx : ady;
  const int shortSide = xMajor ? ady : adx;
  if (length > 32767) return;
  int err = length / 2;  // 32-bit: err + shortSide never wraps, so exactly shortSide diagonals
  int x = x1, y = y1;
  for (int i = 0; i <= length; ++i) {
    if (x >= 0 && x < display::kScreenWidth && y >= 0 && y < display::kScreenHeight) {
      target[y * display::kScreenWidth + x] = colour;
    }
    err += shortSide;
    if (err >= length) {
      err -= length;
      x += diagonalX, y += diagonalY;
    } else {
      x += straightX, y += straightY;
    }
  }
}

}  // namespace engine
