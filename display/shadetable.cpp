// Shade-table building and .bla files; see shadetable.h.
#include "display/shadetable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/gather.h"
#include "pc/arithmetic.h"
#include "pc/files.h"

namespace shadetable {

namespace {

// A level's target for one component: unsigned 16-bit products and logical shifts, as the table
// was always built.
std::int16_t Target(unsigned component, unsigned level) {
  if (level < 32)
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(component * level) >> 5);
  return static_cast<std::int16_t>((static_cast<std::uint16_t>((63 - level) * component) >> 5) +
                                   2 * (level - 32));
}

// The distance of two numbers below 2^15, in 16 bits: the larger of the two differences.
std::int16_t Away(std::int16_t p, std::int16_t q) {
  return std::max(static_cast<std::int16_t>(p - q), static_cast<std::int16_t>(q - p));
}

}  // namespace

void BuildShadeTable(const display::Palette& palette, ShadeTable table) {
  // The entries' components apart, as 16-bit numbers, so that the distance from a target to all
  // 256 entries is worked out in one loop of plain arithmetic, many entries at once. The entry
  // taken is the first at the smallest distance: what a search keeping only strictly closer
  // entries ends on, so ties keep the lower index.
  std::int16_t red[256], green[256], blue[256];
  std::uint16_t keyOf[256];  // entry - 32768, as a 16-bit word
  for (int j = 0; j < 256; ++j) {
    red[j] = palette[3 * j], green[j] = palette[3 * j + 1], blue[j] = palette[3 * j + 2];
    keyOf[j] = static_cast<std::uint16_t>(j + 32768);
  }
  // With the DAC's six bits (any palette from a picture) targets stay below 63 and distances
  // below 192, so a distance and its entry fit one 16-bit key, distance * 256 + entry, and the
  // smallest key is the first entry at the smallest distance; less 32768, a signed minimum
  // finds it. Wider components (a palette made some other way) take a second pass for the
  // first entry at the smallest distance.
  const bool sixBits =
      std::all_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v < 64; });
  const auto firstNearestSixBits = [&](std::int16_t tr, std::int16_t tg, std::int16_t tb) {
    std::int16_t smallest = 32767;
    for (int k = 0; k < 256; ++k) {
      const auto d =
          static_cast<std::uint16_t>(Away(tr, red[k]) + Away(tg, green[k]) + Away(tb, blue[k]));
      smallest = std::min(smallest,
                          static_cast<std::int16_t>(static_cast<std::uint16_t>(d << 8) + keyOf[k]));
    }
    return (smallest + 32768) & 0xFF;
  };
  std::int16_t distance[256];
  const auto firstNearestWide = [&](std::int16_t tr, std::int16_t tg, std::int16_t tb) {
    // Components and targets are below 320: every difference and sum fits 16 bits.
    std::int16_t nearest = 10000;
    for (int k = 0; k < 256; ++k) {
      distance[k] =
          static_cast<std::int16_t>(Away(tr, red[k]) + Away(tg, green[k]) + Away(tb, blue[k]));
      nearest = std::min(nearest, distance[k]);
    }
    int entry = 0;
    while (distance[entry] != nearest) ++entry;
    return entry;
  };
  // Many colours and levels share a target (a dark level takes most colours to a few): in six
  // bits a target is one of 64^3, and the entry nearest to it is worked out once.
  std::vector<std::uint8_t> known, nearestTo;
  if (sixBits) known.assign(64 * 64 * 64 / 8, 0), nearestTo.resize(64 * 64 * 64);
  for (int c = 0; c < 256; ++c) {
    const unsigned r = palette[3 * c], g = palette[3 * c + 1], b = palette[3 * c + 2];
    for (unsigned level = 0; level < 64; ++level) {
      const std::int16_t tr = Target(r, level), tg = Target(g, level), tb = Target(b, level);
      int entry;
      if (sixBits) {
        const int t = tr << 12 | tg << 6 | tb;
        if ((known[t >> 3] >> (t & 7) & 1) == 0) {
          nearestTo[t] = pc::Narrow<std::uint8_t>(firstNearestSixBits(tr, tg, tb));
          known[t >> 3] = static_cast<std::uint8_t>(known[t >> 3] | 1 << (t & 7));
        }
        entry = nearestTo[t];
      } else {
        entry = firstNearestWide(tr, tg, tb);
      }
      table[level << 8 | c] = pc::Narrow<std::uint8_t>(entry);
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
  // The levels are clamped in a loop of their own: in bytes, sixteen at once, where a loop that
  // also widened them into offsets would clamp in 32-bit lanes (so clang compiles it, for the
  // browser, at a third of the speed).
  std::uint8_t clamped[display::kScreenWidth];
  std::uint16_t offsets[display::kScreenWidth];
  for (int row = display::kPictureBytes - display::kScreenWidth; row >= 0;
       row -= display::kScreenWidth) {
    for (int x = 0; x < display::kScreenWidth; ++x) {
      clamped[x] = std::min<std::uint8_t>(levels[row + x], 63);
    }
    for (int x = 0; x < display::kScreenWidth; ++x) {
      offsets[x] = static_cast<std::uint16_t>(clamped[x] << 8 | colours[row + x]);
    }
    display::GatherFours(table, offsets, display::kScreenWidth, destination + row);
  }
}

void LoadShadeTable(const std::string& name, ShadeTable table) {
  pc::InputFile file(name);
  file.ReadExact(table, kShadeTableBytes);
}

std::optional<std::string> SaveShadeTable(const std::string& name, const std::uint8_t* table) {
  return pc::WriteFileAtomically(name, table, kShadeTableBytes);
}

}  // namespace shadetable
