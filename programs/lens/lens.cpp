// lens's spot drawing, fade, blend and frame; see lens.h.
#include "programs/lens/lens.h"

#include <algorithm>
#include <cassert>

#include "display/words.h"
#include "pc/arithmetic.h"
#include "pc/random.h"
#include "pc/timer.h"

namespace lens {

namespace {

// Signed 16-bit arithmetic with wrap-around, as the spot's corners are computed.
using pc::Wrap16;
std::int16_t Scaled(std::int16_t size, int numerator) {
  return Wrap16(Wrap16(size * numerator) / 64);  // div truncates towards zero
}

}  // namespace

void DrawLens(LensImage lensImage, std::int16_t x, std::int16_t y, std::int16_t size,
              Picture destination) {
  if (size < 2) return;
  const std::int16_t top = Wrap16(y - Scaled(size, 24));
  const std::int16_t bottom = Wrap16(y + Scaled(size, 23));
  const std::int16_t left = Wrap16(x - Scaled(size, 32));
  const std::int16_t right = Wrap16(x + Scaled(size, 31));
  if (top > 199 || bottom < 0 || top > bottom) return;
  // Lens-image pixels per screen pixel, 6 fraction bits.
  const auto step = static_cast<std::uint16_t>(4096 / size);
  // A row or column outside the screen only advances its accumulator by step, so the first
  // visible one starts with the clipped ones' steps added at once (a product modulo 65536 is
  // that many additions of the 16-bit accumulator).
  const int firstRow = std::max<int>(top, 1), lastRow = std::min<int>(bottom, 198);
  const int firstColumn = std::max<int>(left, 0);
  const int lastColumn = std::min<int>(right, display::kScreenWidth - 1);
  const auto clippedColumns = static_cast<std::uint16_t>((firstColumn - left) * step);
  const std::uint8_t* const image = lensImage.data();
  std::uint8_t* const glow = destination.data();
  auto rowAccumulator = static_cast<std::uint16_t>((firstRow - top) * step);
  for (int row = firstRow; row <= lastRow; ++row) {
    const auto sourceRow = static_cast<std::uint16_t>((rowAccumulator >> 6) * kLensWidth);
    std::uint8_t* const out = glow + row * display::kScreenWidth;
    std::uint16_t columnAccumulator = clippedColumns;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const auto source = static_cast<std::uint16_t>(sourceRow + (columnAccumulator >> 6));
      // The accumulators end within the image: (rows - 1) * step stays below 48 * 64 and
      // (columns - 1) * step below 64 * 64 for every size, also where the corners wrap.
      assert(source < kLensBytes);
      if (image[source] != 0) {
        const auto sum = static_cast<std::uint8_t>(2 * image[source] + out[column]);
        out[column] = sum > kGlowCap ? kGlowCap : sum;
      }
      columnAccumulator = static_cast<std::uint16_t>(columnAccumulator + step);
    }
    rowAccumulator = static_cast<std::uint16_t>(rowAccumulator + step);
  }
}

void FadeGlow(Picture picture) {
  std::uint8_t* const glow = picture.data();
  // Each byte is lowered on its own, so the pass may run forwards, where the compiler makes it
  // a saturating subtraction of many bytes at once. Written as max(g, 3) - 3, which both
  // compilers take sixteen bytes at a time at full speed (clang, for the browser, makes the
  // plain "g <= 3 ? 0 : g - 3" a compare, an addition and a select, at half the speed).
  for (int offset = 1; offset < display::kPictureBytes; ++offset) {
    glow[offset] = pc::Narrow<std::uint8_t>(std::max<int>(glow[offset], 3) - 3);
  }
}

void BlendToScreen(Picture sourcePicture, Picture secondPicture, Picture destinationPicture) {
  const std::uint8_t* const source = sourcePicture.data();
  const std::uint8_t* const second = secondPicture.data();
  std::uint8_t* const destination = destinationPicture.data();
  // Each word is read and written at its own offset only, so the pass may run forwards, where
  // the compiler takes many words at once. Halving the sum and clearing bit 7 halves both bytes:
  // bits 1..7 of the low byte move to 0..6, bits 9..15 of the high byte to 8..14, and bit 8 (the
  // high byte's own lowest bit, which its halving drops) would land in bit 7.
  for (int w = 2; w <= display::kPictureBytes - 4; w += 2) {
    const auto sum = static_cast<std::uint16_t>(display::LoadLittle16(source + w) +
                                                display::LoadLittle16(second + w));
    display::StoreLittle16(destination + w, static_cast<std::uint16_t>(sum >> 1 & 0x7F7F));
  }
}

void DrawFrame(Picture picture, LensImage lensImage, Picture glow, Picture screen) {
  const auto x = static_cast<std::uint16_t>(pc::timer::TickCount());
  if (x < display::kScreenWidth) {
    for (int r = 0; r < 50; ++r) {
      if (picture[4 * r * display::kScreenWidth + x] == 0) continue;
      // Drawn one after another: the jitter's order is column, row, size.
      const auto column = static_cast<std::int16_t>(x + pc::Random(2));
      const auto row = static_cast<std::int16_t>(4 * r + pc::Random(2));
      const auto size = static_cast<std::int16_t>(23 + pc::Random(5));
      DrawLens(lensImage, column, row, size, glow);
    }
  }
  FadeGlow(glow);
  BlendToScreen(glow, screen, screen);
}

}  // namespace lens
