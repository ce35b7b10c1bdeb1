// Making a triangle mesh one the engine draws well: identical points joined into one (so faces
// that share a corner share its normal), faces that have lost their area dropped, faces given
// more than once dropped, points no face uses dropped, and one consistent winding in every
// connected part. Each step is linear in the mesh or a sort of it, whatever the mesh.
#pragma once

#include "programs/meshimport/mesh.h"

namespace meshimport {

// Points with equal coordinates become one (the first of them); the faces follow. Order is kept.
void JoinIdenticalPoints(SourceMesh& mesh);
void JoinIdenticalPoints(FittedMesh& mesh);

// Faces with a corner twice (also after joining).
void DropDegenerateFaces(SourceMesh& mesh);
// The same, and faces whose corners lie on one line: their normal would be zero.
void DropDegenerateFaces(FittedMesh& mesh);

// Faces on the same corners in the same winding as an earlier face (from whichever corner they
// start): drawn twice they show nothing more, and the simplification's work grows with the
// square of the faces on one point. A face and its reverse (the two sides of a sheet) both stay.
// The first of each stays, in its place.
void DropRepeatedFaces(SourceMesh& mesh);
void DropRepeatedFaces(FittedMesh& mesh);

// Points that no face uses; the others keep their order.
void DropUnusedPoints(SourceMesh& mesh);
void DropUnusedPoints(FittedMesh& mesh);

// Faces that meet along an edge (one of exactly two faces on it) wind consistently when they run
// along it in opposite directions. In each connected part the faces are turned to agree with
// the first face of the part, and then the whole part with the winding the most of its faces
// had: a mesh that winds consistently already is left as it is. On a tie (as many faces turned
// as not) nothing tells the right winding, and the part keeps the winding of its first face,
// the lowest-numbered: its faces that disagree with that face turn. Returns how many faces
// turned.
std::size_t OrientConsistently(FittedMesh& mesh);

}  // namespace meshimport
