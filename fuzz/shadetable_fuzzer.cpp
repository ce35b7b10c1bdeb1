// Shade-table files (.bla) through both readers: leaftorus's LoadShadeTable, whose every failure
// is a run-time error, and rotolight's ReadShadeFile, which tells a short file apart so the
// program can say so.
//
// Promised: the table is the file's first 16384 bytes and nothing else is written (the heap
// block holds exactly the table); a shorter file stops LoadShadeTable with run-time error 100 and
// is TooShort to ReadShadeFile; the readers give back whatever they take.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "display/shadetable.h"
#include "fuzz/harness.h"
#include "pc/heap.h"
#include "programs/rotolight/rotolight.h"

namespace {

constexpr std::size_t kTableBytes = shadetable::kShadeTableBytes;

// The table as a program holds it: a zero-filled heap block of its size.
template <class Read>
std::optional<int> ReadIntoBlock(const char* reader, fuzz::Input input, Read&& read) {
  return fuzz::RunToEnd([&] {
    pc::heap::Block block = pc::heap::Take(kTableBytes);
    std::uint8_t* table = block.data();
    read(table);
    const std::size_t loaded = std::min(input.size(), kTableBytes);
    fuzz::Require(std::equal(table, table + loaded, input.data()), reader,
                  "the table is not the file's first bytes");
    fuzz::Require(
        std::all_of(table + loaded, table + kTableBytes, [](std::uint8_t b) { return b == 0; }),
        reader, "bytes beyond the file's end were written");
    pc::heap::Give(block);
    fuzz::RequireHeapEmpty(reader);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Begin();
  const fuzz::Input input(data, size);
  fuzz::WriteInput("table.bla", input);
  const bool whole = size >= kTableBytes;

  const auto stop = ReadIntoBlock("LoadShadeTable", input, [](std::uint8_t* table) {
    shadetable::LoadShadeTable("table.bla", table);
  });
  fuzz::RequireStop(stop, {100}, "LoadShadeTable");
  fuzz::Require(stop.has_value() != whole, "LoadShadeTable",
                whole ? "a whole table stopped the program" : "a short table was taken");

  using rotolight::ShadeFile;
  ShadeFile outcome = ShadeFile::Missing;
  const auto rotolightStop = ReadIntoBlock("ReadShadeFile", input, [&](std::uint8_t* table) {
    outcome = rotolight::ReadShadeFile("table.bla", table);
  });
  fuzz::RequireStop(rotolightStop, {}, "ReadShadeFile");
  fuzz::Require(outcome == (whole ? ShadeFile::Loaded : ShadeFile::TooShort), "ReadShadeFile",
                "the outcome does not match the file's length");
  return 0;
}
