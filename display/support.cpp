// Support routines and start-up tables; see support.h.
#include "display/support.h"

#include <cmath>

#include "display/video.h"
#include "pc/console.h"
#include "pc/extended.h"
#include "pc/files.h"
#include "pc/heap.h"
#include "pc/ports.h"

namespace display {

std::array<float, 2049> SineTable{};

void BuildSineTable() {
  // sin(i * pi / 1024) with pi the extended-precision constant, rounded to single precision. The
  // constant lies e = 5.0e-20 above pi: that shows only where the sine is 0, at a half turn
  // (sin(pi + e) = -e) and at the whole turn (sin(2 pi + 2e) = 2e); everywhere else the exact
  // angle gives the same floats (the tests hold every entry against the extended computation).
  // e = (pi as 64 bits) - (pi's first 53 bits) - (the next 53): 565 * 2^-62 -
  // 0x1.1A62633145C07p-53.
  constexpr double kExtendedPiExcess = 0x235p-62 - 0x1.1A62633145C07p-53;
  for (int i = 0; i <= 2048; ++i) {
    double sine = pc::SinPi(i, 1024);
    if (i == 1024) sine = -kExtendedPiExcess;
    if (i == 2048) sine = 2 * kExtendedPiExcess;
    SineTable[i] = static_cast<float>(sine);
  }
}

void ShowCleanTextScreen() {
  SetTextMode();
  pc::console::ClearTextScreen();
}

void StartUp() {
  BuildSineTable();
  ShowCleanTextScreen();
}

bool FileExists(const std::string& name) {
  // Read access is all a loader needs: an asset installed read-only is still found.
  return !name.empty() && pc::CanOpenForReading(name);
}

void GetBigBlock(BigBlock& block) {
  block.block = pc::heap::Take(kBigBlockRequest, kPictureBacking);
  block.base = PictureOf(block.block);
  block.Held = 1;
}

void FreeBigBlock(BigBlock& block) {
  pc::heap::Give(block.block);
  block.Held = 0;
}

void GetSmallBlock(SmallBlock& block) {
  block.block = pc::heap::Take(kSmallBlockBytes);
  block.base = block.block.data();
}

void FreeSmallBlock(SmallBlock& block) {
  pc::heap::Give(block.block);
}

void MakeMulTable(std::array<std::uint16_t, 256>& table, std::int16_t factor) {
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(i * factor));
  }
}

void SetTimerRate(std::uint8_t a) {
  pc::OutPortB(0x43, 0x34);
  pc::OutPortB(0x40, a);
  pc::OutPortB(0x40, a);
}

}  // namespace display
