// Object3D: one loaded triangle mesh. Sizes are highest indices (count - 1); every array has a
// few spare entries beyond its highest index (the block sizes LoadObject takes).
#pragma once

#include <cstdint>

namespace engine {

struct Object3D {
  std::uint16_t FaceHigh = 0;       // highest face index
  std::uint16_t PointHigh = 0;      // highest point index
  std::uint8_t* NormalX = nullptr;  // point normal + 128, per point
  std::uint8_t* NormalY = nullptr;
  std::uint8_t* NormalZ = nullptr;
  std::int16_t* PointX = nullptr;  // model coordinates, per point
  std::int16_t* PointY = nullptr;
  std::int16_t* PointZ = nullptr;
  std::uint16_t* VertexA = nullptr;  // corner point indices, per face; winding a, b, c
  std::uint16_t* VertexB = nullptr;
  std::uint16_t* VertexC = nullptr;
};

}  // namespace engine
