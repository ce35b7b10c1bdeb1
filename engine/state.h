// The engine's module-wide state: capacities and frame counters, the ObjectTable of the objects
// added to the current frame, the ten frame lists every added object is transformed into, and the
// settings with their start-up defaults. Capacities are highest usable indices: a capacity of n
// allows entries 0 to n. Everything per frame is taken once by InstallEngine; a frame allocates
// nothing.
#pragma once

#include <array>
#include <cstdint>

#include "display/picture.h"
#include "pc/heap.h"

namespace engine {

struct Vector16 {
  std::int16_t x, y, z;
};

// What ADDOBJECT is asked to make of an object, kept in its ObjectTable entry. The values are the
// engine's codes; any other value is stored all the same and draws nothing.
enum class ObjectKind : std::uint8_t {
  Outline = 1,       // each face as three lines in the entry's colour
  ViewerMapped = 3,  // filled; the normals turn with the object, so the picture stays with the
                     // viewer (the light map of the torus programs)
  ObjectMapped = 4,  // filled; the object's own angles are taken out of the mapping again, so
                     // the picture stays fixed on the object
};

// Which depth sort SortFaces runs (sort.h); any other value leaves the collection order.
enum class FaceSort : std::uint8_t {
  Quick = 1,
  Exchange = 3,
  Bucket = 4,  // only while BucketSortEnabled is on
};

// One object of the current frame.
struct ObjectEntry {
  std::uint16_t FirstPoint;  // frame point index of the object's point 0
  std::uint32_t FaceEnd;     // FrameFaces after the object was added
  display::Picture Source;   // the 256x256 picture its faces are filled from
  display::Picture Target;   // the frame buffer its faces are drawn into
  ObjectKind Kind;
  std::uint8_t Colour;  // outline colour
};

constexpr int kObjectTableSize = 100;

// Counters and capacities.
extern std::uint16_t FaceCapacity;
extern std::uint16_t PointCapacity;
extern bool EngineInstalled;
extern std::uint16_t FrameObjects;  // the frame's objects are ObjectTable[1..FrameObjects]
// Faces collected so far: up to 65536 (slots 0 to 65535), so the count needs 32 bits.
extern std::uint32_t FrameFaces;
extern std::uint16_t FramePoints;

// Entries 1 to 100; entry 0 is never used.
extern std::array<ObjectEntry, kObjectTableSize + 1> ObjectTable;

// Frame lists, heap blocks taken by InstallEngine and given back by RemoveEngine
// (f = FaceCapacity, p = PointCapacity; block sizes in bytes).
template <class T>
using List = pc::heap::Array<T>;
extern List<std::uint16_t> FaceOrder;  // 2f + 16: frame face indices in drawing order
extern List<std::int16_t> FaceDepth;   // 2f + 16: depth key of each collected face
extern List<std::uint16_t> FaceA;      // 2f + 16 each: corner point slots (face normals during
extern List<std::uint16_t> FaceB;      //   Calcnormals)
extern List<std::uint16_t> FaceC;
extern List<std::uint8_t> PointU;  // p + 24 each: source column and row per point
extern List<std::uint8_t> PointV;
extern List<std::int16_t> PointScreenX;  // 2p + 28 each: screen position and depth per point
extern List<std::int16_t> PointScreenY;  //   (summed point normals during Calcnormals)
extern List<std::int16_t> PointDepth;

// Settings.
extern Vector16 AngleOffset;
extern bool UseAngleOffset;
extern Vector16 ModelOffset;
extern bool DrawNegativeFaces;
extern bool DrawNonNegativeFaces;
extern std::int16_t DepthLimitHigh;
extern std::int16_t DepthLimitLow;
extern FaceSort SortMethod;
extern bool BucketSortEnabled;
extern bool MemoryCheck;
extern bool MemoryReport;

// The start-up of the engine module (it also holds the support routines): defaults, the sine
// table, a clean text screen, the last flags, in that order.
void StartUp();

void InstallEngine(std::uint16_t faceCapacity, std::uint16_t pointCapacity);
void RemoveEngine();
void NewFrame();

}  // namespace engine
