// ADDOBJECT: adds one object to the frame being built.
//
// Every point is rotated by M(ax, ay, az), moved by `distance` along the depth axis (negative is
// in front of the viewer, more negative is farther; every depth is at most -3), projected with a
// focal length of 256 about (centreX, centreY) and appended to the frame's point lists. Faces
// that pass the winding test (16-bit screen-space arithmetic) and the depth limits are appended
// with the depth of their farthest corner as sort key. Every point gets (u, v) in the 256x256
// source from its normal turned by the mapping angles, and the object gets an ObjectTable entry.
// An object none of whose faces is kept leaves the frame as it was.
#pragma once

#include <cstdint>

#include "display/picture.h"
#include "engine/object.h"
#include "engine/state.h"

namespace engine {

void ADDOBJECT(const Object3D& object, std::uint16_t ax, std::uint16_t ay, std::uint16_t az,
               std::uint8_t colour, std::int16_t centreX, std::int16_t centreY,
               std::int16_t distance, ObjectKind kind, display::Picture source,
               display::Picture target);

}  // namespace engine
