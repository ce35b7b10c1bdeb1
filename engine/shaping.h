// Preparing objects and the light map before the first frame: the radial light map drawn onto
// objects through their point normals, a wave deformation of an object's points, and moving an
// object's bounding-box centre to the origin. Run DeformObject and CentreObject before
// Calcnormals, so the normals describe the final shape.
#pragma once

#include <cstdint>

#include "display/support.h"
#include "engine/object.h"

namespace engine {

// Fills the 256x256 block with a value falling off with the distance from the centre: shapes
// 0 (linear) and 1 (sine arch) give levels 0..63, shapes 2 and 3 (steps) 0..15. `noise` adds a
// pseudo-random 0..noise-1 before the clamp at 63; `offset` is added after it, wrapping.
void MakeLightMap(const display::BigBlock& block, std::uint8_t offset, std::uint8_t noise,
                  std::uint8_t shape);

// Pushes every point along z by a cosine of its x, along x by a sine of its y and along y by a
// cosine of its z (periods 2 * scale), all three from the coordinates before the move. The
// scales must not be 0.
void DeformObject(Object3D& object, std::int16_t xScale, std::int16_t yScale, std::int16_t zScale,
                  std::int16_t zAmplitude, std::int16_t xAmplitude, std::int16_t yAmplitude);

// Moves the object so that the centre of its bounding box lies at the origin.
void CentreObject(Object3D& object);

}  // namespace engine
