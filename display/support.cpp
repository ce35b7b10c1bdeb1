// Support routines and start-up tables; see support.h.
#include "display/support.h"

#include <cmath>
#include <numbers>

#include "display/video.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/ports.h"

namespace display {

std::array<float, 2049> SineTable{};

void BuildSineTable() {
  constexpr long double kPi = std::numbers::pi_v<long double>;
  for (int i = 0; i <= 2048; ++i) {
    // Extended precision, rounded to single precision when stored.
    SineTable[i] = static_cast<float>(std::sin(static_cast<long double>(i) * kPi / 1024.0L));
  }
}

void ShowCleanTextScreen() {
  SetTextMode();
  platform::console::ClearTextScreen();
}

void StartUp() {
  BuildSineTable();
  ShowCleanTextScreen();
}

bool FileExists(const std::string& name) {
  // Read access is all a loader needs: an asset installed read-only is still found.
  return !name.empty() && platform::CanOpenForReading(name);
}

void GetBigBlock(BigBlock& block) {
  block.block = platform::heap::Take(kBigBlockRequest, kPictureBacking);
  block.base = PictureOf(block.block);
  block.Held = 1;
}

void FreeBigBlock(BigBlock& block) {
  platform::heap::Give(block.block);
  block.Held = 0;
}

void GetSmallBlock(SmallBlock& block) {
  block.block = platform::heap::Take(kSmallBlockBytes);
  block.base = block.block.data();
}

void FreeSmallBlock(SmallBlock& block) {
  platform::heap::Give(block.block);
}

void MakeMulTable(std::array<std::uint16_t, 256>& table, std::int16_t factor) {
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(i * factor));
  }
}

void SetTimerRate(std::uint8_t a) {
  platform::OutPortB(0x43, 0x34);
  platform::OutPortB(0x40, a);
  platform::OutPortB(0x40, a);
}

}  // namespace display
