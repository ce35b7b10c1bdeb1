// Preparing objects and the light map before the first frame: the radial light map drawn onto
// objects through their point normals, a wave deformation of an object's points, and moving an
// object's bounding-box centre to the origin. Run DeformObject and CentreObject before
// Calcnormals, so the normals describe the final shape.
#pragma once

#include <cstdint>

#include "display/support.h"
#include "engine/object.h"

namespace engine {

// How a light map's level falls off with the distance r from its centre.
enum class LightShape : std::uint8_t {
  Linear = 0,     // 63 - r / 2: levels 0..63
  SineArch = 1,   // 63 - 63 sin(r / 256 * pi): levels 0..63, rising again past r = 128
  Steps = 2,      // levels 0..15 in steps of 4 to r = 32, a plateau of 7, steps of 8 beyond 63
  WideSteps = 3,  // the same with the first steps out to r = 36
};

// Fills the 256x256 block with a value falling off with the distance from the centre. `noise`
// adds a pseudo-random 0..noise-1 before the clamp at 63; `offset` is added after it, wrapping.
void MakeLightMap(const display::BigBlock& block, std::uint8_t offset, std::uint8_t noise,
                  LightShape shape);

// Pushes every point along z by a cosine of its x, along x by a sine of its y and along y by a
// cosine of its z (periods 2 * scale), all three from the coordinates before the move. The
// scales must not be 0.
void DeformObject(Object3D& object, std::int16_t xScale, std::int16_t yScale, std::int16_t zScale,
                  std::int16_t zAmplitude, std::int16_t xAmplitude, std::int16_t yAmplitude);

// Moves the object so that the centre of its bounding box lies at the origin.
void CentreObject(Object3D& object);

}  // namespace engine
