// Shade-table building and .bla files; see shadetable.h.
#include "display/shadetable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/gather.h"
#include "platform/arithmetic.h"
#include "platform/files.h"

namespace shadetable {

void BuildShadeTable(const display::Palette& palette, ShadeTable table) {
  for (int c = 0; c < 256; ++c) {
    const unsigned r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
    for (unsigned level = 0; level < 64; ++level) {
      // Unsigned 16-bit products and logical shifts, as the table was always built.
      const auto target = [level](unsigned component) -> int {
        if (level < 32) return static_cast<std::uint16_t>(component * level) >> 5;
        return (static_cast<std::uint16_t>((63 - level) * component) >> 5) + 2 * (level - 32);
      };
      const int tr = target(r), tg = target(g), tb = target(b);
      int best = 10000;
      for (int j = 0; j < 256; ++j) {
        const int d = std::abs(tr - palette[3 * j]) + std::abs(tg - palette[3 * j + 1]) +
                      std::abs(tb - palette[3 * j + 2]);
        if (d < best) {  // strictly closer: ties keep the lower index
          table[level << 8 | c] = platform::Narrow<std::uint8_t>(j);
          best = d;
        }
      }
    }
  }
}

void ShadePictures(display::Picture levelPicture, display::Picture colourPicture,
                   const std::uint8_t* table, display::Picture destinationPicture) {
  const std::uint8_t* const levels = levelPicture.data();
  const std::uint8_t* const colours = colourPicture.data();
  std::uint8_t* const destination = destinationPicture.data();
  // Row by row from the bottom: each pixel's table offset depends on that pixel alone and every
  // offset of a row is read before the row is written, so the pictures may be the same one.
  std::uint16_t offsets[display::kScreenWidth];
  for (int row = display::kPictureBytes - display::kScreenWidth; row >= 0;
       row -= display::kScreenWidth) {
    for (int x = 0; x < display::kScreenWidth; ++x) {
      const unsigned level = std::min<unsigned>(levels[row + x], 63);
      offsets[x] = static_cast<std::uint16_t>(level << 8 | colours[row + x]);
    }
    display::GatherFours(table, offsets, display::kScreenWidth, destination + row);
  }
}

void LoadShadeTable(const std::string& name, ShadeTable table) {
  platform::InputFile file(name);
  file.ReadExact(table, kShadeTableBytes);
}

std::optional<std::string> SaveShadeTable(const std::string& name, const std::uint8_t* table) {
  return platform::WriteFileAtomically(name, table, kShadeTableBytes);
}

}  // namespace shadetable
