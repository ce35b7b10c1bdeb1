// Object files (.cof) and object records. A .cof file is a run of 16-bit little-endian words:
// PointHigh, FaceHigh, then x, y, z of every point, then a, b, c of every face. LoadObject reads
// one into an Object3D whose arrays come from the heap; FreeObject gives them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/object.h"

namespace engine {

// Block sizes per array (n = PointHigh, m = FaceHigh): each array has room for a few entries
// beyond its highest index.
constexpr std::size_t PointArrayBytes(std::size_t n) {
  return 2 * n + 12;
}
constexpr std::size_t NormalArrayBytes(std::size_t n) {
  return n + 8;
}
constexpr std::size_t FaceArrayBytes(std::size_t m) {
  return 2 * m + 12;
}

// Reads the named file into `object` (overwritten; arrays already held are not given back).
// Every failure ends the program: a missing file with "File not found " + name (text mode, the
// engine removed, exit 1); a file shorter than announced with run-time error 100; an estimate
// above the free heap with the memory error (while MemoryCheck is on); a face naming a point
// beyond PointHigh with a fatal error, since every later stage indexes the points by it.
void LoadObject(const std::string& name, Object3D& object);

// The size of a .cof file with the given highest indices: the header and six bytes a record.
constexpr std::size_t ObjectFileBytes(std::size_t n, std::size_t m) {
  return 4 + 6 * (n + 1) + 6 * (m + 1);
}

// The same load from a whole file held in memory, for readers that report a bad file in their
// own words: a file shorter than its header announces, or a face naming a point beyond the last,
// returns the reason and leaves nothing taken. No memory estimate is made (the heap's own limit
// holds).
std::optional<std::string> LoadObjectFromMemory(std::span<const std::uint8_t> bytes,
                                                Object3D& object);

// Takes the nine arrays (zero-filled) for the object's PointHigh and FaceHigh, in the order
// LoadObject takes them; for objects built in memory.
void TakeObjectArrays(Object3D& object);

// Gives back the nine arrays, each block as it was taken; the high indices stay.
void FreeObject(Object3D& object);

}  // namespace engine
