// Loading and freeing object records; see objects.h.
#include "engine/objects.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "display/support.h"
#include "display/video.h"
#include "engine/messages.h"
#include "engine/state.h"
#include "pc/arithmetic.h"
#include "pc/console.h"
#include "pc/files.h"
#include "pc/heap.h"
#include "pc/runtime.h"

namespace engine {

using pc::console::Stream;

namespace {

void DecodeTriple(const std::uint8_t* bytes, std::uint16_t (&words)[3]) {
  for (int k = 0; k < 3; ++k) words[k] = pc::ReadWord(bytes + 2 * k);
}

// The records of a file, three words each, read in one go (one read where a read per record
// cost a mesh thousands of them). A short file stops the program at the record that comes up
// short, after all the records before it, as reading that record alone would: the read of its
// missing bytes finds the end of the file.
struct FileRecords {
  FileRecords(pc::InputFile& input, std::size_t records) : file(input), bytes(6 * records) {
    bytes.resize(file.ReadSome(bytes.data(), bytes.size()));
  }
  void Next(std::uint16_t (&words)[3]) {
    if (bytes.size() - at < 6) {
      std::uint8_t missing[6];
      file.ReadExact(missing, 6 - (bytes.size() - at));  // stops: the file ends here
    }
    DecodeTriple(bytes.data() + at, words);
    at += 6;
  }
  pc::InputFile& file;
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
};

// The records of a file held in memory, whose length was checked before.
struct MemoryRecords {
  const std::uint8_t* at;
  void Next(std::uint16_t (&words)[3]) {
    DecodeTriple(at, words);
    at += 6;
  }
};

struct BadFace {
  std::uint32_t face;
  std::uint16_t index;
};

// Fills the taken arrays from the records in file order: the points (normals 0), then the
// faces, up to the first face that names a point beyond PointHigh, since every later stage
// indexes the points by it.
template <class Records>
std::optional<BadFace> ReadRecords(Records& records, Object3D& object) {
  std::uint16_t words[3];
  for (std::uint32_t i = 0; i <= object.PointHigh; ++i) {
    records.Next(words);
    object.PointX[i] = static_cast<std::int16_t>(words[0]);
    object.PointY[i] = static_cast<std::int16_t>(words[1]);
    object.PointZ[i] = static_cast<std::int16_t>(words[2]);
    object.NormalX[i] = object.NormalY[i] = object.NormalZ[i] = 0;
  }
  for (std::uint32_t f = 0; f <= object.FaceHigh; ++f) {
    records.Next(words);
    for (const std::uint16_t index : words) {
      if (index > object.PointHigh) return BadFace{f, index};
    }
    object.VertexA[f] = words[0];
    object.VertexB[f] = words[1];
    object.VertexC[f] = words[2];
  }
  return std::nullopt;
}

void ReportLine(std::string_view label, long long number) {
  pc::console::WriteLine(Stream::Err, Labelled(label, number));
}

// The nine arrays with their block sizes, in the order LoadObject takes them: the one list that
// taking and giving back both go through.
template <class Visit>
void ForEachArray(Object3D& o, Visit visit) {
  const std::size_t n = o.PointHigh, m = o.FaceHigh;
  visit(o.PointX, PointArrayBytes(n));
  visit(o.PointY, PointArrayBytes(n));
  visit(o.PointZ, PointArrayBytes(n));
  visit(o.NormalX, NormalArrayBytes(n));
  visit(o.NormalY, NormalArrayBytes(n));
  visit(o.NormalZ, NormalArrayBytes(n));
  visit(o.VertexA, FaceArrayBytes(m));
  visit(o.VertexB, FaceArrayBytes(m));
  visit(o.VertexC, FaceArrayBytes(m));
}

// Counts the three byte arrays as word arrays: more than the 9n + 6m + 96 bytes actually taken.
std::size_t Estimate(std::size_t n, std::size_t m) {
  return 12 * n + 6 * m + 108;
}

}  // namespace

void TakeObjectArrays(Object3D& object) {
  ForEachArray(object, [](auto& array, std::size_t bytes) { pc::heap::TakeInto(array, bytes); });
}

void LoadObject(const std::string& name, Object3D& object) {
  const std::size_t free0 = pc::heap::FreeBytes();
  if (!display::FileExists(name)) {
    display::SetTextMode();
    pc::console::WriteLine(Stream::Err, "File not found " + name);
    // Something by that name that is no readable file: the real reason on a line of its own.
    if (const auto why = pc::WhyUnreadable(name); why && !why->empty())
      pc::console::WriteLine(Stream::Err, name + ": " + *why);
    else if (pc::IsSearched(name))
      pc::console::WriteLine(Stream::Err, name + ": " + pc::NotFound(name));
    RemoveEngine();
    pc::Exit(1);
  }

  pc::InputFile file(name);
  std::uint8_t header[4];
  file.ReadExact(header, sizeof header);
  const std::uint16_t n = pc::ReadWord(header);
  const std::uint16_t m = pc::ReadWord(header + 2);
  object.PointHigh = n;
  object.FaceHigh = m;

  const std::size_t estimate = Estimate(n, m);
  if (MemoryCheck && estimate > free0) MemoryError(free0, estimate);
  if (MemoryReport) ReportLine("Before getmem: ", static_cast<long long>(pc::heap::FreeBytes()));

  TakeObjectArrays(object);

  if (MemoryReport) {
    const auto now = static_cast<long long>(pc::heap::FreeBytes());
    const auto f0 = static_cast<long long>(free0);
    const auto e = static_cast<long long>(estimate);
    ReportLine("After getmem              : ", now);
    ReportLine("Memory demanded           : ", e);
    ReportLine("Actual memory amount used : ", f0 - now);
    ReportLine("Memory lost in cyberspace : ", now + e - f0);
  }

  FileRecords records(file, std::size_t{n} + 1 + m + 1);
  if (const auto bad = ReadRecords(records, object)) {
    FatalError({"Mega fatal error!!!!!", "Face with a point beyond the object in " + name,
                Labelled("Face          : ", bad->face), Labelled("Point index   : ", bad->index),
                Labelled("Highest point : ", n)});
  }
}

std::optional<std::string> LoadObjectFromMemory(std::span<const std::uint8_t> bytes,
                                                Object3D& object) {
  if (bytes.size() < 4) {
    return "holds " + std::to_string(bytes.size()) + " bytes, less than the 4-byte header";
  }
  const std::uint16_t n = pc::ReadWord(bytes.data());
  const std::uint16_t m = pc::ReadWord(bytes.data() + 2);
  if (bytes.size() < ObjectFileBytes(n, m)) {
    return "holds " + std::to_string(bytes.size()) + " bytes, but its header announces " +
           std::to_string(n + 1) + " points and " + std::to_string(m + 1) + " faces in " +
           std::to_string(ObjectFileBytes(n, m));
  }
  object.PointHigh = n;
  object.FaceHigh = m;
  TakeObjectArrays(object);
  MemoryRecords records{bytes.data() + 4};
  if (const auto bad = ReadRecords(records, object)) {
    FreeObject(object);
    return "face " + std::to_string(bad->face) + " names point " + std::to_string(bad->index) +
           ", beyond the last point, " + std::to_string(n);
  }
  return std::nullopt;
}

void FreeObject(Object3D& object) {
  ForEachArray(object, [](auto& array, std::size_t) { pc::heap::Give(array); });
}

}  // namespace engine
