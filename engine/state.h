// The engine's module-wide state: capacities and frame counters, the ObjectTable of the objects
// added to the current frame, the ten frame lists every added object is transformed into, and the
// settings with their start-up defaults. Capacities are highest usable indices: a capacity of n
// allows entries 0 to n. Everything per frame is taken once by InstallEngine; a frame allocates
// nothing.
#pragma once

#include <array>
#include <cstdint>

#include "display/picture.h"

namespace engine {

struct Vector16 {
  std::int16_t x, y, z;
};

// One object of the current frame.
struct ObjectEntry {
  std::uint16_t FirstPoint;  // frame point index of the object's point 0
  std::uint16_t FaceEnd;     // FrameFaces after the object was added
  display::Picture Source;   // the 256x256 picture its faces are filled from
  display::Picture Target;   // the frame buffer its faces are drawn into
  std::uint8_t Kind;         // 1 outlines, 3 and 4 filled faces
  std::uint8_t Colour;       // outline colour
};

constexpr int kObjectTableSize = 100;

// Counters and capacities.
extern std::uint16_t FaceCapacity;
extern std::uint16_t PointCapacity;
extern bool EngineInstalled;
extern std::uint16_t FrameObjects;  // the frame's objects are ObjectTable[1..FrameObjects]
extern std::uint16_t FrameFaces;
extern std::uint16_t FramePoints;

// Entries 1 to 100; entry 0 is never used.
extern std::array<ObjectEntry, kObjectTableSize + 1> ObjectTable;

// Frame lists (f = FaceCapacity, p = PointCapacity; block sizes in bytes).
extern std::uint16_t* FaceOrder;  // 2f + 16: frame face indices in drawing order
extern std::int16_t* FaceDepth;   // 2f + 16: depth key of each collected face
extern std::uint16_t* FaceA;      // 2f + 16 each: corner point slots (face normals during
extern std::uint16_t* FaceB;      //   Calcnormals)
extern std::uint16_t* FaceC;
extern std::uint8_t* PointU;  // p + 24 each: source column and row per point
extern std::uint8_t* PointV;
extern std::int16_t* PointScreenX;  // 2p + 28 each: screen position and depth per point
extern std::int16_t* PointScreenY;  //   (summed point normals during Calcnormals)
extern std::int16_t* PointDepth;

// Settings.
extern Vector16 AngleOffset;
extern bool UseAngleOffset;
extern Vector16 ModelOffset;
extern bool DrawNegativeFaces;
extern bool DrawNonNegativeFaces;
extern std::int16_t DepthLimitHigh;
extern std::int16_t DepthLimitLow;
extern std::uint8_t SortMethod;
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
