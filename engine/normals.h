// Point normals of an object: a normal per face from its corners, the normals of the faces that
// use each point summed and averaged, and each average rescaled to a length just under 128 and
// stored with a bias of 128 in NormalX/Y/Z. Face normals are kept in the engine's face lists
// while this runs, which is why the object must fit the installed capacities. They are borrowed
// because they are free then and of the right shape: Calcnormals runs while a program prepares
// its objects, before the first frame fills the lists, and the engine takes all its storage once
// at InstallEngine, so it asks the heap for nothing more (and the memory figures stay those of
// the lists).
//
// The sums and corner counts per point are 32-bit, too wide for the 16-bit point lists: they go
// to a table of their own outside the emulated heap (so the figures stay as they are), released
// when Calcnormals ends. With 16-bit sums and an 8-bit count, a point shared by about 256 faces
// or more got a wrong normal (a fan's centre pointed backwards). Where the narrow ones did not
// wrap, both give the same normals bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"

namespace engine {

// The face normals summed at one point and the number of face corners naming the point. The
// largest sum, 124 for each of the 3 * 65536 corners of the largest mesh, fits 32 bits.
struct PointNormalSum {
  std::int32_t x, y, z;
  std::uint32_t corners;
};

// One entry per point of the object last summed by SumPointNormals (released again at the end
// of Calcnormals).
extern std::vector<PointNormalSum> PointNormalSums;

// Checks the engine (installed, capacities), then runs the three phases below. Progress goes to
// standard error only while MemoryReport is on.
void Calcnormals(Object3D& object);

// The phases, for tests that hold a phase against its plain reference. They take the checks of
// Calcnormals for granted and write no progress.
//
// Face normal of every face f into FaceA[f], FaceB[f], FaceC[f] (as signed 16-bit values).
void ComputeFaceNormals(const Object3D& object);
// Fills PointNormalSums: for every point the face normals of every face corner naming it, and the
// number of such corners.
void SumPointNormals(const Object3D& object);
// Turns the sums and counts into the biased normal bytes.
void ScalePointNormals(Object3D& object);

// The two roundings the normals are made with, as the x87's extended precision gives them
// (pc/extended.h), on faster paths that give the same values:
// round(sqrt(n)), halves to even;
std::int64_t RoundedRoot(std::uint64_t n);
// (v / len) * 127 rounded, each step in extended precision; |v| <= len.
std::int32_t ScaledTo127(std::int32_t v, std::int64_t len);

}  // namespace engine
