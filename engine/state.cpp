// Engine state, start-up, installation and frames; see state.h.
#include "engine/state.h"

#include "display/support.h"
#include "engine/messages.h"
#include "engine/sort.h"
#include "pc/heap.h"

namespace engine {

// Holds the engine's shared state and carries it through its life. StartUp sets the defaults,
// InstallEngine fixes the capacities and takes the ten lists, NewFrame opens each frame, and
// RemoveEngine gives the lists back. EngineInstalled ties these together: it makes a second
// install or a second removal leave the lists alone.
std::uint16_t FaceCapacity = 0;
std::uint16_t PointCapacity = 0;
bool EngineInstalled = false;
std::uint16_t FrameObjects = 0;
std::uint32_t FrameFaces = 0;
std::uint16_t FramePoints = 0;
std::array<ObjectEntry, kObjectTableSize + 1> ObjectTable{};

List<std::uint16_t> FaceOrder;
List<std::int16_t> FaceDepth;
List<std::uint16_t> FaceA;
List<std::uint16_t> FaceB;
List<std::uint16_t> FaceC;
List<std::uint8_t> PointU;
List<std::uint8_t> PointV;
List<std::int16_t> PointScreenX;
List<std::int16_t> PointScreenY;
List<std::int16_t> PointDepth;

Vector16 AngleOffset{0, 0, 0};
bool UseAngleOffset = true;
Vector16 ModelOffset{0, 0, 0};
bool DrawNegativeFaces = false;
bool DrawNonNegativeFaces = true;
std::int16_t DepthLimitHigh = 32000;
std::int16_t DepthLimitLow = -32000;
FaceSort SortMethod = FaceSort::Quick;
bool BucketSortEnabled = false;
bool MemoryCheck = true;
bool MemoryReport = false;

namespace {

std::size_t FaceListBytes() {
  // A capacity is a highest index, so f + 1 entries are needed: f = 10 gives 36 bytes, 18 words,
  // entries 0 to 17.
  return 2u * FaceCapacity + 16u;
}
std::size_t PointByteListBytes() {
  return PointCapacity + 24u;
}
std::size_t PointWordListBytes() {
  return 2u * PointCapacity + 28u;
}

// The ten lists with their block sizes for the installed capacities: the one list that
// InstallEngine and RemoveEngine both go through.
template <class Visit>
void ForEachList(Visit visit) {
  visit(FaceOrder, FaceListBytes());
  visit(FaceDepth, FaceListBytes());
  visit(FaceA, FaceListBytes());
  visit(FaceB, FaceListBytes());
  visit(FaceC, FaceListBytes());
  visit(PointU, PointByteListBytes());
  visit(PointV, PointByteListBytes());
  visit(PointScreenX, PointWordListBytes());
  visit(PointScreenY, PointWordListBytes());
  visit(PointDepth, PointWordListBytes());
}

}  // namespace

void StartUp() {
  AngleOffset = {0, 0, 0};
  FaceCapacity = 0;
  PointCapacity = 0;
  display::BuildSineTable();
  // Only the flag is cleared here and no list is given back, so StartUp belongs before
  // InstallEngine.
  EngineInstalled = false;
  DrawNegativeFaces = false;
  DrawNonNegativeFaces = true;
  ModelOffset = {0, 0, 0};
  DepthLimitHigh = 32000;
  DepthLimitLow = -32000;
  SortMethod = FaceSort::Quick;
  display::ShowCleanTextScreen();
  MemoryReport = false;
  MemoryCheck = true;
  UseAngleOffset = true;
  BucketSortEnabled = false;
}

void InstallEngine(std::uint16_t faceCapacity, std::uint16_t pointCapacity) {
  if (MemoryCheck) {
    const std::size_t freeBytes = pc::heap::FreeBytes();
    // Counts the two byte lists as word lists: more than is taken below (10f + 8p + 212).
    const std::size_t estimate = 10u * faceCapacity + 12u * pointCapacity + 248u;
    if (estimate > freeBytes) MemoryError(freeBytes, estimate);
  }
  // The capacities of the first install stay in force; other sizes need RemoveEngine first.
  if (EngineInstalled) return;
  // Set before the lists are taken, because the block sizes are computed from these two.
  FaceCapacity = faceCapacity;
  PointCapacity = pointCapacity;
  ForEachList([](auto& list, std::size_t bytes) { pc::heap::TakeInto(list, bytes); });
  EngineInstalled = true;
  // The counter is wider than the capacity: at 65535 a 16-bit one would wrap to 0 and the loop
  // would never end.
  for (std::uint32_t i = 0; i <= FaceCapacity; ++i) {
    FaceOrder[i] = static_cast<std::uint16_t>(i);
    FaceDepth[i] = static_cast<std::int16_t>(i);
  }
}

void RemoveEngine() {
  RemoveBucketSort();  // the sort's storage goes with the engine's, held or not
  if (!EngineInstalled) return;
  EngineInstalled = false;
  ForEachList([](auto& list, std::size_t) { pc::heap::Give(list); });
}

void NewFrame() {
  // Only the counts go back to zero; table and list entries keep their old contents.
  FrameObjects = 0;
  FrameFaces = 0;
  FramePoints = 0;
}

}  // namespace engine
