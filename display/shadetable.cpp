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
  // The entries' components apart, as 16-bit numbers, so that the distance from a target to all
  // 256 entries is worked out in one loop of plain arithmetic, many entries at once. The entry
  // taken is the first at the smallest distance: what a search keeping only strictly closer
  // entries ends on, so ties keep the lower index.
  std::int16_t red[256], green[256], blue[256], distance[256];
  for (int j = 0; j < 256; ++j) {
    red[j] = palette[3 * j], green[j] = palette[3 * j + 1], blue[j] = palette[3 * j + 2];
  }
  for (int c = 0; c < 256; ++c) {
    const unsigned r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
    for (unsigned level = 0; level < 64; ++level) {
      // Unsigned 16-bit products and logical shifts, as the table was always built.
      const auto target = [level](unsigned component) -> std::int16_t {
        if (level < 32)
          return static_cast<std::int16_t>(static_cast<std::uint16_t>(component * level) >> 5);
        return static_cast<std::int16_t>(
            (static_cast<std::uint16_t>((63 - level) * component) >> 5) + 2 * (level - 32));
      };
      const std::int16_t tr = target(r), tg = target(g), tb = target(b);
      // Components and targets are below 320: every sum fits 16 bits.
      const auto away = [](int p, int q) { return static_cast<std::int16_t>(std::abs(p - q)); };
      std::int16_t nearest = 10000;
      for (int j = 0; j < 256; ++j) {
        distance[j] =
            static_cast<std::int16_t>(away(tr, red[j]) + away(tg, green[j]) + away(tb, blue[j]));
        nearest = std::min(nearest, distance[j]);
      }
      int j = 0;
      while (distance[j] != nearest) ++j;
      table[level << 8 | c] = platform::Narrow<std::uint8_t>(j);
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
