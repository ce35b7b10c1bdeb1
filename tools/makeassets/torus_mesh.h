// The torus of the two torus programs, as a triangle mesh and as the converter's text listing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace makeassets {

// The engine holds at most 1001 points and 2001 faces; 40 x 25 quads fill that.
constexpr int kRingSegments = 40;  // around the ring
constexpr int kTubeSegments = 25;  // around the tube
constexpr int kRingRadius = 40;    // model units from the centre to the middle of the tube
constexpr int kTubeRadius = 19;

struct Mesh {
  std::vector<std::array<int, 3>> points;  // whole-number x, y, z
  std::vector<std::array<int, 3>> faces;   // point indices a, b, c
};

// A torus around the z axis. Every face winds so that (P[a] - P[c]) x (P[b] - P[c]) points out
// of the surface.
Mesh MakeTorus();

// The mesh in the listing format the converter reads: a "Tri-mesh" header with the counts, then
// "Vertex i:" and "Face i:" lines, with DOS line ends (the converter ends a line at CR).
std::string MeshListing(const Mesh& mesh);

}  // namespace makeassets
