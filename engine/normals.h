// Point normals of an object: a normal per face from its corners, the normals of the faces that
// use each point summed and averaged, and each average rescaled to a length just under 128 and
// stored with a bias of 128 in NormalX/Y/Z. Face normals and sums are kept in the engine's face
// and point lists while this runs, which is why the object must fit the installed capacities.
// They are borrowed because they are free then and of the right shape: Calcnormals runs while a
// program prepares its objects, before the first frame fills the lists, and the engine takes all
// its storage once at InstallEngine, so it asks the heap for nothing more (and the memory
// figures stay those of the lists).
#pragma once

#include "engine/object.h"

namespace engine {

// Checks the engine (installed, capacities), then runs the three phases below. Progress goes to
// standard error only while MemoryReport is on.
void Calcnormals(Object3D& object);

// The phases, for tests that hold a phase against its plain reference. They take the checks of
// Calcnormals for granted and write no progress.
//
// Face normal of every face f into FaceA[f], FaceB[f], FaceC[f] (as signed 16-bit values).
void ComputeFaceNormals(const Object3D& object);
// Clears, then adds to PointScreenX/Y and PointDepth (16-bit wrap) the face normals of every face
// corner naming the point, and to NormalX (8-bit wrap) the number of such corners.
void SumPointNormals(Object3D& object);
// Turns the sums and counts into the biased normal bytes.
void ScalePointNormals(Object3D& object);

}  // namespace engine
