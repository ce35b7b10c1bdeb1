// The texture-mapping fillers: the triangle walk of raster_walk.h with two more span writers.
//
// FillTexturedTriangle reads each pixel from the 256x256 source at the span's (u, v), the byte
// (top(v) << 8) + top(u); FillDisplacedTriangle first bends (u, v) by the bytes of two 320x200
// offset maps at the pixel being written, a byte m standing for the offset m - 63 and the sum
// wrapping within the source. Both fill the triangle of TriangleInput into its target.
#pragma once

#include "display/picture.h"

namespace engine {

// Read by FillDisplacedTriangle at row * 320 + column; provided by the caller (SetOffsetMaps in
// frame.h) and null until then.
extern display::Picture OffsetMapU;
extern display::Picture OffsetMapV;

void FillTexturedTriangle();
// Stops with a fatal message when the offset maps have not been provided.
void FillDisplacedTriangle();

}  // namespace engine
