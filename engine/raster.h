// The scan-line triangle rasteriser and its Gouraud span writer.
//
// Every filled face goes through one triangle walk (raster_walk.h): three screen vertices each
// carrying u and v, edges walked row by row in 16.16, spans interpolated in 8.24 with one pair of
// gradients per triangle, and each span handed to a span writer given as a template parameter, so
// no call is made per pixel. The walk reads the one parameter block TriangleInput.
#pragma once

#include <cstdint>

#include "display/picture.h"

namespace engine {

struct TriangleVertex {
  std::int16_t u;  // texture column (texture writers); unused by the Gouraud writer
  std::int16_t v;  // palette index (Gouraud writer) or texture row
  std::int16_t x;  // screen column
  std::int16_t y;  // screen row, 0 at the top
};

struct TriangleParameters {
  TriangleVertex vertex1, vertex2, vertex3;  // their numbering decides ties
  display::Picture target;                   // 320x200: pixel (c, r) at r * 320 + c
  display::Picture source;                   // 256x256: texel (c, r) at (r << 8) + c
};

extern TriangleParameters TriangleInput;

// Draws the triangle of TriangleInput, each pixel the interpolated v.
void FillGouraudTriangle();

// Stores the corners (colours of 0 or below become 1) and the target, then FillGouraudTriangle.
void DrawGouraudTriangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                         std::int16_t x3, std::int16_t y3, std::int16_t c1, std::int16_t c2,
                         std::int16_t c3, display::Picture target);

}  // namespace engine
