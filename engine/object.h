// Object3D: one loaded triangle mesh. Sizes are highest indices (count - 1); every array is a
// heap block with a few spare entries beyond its highest index (the block sizes LoadObject takes,
// objects.h), taken and given back together by TakeObjectArrays and FreeObject.
#pragma once

#include <cstdint>

#include "pc/heap.h"

namespace engine {

struct Object3D {
  std::uint16_t FaceHigh = 0;             // highest face index
  std::uint16_t PointHigh = 0;            // highest point index
  pc::heap::Array<std::uint8_t> NormalX;  // point normal + 128, per point
  pc::heap::Array<std::uint8_t> NormalY;
  pc::heap::Array<std::uint8_t> NormalZ;
  pc::heap::Array<std::int16_t> PointX;  // model coordinates, per point
  pc::heap::Array<std::int16_t> PointY;
  pc::heap::Array<std::int16_t> PointZ;
  pc::heap::Array<std::uint16_t> VertexA;  // corner point indices, per face; winding a,
  pc::heap::Array<std::uint16_t> VertexB;  //   b, c
  pc::heap::Array<std::uint16_t> VertexC;
};

}  // namespace engine
