// Support routines every graphics program shares: the start-up work (the sine table, a clean
// text screen), the file test, fixed-size heap blocks for 64 KB pictures and for the 3072-byte
// lens image, a multiplication table, and the timer rate behind the tick counter.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/picture.h"
#include "pc/heap.h"

namespace display {

// S[i] = sin(i * pi / 1024), computed in extended precision and stored as single precision.
// Index i stands for i/2048 of a turn; a 16-bit angle a reads S[a >> 5].
extern std::array<float, 2049> SineTable;
void BuildSineTable();

// The start-up of the unit for programs without the engine: the sine table, then text mode and
// a cleared text screen. (The engine's start-up does the same interleaved with its defaults.)
void StartUp();
void ShowCleanTextScreen();

// True when the named file exists and can be opened for reading. An empty name, a directory, a
// pipe and a device are false.
bool FileExists(const std::string& name);

// A 64 KB heap block: requested as 65535 bytes, all 65536 offsets of its base addressable.
struct BigBlock {
  pc::heap::Block block;  // as the heap handed it out, for the release
  Picture base;
  std::uint8_t Held = 0;  // 1 while held
};
void GetBigBlock(BigBlock& block);
void FreeBigBlock(BigBlock& block);

constexpr std::size_t kBigBlockRequest = 65535;
constexpr std::size_t kSmallBlockBytes = 3072;

// A 3072-byte heap block (the 64x48 lens image).
struct SmallBlock {
  pc::heap::Block block;
  std::uint8_t* base = nullptr;
};
void GetSmallBlock(SmallBlock& block);
void FreeSmallBlock(SmallBlock& block);

// table[i] := low 16 bits of i * factor, i = 0..255.
void MakeMulTable(std::array<std::uint16_t, 256>& table, std::int16_t factor);

// Timer channel 0 divisor := 257 * a (a = 0 gives 65536, the PC's default of 18.2065 Hz):
// 34h to port 43h, then a to port 40h twice.
void SetTimerRate(std::uint8_t a);

}  // namespace display
