// lens: a picture dissolving into a glow. A sweep line driven by the tick counter crosses the
// screen; wherever it meets a non-zero pixel of the picture in every fourth row, a scaled copy of
// the 64x48 lens image is added into the glow buffer. Each frame the glow fades and is averaged
// into the screen.
#pragma once

#include <cstdint>
#include <span>

#include "display/picture.h"

namespace lens {

using display::Picture;

constexpr int kLensWidth = 64;
constexpr int kLensHeight = 48;
constexpr int kLensBytes = kLensWidth * kLensHeight;
constexpr std::uint8_t kGlowCap = 78;

// The 64x48 lens image: 3072 bytes, a block of its own and no Picture.
using LensImage = std::span<const std::uint8_t, kLensBytes>;

// Adds the lens image, scaled to `size` pixels across and centred at (x, y), into destination:
// every non-zero lens pixel v makes d := min((2v + d) mod 256, 78). Signed 16-bit arithmetic
// throughout; rows 0 and 199 are never written; clipping hides what lies outside without
// shifting the image. Sizes below 2 draw nothing.
void DrawLens(LensImage lensImage, std::int16_t x, std::int16_t y, std::int16_t size,
              Picture destination);

// Glow values of 3 or less become 0, others drop by 3; offsets 1 to 63999 (offset 0 is left).
void FadeGlow(Picture glow);

// destination := the bytewise average of source and second, taken as 16-bit little-endian words
// added with wrap-around (a low sum above 255 carries into the high byte) and each byte halved;
// even offsets 2 to 63996, so bytes 0, 1, 63998 and 63999 are never written. Each word depends
// only on the words at its own offset, so any of the three pictures may be the same picture.
void BlendToScreen(Picture source, Picture second, Picture destination);

// One frame: at sweep column x = the low word of the tick counter (while below 320), a spot for
// every non-zero picture pixel in rows 0, 4, ..., 196, jittered by pc::Random in the
// order column, row, size; then the fade and the blend into the screen.
void DrawFrame(Picture picture, LensImage lensImage, Picture glow, Picture screen);

}  // namespace lens
