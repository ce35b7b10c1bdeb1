// Simplification with meshoptimizer, for meshes above the engine's limits or above the number of
// faces a user asked for.
#pragma once

#include <cstddef>

#include "programs/meshimport/mesh.h"

namespace meshimport {

// Brings a joined mesh to at most `maxFaces` faces using at most `maxPoints` points: first by
// collapsing edges where the shape changes least, and where that cannot go far enough (many
// separate pieces, borders) by merging nearby points on a grid. False when not even that reaches
// the limits.
bool Simplify(SourceMesh& mesh, std::size_t maxFaces, std::size_t maxPoints);

}  // namespace meshimport
