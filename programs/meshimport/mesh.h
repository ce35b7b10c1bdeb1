// The two shapes a mesh takes on its way from a user's file to the engine: as read, with
// floating-point points and faces of 32-bit point indices (any size), and as fitted, with the
// 16-bit coordinates and indices of a .cof file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace meshimport {

struct SourceMesh {
  std::vector<std::array<float, 3>> points;
  std::vector<std::array<std::uint32_t, 3>> faces;  // corners a, b, c; winding a, b, c
};

struct FittedMesh {
  std::vector<std::array<std::int16_t, 3>> points;
  std::vector<std::array<std::uint16_t, 3>> faces;
};

}  // namespace meshimport
