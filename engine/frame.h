// Frame drawing: DrawFrame draws every face of the current frame in the order SortFaces left in
// FaceOrder, each into the target its ObjectTable entry names; an Outline entry's faces as three
// lines in the entry's colour, a ViewerMapped or ObjectMapped entry's as triangles filled from
// the entry's source at the corners' (u, v). There is no depth buffer: later faces overwrite
// earlier ones.
//
// DrawMode picks the filler of filled faces: Textured, Displaced through the offset maps, or
// OffsetMaps, the maps themselves textured onto the face, U into the entry's target and V into
// SecondTarget; other values draw no filled face. With DisplaceFaces on, each filled face is
// first moved by Div128(shift * DisplaceScale) per axis. The maps, SecondTarget and the shift
// arrays belong to the caller, who provides them through the Set... calls below; DrawFrame stops
// with a fatal message when a mode or the displacement needs one that was not provided.
#pragma once

#include <cstdint>

#include "display/picture.h"
#include "engine/object.h"

namespace engine {

enum class FillMode : std::uint8_t {
  Textured = 0,    // FillTexturedTriangle from the entry's source
  Displaced = 1,   // FillDisplacedTriangle
  OffsetMaps = 2,  // OffsetMapU into the target, then OffsetMapV into SecondTarget
};

extern FillMode DrawMode;
extern display::Picture SecondTarget;
extern bool DisplaceFaces;
extern std::uint16_t DisplaceScale;
extern const std::int16_t* FaceShiftX;  // indexed by face slot
extern const std::int16_t* FaceShiftY;
extern std::uint32_t FaceShiftCount;  // entries in each shift array

// The two 320x200 offset maps (read by FillDisplacedTriangle, and as 256x256 sources by mode 2,
// so each must be backed by 65536 bytes like every picture).
void SetOffsetMaps(display::Picture mapU, display::Picture mapV);
void SetSecondTarget(display::Picture picture);
// Two arrays of `count` per-face shifts, indexed by face slot, and their factor.
void SetFaceShift(const std::int16_t* shiftX, const std::int16_t* shiftY, std::uint32_t count,
                  std::uint16_t scale);

void DrawFrame();

// Points the mapping of entry k's points at the object's unrotated normals: u = NormalX and
// v = NormalY, so the picture turns with the object.
void SetObjectMap(const Object3D& object, std::uint8_t k);

}  // namespace engine
