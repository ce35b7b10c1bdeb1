// Shade-table building and .bla files; see shadetable.h.
#include "display/shadetable.h"

#include <cstdlib>
#include <cstring>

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
  for (int o = display::kPictureBytes - 4; o >= 0; o -= 4) {
    std::uint32_t group = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned level = levels[o + i] < 64 ? levels[o + i] : 63u;
      group |= static_cast<std::uint32_t>(table[level << 8 | colours[o + i]]) << (8 * i);
    }
    std::memcpy(destination + o, &group, 4);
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
