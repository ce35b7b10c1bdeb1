// DrawFrame, SetObjectMap and the frame drawing's caller-provided pictures; see frame.h.
#include "engine/frame.h"

#include "engine/line.h"
#include "engine/messages.h"
#include "engine/raster.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "engine/texture.h"
#include "pc/arithmetic.h"

namespace engine {

FillMode DrawMode = FillMode::Textured;
display::Picture SecondTarget;
bool DisplaceFaces = false;
std::uint16_t DisplaceScale = 0;
const std::int16_t* FaceShiftX = nullptr;
const std::int16_t* FaceShiftY = nullptr;
std::uint32_t FaceShiftCount = 0;

namespace {

[[noreturn]] void NotProvided(std::string_view what) {
  FatalError({"Mega fatal error!!!!!",
              std::string(what) + " not provided!!! Exiting procedure DrawFrame"});
}

// Everything the frame's mode and displacement read must be there before the first face.
void CheckProvided() {
  const bool readsMaps = DrawMode == FillMode::Displaced || DrawMode == FillMode::OffsetMaps;
  if (readsMaps && (!OffsetMapU || !OffsetMapV)) {
    NotProvided("-Offset maps- were");
  }
  if (DrawMode == FillMode::OffsetMaps && !SecondTarget) NotProvided("-Second target- was");
  if (DisplaceFaces) {
    if (FaceShiftX == nullptr || FaceShiftY == nullptr) NotProvided("-Face shifts- were");
    if (FaceShiftCount < FrameFaces) {
      FatalError({"Mega fatal error!!!!!", "Not enough -Face shifts- provided to DrawFrame!",
                  Labelled("Face shifts :  ", FaceShiftCount),
                  Labelled("Frame faces :  ", FrameFaces)});
    }
  }
}

// Entry whose face range holds slot f: the first with FaceEnd above it. Zero when none does,
// which only a FaceOrder changed behind the engine's back can cause.
std::uint32_t EntryOf(std::uint16_t f) {
  for (std::uint32_t k = 1; k <= FrameObjects; ++k) {
    if (ObjectTable[k].FaceEnd > f) return k;
  }
  return 0;
}

TriangleVertex Corner(std::uint16_t slot) {
  return {PointU[slot], PointV[slot], PointScreenX[slot], PointScreenY[slot]};
}

// The shift's product keeps its low 16 bits, read as signed, before the division by 128.
std::int16_t Shift(std::int16_t shift) {
  const std::uint32_t product = static_cast<std::uint16_t>(shift) * std::uint32_t{DisplaceScale};
  return Div128(pc::Wrap16(product));
}

void Displace(TriangleVertex& corner, std::int16_t dx, std::int16_t dy) {
  corner.x = pc::Wrap16(corner.x + dx);
  corner.y = pc::Wrap16(corner.y + dy);
}

void FillFace() {
  switch (DrawMode) {
    case FillMode::Textured:
      FillTexturedTriangle();
      break;
    case FillMode::Displaced:
      FillDisplacedTriangle();
      break;
    case FillMode::OffsetMaps:
      TriangleInput.source = OffsetMapU;
      FillTexturedTriangle();
      TriangleInput.target = SecondTarget;
      TriangleInput.source = OffsetMapV;
      FillTexturedTriangle();
      break;
    default:
      break;
  }
}

}  // namespace

void SetOffsetMaps(display::Picture mapU, display::Picture mapV) {
  OffsetMapU = mapU;
  OffsetMapV = mapV;
}

void SetSecondTarget(display::Picture picture) {
  SecondTarget = picture;
}

void SetFaceShift(const std::int16_t* shiftX, const std::int16_t* shiftY, std::uint32_t count,
                  std::uint16_t scale) {
  FaceShiftX = shiftX;
  FaceShiftY = shiftY;
  FaceShiftCount = count;
  DisplaceScale = scale;
}

void DrawFrame() {
  if (FrameFaces == 0) return;
  CheckProvided();
  const std::uint16_t* const faceOrder = FaceOrder.data();
  const std::uint16_t* const faceA = FaceA.data();
  const std::uint16_t* const faceB = FaceB.data();
  const std::uint16_t* const faceC = FaceC.data();
  for (std::uint32_t p = 0; p < FrameFaces; ++p) {
    const std::uint16_t f = faceOrder[p];
    const std::uint32_t k = EntryOf(f);
    if (k == 0) continue;
    const ObjectEntry& entry = ObjectTable[k];
    TriangleInput.target = entry.Target;
    TriangleInput.source = entry.Source;
    const std::uint16_t a = faceA[f], b = faceB[f], c = faceC[f];
    if (entry.Kind == ObjectKind::Outline) {
      DrawLine(PointScreenX[a], PointScreenY[a], PointScreenX[b], PointScreenY[b], entry.Colour,
               entry.Target);
      DrawLine(PointScreenX[c], PointScreenY[c], PointScreenX[b], PointScreenY[b], entry.Colour,
               entry.Target);
      DrawLine(PointScreenX[a], PointScreenY[a], PointScreenX[c], PointScreenY[c], entry.Colour,
               entry.Target);
    } else if (entry.Kind == ObjectKind::ViewerMapped || entry.Kind == ObjectKind::ObjectMapped) {
      TriangleInput.vertex1 = Corner(a);
      TriangleInput.vertex2 = Corner(b);
      TriangleInput.vertex3 = Corner(c);
      if (DisplaceFaces) {
        const std::int16_t dx = Shift(FaceShiftX[f]), dy = Shift(FaceShiftY[f]);
        Displace(TriangleInput.vertex1, dx, dy);
        Displace(TriangleInput.vertex2, dx, dy);
        Displace(TriangleInput.vertex3, dx, dy);
      }
      FillFace();
    }
  }
}

void SetObjectMap(const Object3D& object, std::uint8_t k) {
  // Entry k is read whatever the frame holds (an empty frame leaves it stale and harmless), but
  // it must be one of the table and its points must fit the point lists.
  if (!EngineInstalled || k < 1 || k > kObjectTableSize ||
      std::uint32_t{ObjectTable[k].FirstPoint} + object.PointHigh > PointCapacity) {
    FatalError({"Mega fatal error!!!!!", "Object entry out of range to SetObjectMap!",
                Labelled("Object entry  :  ", k), Labelled("Object points :  ", object.PointHigh)});
  }
  const std::uint16_t first = ObjectTable[k].FirstPoint;
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    PointU[first + i] = object.NormalX[i];
    PointV[first + i] = object.NormalY[i];
  }
}

}  // namespace engine
