// Lines of one colour, the outline of a face when a frame draws outlines: the rasteriser's
// companion for edges, walked with a Bresenham error term in 32-bit arithmetic.
#pragma once

#include <cstdint>

#include "display/picture.h"

namespace engine {

// A line of one colour from (x1, y1) to (x2, y2), both ends included, into a 320x200 picture.
// Pixels outside the picture are skipped one by one; the walk itself is never shortened.
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour, display::Picture target);

}  // namespace engine
