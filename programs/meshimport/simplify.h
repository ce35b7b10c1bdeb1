// Simplification with meshoptimizer, for meshes above the engine's limits or above the number of
// faces a user asked for.
#pragma once

#include <cstddef>

#include "programs/meshimport/deadline.h"
#include "programs/meshimport/mesh.h"

namespace meshimport {

// Brings a joined mesh to at most `maxFaces` faces using at most `maxPoints` points: first by
// collapsing edges where the shape changes least, and where that cannot go far enough (many
// separate pieces, borders) by merging nearby points on a grid. A mesh on which collapsing would
// cost far more than its size (many faces round one point) is merged on the grid alone, so each
// attempt is bounded by the mesh's size; no attempt starts once the deadline has passed. False
// when not even that reaches the limits, or the deadline came first (the mesh is then as given).
bool Simplify(SourceMesh& mesh, std::size_t maxFaces, std::size_t maxPoints,
              const Deadline& deadline);

}  // namespace meshimport
