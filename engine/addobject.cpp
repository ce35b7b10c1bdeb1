// ADDOBJECT's transform, projection, culling and mapping; see addobject.h.
#include "engine/addobject.h"

#include <algorithm>
#include <cmath>

#include "engine/messages.h"
#include "engine/rotation.h"
#include "engine/state.h"
#include "pc/arithmetic.h"

namespace engine {

using pc::Wrap16;

namespace {

constexpr std::int32_t kCoordinateLimit = 32100;  // keeps X, Y, Z and depth clear of 16-bit wrap
constexpr std::int32_t kProjectionLimit = 16000;  // keeps a point behind the viewer on a line
constexpr std::int16_t kNearestDepth = -3;

void CheckCapacities(const Object3D& object) {
  if (!EngineInstalled) {
    FatalError(
        {"Mega fatal error!!!!!!", "-Engine- was not installed!!! Exiting procedure ADDOBJECT"});
  }
  // Sums in 32 bits: a 16-bit sum could wrap below the capacity and let the lists overflow.
  if (std::uint32_t{object.FaceHigh} + FrameFaces > FaceCapacity) {
    FatalError({"Mega fatal error!!!!!", "Not enough -Engine *FACES*- installed to ADDOBJECT!",
                Labelled("Current engine faces :  ", FaceCapacity),
                Labelled("Object faces         :  ", object.FaceHigh)});
  }
  if (std::uint32_t{object.PointHigh} + FramePoints > PointCapacity) {
    FatalError({"Mega fatal error!!!!!", "Not enough -Engine *POINTS*- installed to ADD OBJECT!",
                Labelled("Current engine points :  ", PointCapacity),
                Labelled("Object points         :  ", object.PointHigh)});
  }
  // A corner beyond the object's points would read screen positions of no point of this object
  // and, past the capacity, outside the lists.
  for (std::uint32_t j = 0; j <= object.FaceHigh; ++j) {
    const std::uint16_t highest =
        std::max({object.VertexA[j], object.VertexB[j], object.VertexC[j]});
    if (highest > object.PointHigh) {
      FatalError({"Mega fatal error!!!!!", "Face corner beyond the object's points in ADDOBJECT!",
                  Labelled("Face          :  ", j), Labelled("Corner point  :  ", highest),
                  Labelled("Object points :  ", object.PointHigh)});
    }
  }
}

void ProjectPoints(const Object3D& object, const RotationMatrix& r, std::int16_t centreX,
                   std::int16_t centreY, std::int16_t distance) {
  const std::int16_t* const pointX = object.PointX.data();
  const std::int16_t* const pointY = object.PointY.data();
  const std::int16_t* const pointZ = object.PointZ.data();
  std::int16_t* const screenX = PointScreenX.data();
  std::int16_t* const screenY = PointScreenY.data();
  std::int16_t* const pointDepth = PointDepth.data();
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    // Model offset added with 16-bit wrap, then limited from above only.
    const auto limited = [](std::int16_t p, std::int16_t offset) {
      return std::min<std::int32_t>(Wrap16(p + offset), kCoordinateLimit);
    };
    const double x = limited(pointX[i], ModelOffset.x);
    const double y = limited(pointY[i], ModelOffset.y);
    const double z = limited(pointZ[i], ModelOffset.z);

    const std::int32_t rotatedDepth = std::min(NearestDot(r.m[2], x, y, z), kCoordinateLimit);
    std::int16_t depth = Wrap16(Wrap16(rotatedDepth) + distance);
    if (depth >= kNearestDepth) depth = kNearestDepth;

    // Focal length 256; the quotient truncates towards zero. Depth is negative, so a positive
    // rotated x lands left of the centre and a positive rotated y above it.
    const auto project = [depth](std::int32_t rotated) {
      const std::int32_t p = rotated * 256 / depth;
      return std::clamp(p, -kProjectionLimit, kProjectionLimit);
    };
    const std::int32_t px = project(NearestDot(r.m[0], x, y, z));
    const std::int32_t py = project(NearestDot(r.m[1], x, y, z));

    const std::uint32_t n = FramePoints + i;
    screenX[n] = Wrap16(px + centreX);
    screenY[n] = Wrap16(py + centreY);
    pointDepth[n] = depth;
  }
}

struct Edge {
  std::int16_t x, y;
};

// Halves all four components (arithmetic shift, rounding down) when the tested one is out of
// range, so that the two 16-bit products of the winding value stay meaningful.
void ReduceRange(Edge& e1, Edge& e2) {
  const auto halveAll = [&] {
    for (std::int16_t* c : {&e1.x, &e1.y, &e2.x, &e2.y}) *c = static_cast<std::int16_t>(*c >> 1);
  };
  for (const std::int16_t* c : {&e2.y, &e2.x, &e1.x, &e1.y}) {
    if (*c < -127) halveAll();
  }
  for (const std::int16_t* c : {&e2.y, &e2.x, &e1.x, &e1.y}) {
    if (*c >= 127) halveAll();
  }
}

bool KeepsWinding(const std::int16_t* sx, const std::int16_t* sy, std::uint16_t a, std::uint16_t b,
                  std::uint16_t c) {
  Edge e1{Wrap16(sx[b] - sx[c]), Wrap16(sy[b] - sy[c])};
  Edge e2{Wrap16(sx[b] - sx[a]), Wrap16(sy[b] - sy[a])};
  ReduceRange(e1, e2);
  // 16-bit wrapping products and difference, formed in unsigned 32 bits.
  const std::uint32_t w32 =
      static_cast<std::uint32_t>(e1.x * e2.y) - static_cast<std::uint32_t>(e1.y * e2.x);
  const std::int16_t w = Wrap16(w32);
  return (DrawNegativeFaces && w < 0) || (DrawNonNegativeFaces && w >= 0);
}

// The number of faces kept, up to 65536: a 16-bit count would make an object whose every face
// is kept vanish.
std::uint32_t CollectFaces(const Object3D& object) {
  const std::uint16_t* const vertexA = object.VertexA.data();
  const std::uint16_t* const vertexB = object.VertexB.data();
  const std::uint16_t* const vertexC = object.VertexC.data();
  const std::int16_t* const screenX = PointScreenX.data();
  const std::int16_t* const screenY = PointScreenY.data();
  const std::int16_t* const pointDepth = PointDepth.data();
  std::uint16_t* const faceOrder = FaceOrder.data();
  std::uint16_t* const faceA = FaceA.data();
  std::uint16_t* const faceB = FaceB.data();
  std::uint16_t* const faceC = FaceC.data();
  std::int16_t* const faceDepth = FaceDepth.data();
  std::uint32_t kept = 0;
  for (std::uint32_t j = 0; j <= object.FaceHigh; ++j) {
    const auto a = static_cast<std::uint16_t>(vertexA[j] + FramePoints);
    const auto b = static_cast<std::uint16_t>(vertexB[j] + FramePoints);
    const auto c = static_cast<std::uint16_t>(vertexC[j] + FramePoints);
    if (!KeepsWinding(screenX, screenY, a, b, c)) continue;
    const std::int16_t key = std::min({pointDepth[a], pointDepth[b], pointDepth[c]});
    if (!(DepthLimitLow < key && key < DepthLimitHigh)) continue;
    const auto f = static_cast<std::uint16_t>(FrameFaces + kept);
    faceOrder[f] = f;
    faceA[f] = a;
    faceB[f] = b;
    faceC[f] = c;
    faceDepth[f] = key;
    ++kept;
  }
  return kept;
}

void MapPoints(const Object3D& object, const RotationMatrix& l) {
  const std::uint8_t* const normalX = object.NormalX.data();
  const std::uint8_t* const normalY = object.NormalY.data();
  const std::uint8_t* const normalZ = object.NormalZ.data();
  std::uint8_t* const pointU = PointU.data();
  std::uint8_t* const pointV = PointV.data();
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    const double nx = normalX[i] - 128;
    const double ny = normalY[i] - 128;
    const double nz = normalZ[i] - 128;
    const auto toByte = [](std::int32_t nearest) {
      return pc::Narrow<std::uint8_t>(std::clamp<std::int32_t>(Wrap16(nearest + 128), 0, 255));
    };
    pointU[FramePoints + i] = toByte(NearestDot(l.m[0], nx, ny, nz));
    pointV[FramePoints + i] = toByte(NearestDot(l.m[1], nx, ny, nz));
  }
}

}  // namespace

