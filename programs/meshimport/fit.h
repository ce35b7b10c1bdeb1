// The fit of a mesh into the engine's coordinates: centred on its bounding box and scaled in
// floating point so that its farthest point lies at a given radius, then rounded to the nearest
// whole number (halves to even) into 16 bits, so that small models keep their shape.
#pragma once

#include "programs/meshimport/mesh.h"

namespace meshimport {

// The farthest point comes to lie within one unit of `radius` (rounding moves a point by at most
// half a unit on each axis). A mesh of whole numbers that is fitted already (its box centred
// within half a unit, its farthest point within one unit of `radius`) is taken as it is: fitting
// it again would only move points by rounding, so a .cof file written from a fit reads back
// unchanged. Needs at least one point; 1 <= radius <= 32766.
FittedMesh Fit(const SourceMesh& mesh, double radius);

}  // namespace meshimport