void ADDOBJECT(const Object3D& object, std::uint16_t ax, std::uint16_t ay, std::uint16_t az,
               std::uint8_t colour, std::int16_t centreX, std::int16_t centreY,
               std::int16_t distance, ObjectKind kind, display::Picture source,
               display::Picture target) {
  CheckCapacities(object);
  ProjectPoints(object, BuildRotationMatrix(ax, ay, az), centreX, centreY, distance);
  const std::uint32_t kept = CollectFaces(object);
  if (kept == 0) return;  // the points written are overwritten by the next object

  // Other kinds turn the normals with the object, so the picture stays fixed to the viewer;
  // ObjectMapped takes the object's angles out again, so the picture stays fixed on the object.
  std::uint16_t lx = ax, ly = ay, lz = az;
  if (UseAngleOffset) {
    lx = static_cast<std::uint16_t>(lx + AngleOffset.x);
    ly = static_cast<std::uint16_t>(ly + AngleOffset.y);
    lz = static_cast<std::uint16_t>(lz + AngleOffset.z);
  }
  if (kind == ObjectKind::ObjectMapped) {
    lx = static_cast<std::uint16_t>(lx - ax);
    ly = static_cast<std::uint16_t>(ly - ay);
    lz = static_cast<std::uint16_t>(lz - az);
  }
  MapPoints(object, BuildRotationMatrix(lx, ly, lz));

  // The table has entries 1 to 100; a 101st object of one frame would be written past it.
  if (FrameObjects >= kObjectTableSize) {
    FatalError({"Mega fatal error!!!!!", "Not enough -Engine *OBJECTS*- installed to ADDOBJECT!",
                Labelled("Current engine objects :  ", kObjectTableSize),
                Labelled("Frame objects          :  ", FrameObjects)});
  }
  ++FrameObjects;
  ObjectEntry& entry = ObjectTable[FrameObjects];
  entry.FirstPoint = FramePoints;
  FrameFaces += kept;
  FramePoints = static_cast<std::uint16_t>(FramePoints + object.PointHigh + 1);
  entry.FaceEnd = FrameFaces;
  entry.Source = source;
  entry.Colour = colour;
  entry.Target = target;
  entry.Kind = kind;
}

}  // namespace engine
