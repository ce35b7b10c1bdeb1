// Shade tables: building from a palette, .bla files and the atomic save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "display/shadetable.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace shadetable;
using testing_support::PictureOf;
using testing_support::TempDir;

display::Palette GreyRamp() {
  display::Palette p{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i / 4);
    p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = v;
  }
  return p;
}

TEST(BuildShadeTable, RowZeroIsBlackAndRow63AimsAt62) {
  std::vector<std::uint8_t> table(kShadeTableBytes, 0xEE);
  BuildShadeTable(GreyRamp(), table.data());
  for (int c = 0; c < 256; ++c) ASSERT_EQ(table[c], 0) << c;  // entry 0 is black
  // Row 63: (62, 62, 62) for every colour, the lowest index of grey 62 is 248.
  for (int c = 0; c < 256; ++c) ASSERT_EQ(table[63 << 8 | c], 248) << c;
  // Levels 31 and 32 give the same targets.
  for (int c = 0; c < 256; ++c) ASSERT_EQ(table[31 << 8 | c], table[32 << 8 | c]) << c;
}

TEST(BuildShadeTable, TiesKeepTheLowerIndex) {
  display::Palette p{};
  for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = 63;  // all white
  p[3 * 7] = 40, p[3 * 7 + 1] = 0, p[3 * 7 + 2] = 0;
  p[3 * 9] = 40, p[3 * 9 + 1] = 0, p[3 * 9 + 2] = 0;  // identical to entry 7
  std::vector<std::uint8_t> table(kShadeTableBytes);
  BuildShadeTable(p, table.data());
  for (std::uint8_t entry : table) ASSERT_NE(entry, 9);
  EXPECT_EQ(table[32 << 8 | 9], 7);
}

TEST(BuildShadeTable, TargetsOfPureRedAtLevels16And48) {
  // A palette with one entry per candidate target: the table must pick exactly those.
  display::Palette p{};
  p[3 * 1] = 63;                                        // colour 1 = (63, 0, 0)
  p[3 * 2] = 31;                                        // (31, 0, 0): level 16 target
  p[3 * 3] = 61, p[3 * 3 + 1] = 32, p[3 * 3 + 2] = 32;  // level 48 target
  p[3 * 4] = 30;                                        // one step off each
  p[3 * 5] = 61, p[3 * 5 + 1] = 33, p[3 * 5 + 2] = 32;
  std::vector<std::uint8_t> table(kShadeTableBytes);
  BuildShadeTable(p, table.data());
  EXPECT_EQ(table[16 << 8 | 1], 2);
  EXPECT_EQ(table[48 << 8 | 1], 3);
}

// The triple loop as first written: every entry compared in turn, only a strictly closer one
// taken. The reference the building of many distances at once must match entry for entry.
std::vector<std::uint8_t> PlainShadeTable(const display::Palette& palette) {
  std::vector<std::uint8_t> table(kShadeTableBytes);
  for (int c = 0; c < 256; ++c) {
    for (unsigned level = 0; level < 64; ++level) {
      const auto target = [level](unsigned component) -> int {
        if (level < 32) return static_cast<std::uint16_t>(component * level) >> 5;
        return (static_cast<std::uint16_t>((63 - level) * component) >> 5) + 2 * (level - 32);
      };
      const int tr = target(palette[3 * c]), tg = target(palette[3 * c + 1]),
                tb = target(palette[3 * c + 2]);
      int best = 10000;
      for (int j = 0; j < 256; ++j) {
        const int d = std::abs(tr - palette[3 * j]) + std::abs(tg - palette[3 * j + 1]) +
                      std::abs(tb - palette[3 * j + 2]);
        if (d < best) table[level << 8 | c] = static_cast<std::uint8_t>(j), best = d;
      }
    }
  }
  return table;
}

// Palettes of random colours, of few colours repeated (ties everywhere, the nearest often far
// into the palette), of a grey ramp and of components beyond the DAC's 63 (a palette given
// from elsewhere is 8-bit).
TEST(BuildShadeTable, EqualsThePlainSearchOnManyPalettes) {
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>((state >> 8) % n);
  };
  std::vector<display::Palette> palettes = {GreyRamp()};
  for (int k = 0; k < 6; ++k) {
    display::Palette p{};
    for (int i = 0; i < 768; ++i) {
      p[i] = k < 2 ? next(64) : k < 4 ? static_cast<std::uint8_t>(next(3) * 31) : next(256);
    }
    palettes.push_back(p);
  }
  for (std::size_t k = 0; k < palettes.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<std::uint8_t> table(kShadeTableBytes, 0xEE);
    BuildShadeTable(palettes[k], table.data());
    ASSERT_EQ(table, PlainShadeTable(palettes[k]));
  }
}

TEST(BuildShadeTable, AnAllZeroPaletteGivesZeros) {
  std::vector<std::uint8_t> table(kShadeTableBytes, 0x55);
  BuildShadeTable(display::Palette{}, table.data());
  for (std::uint8_t entry : table) ASSERT_EQ(entry, 0);
}

TEST(ShadePictures, LooksUpLevelRowAndColourColumnForEveryPixel) {
  std::vector<std::uint8_t> table(kShadeTableBytes);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::vector<std::uint8_t> levels(65536, 0), colours(65536, 0), screen(65536, 0xAA);
  for (int p = 0; p < 64000; ++p) {
    levels[p] = static_cast<std::uint8_t>(p % 70);  // includes levels 64..69
    colours[p] = static_cast<std::uint8_t>(p / 3);
  }
  ShadePictures(PictureOf(levels), PictureOf(colours), table.data(), PictureOf(screen));
  for (int p = 0; p < 64000; ++p) {
    const int level = std::min(p % 70, 63);  // past the last row: the brightest row
    ASSERT_EQ(screen[p], table[level << 8 | colours[p]]) << p;
  }
  EXPECT_EQ(screen[64000], 0xAA);  // nothing past the picture
}

// Every pair of level (0..255, the rows past 63 reading the brightest) and colour, each at
// offsets of every alignment, with the screen apart from both pictures and as either of them.
TEST(ShadePictures, EqualsThePlainLookUpForEveryLevelAndColour) {
  std::vector<std::uint8_t> table(kShadeTableBytes);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<std::uint8_t>(i * 11 + i / 256 * 5);
  for (int part = 0; part < 65536; part += 64000) {
    std::vector<std::uint8_t> levels(65536, 0), colours(65536, 0);
    for (int p = 0; p < 64000; ++p) {
      const int pair = static_cast<int>((part + p) * 40503u % 65536);  // 40503 is odd: each once
      levels[p] = static_cast<std::uint8_t>(pair >> 8);
      colours[p] = static_cast<std::uint8_t>(pair);
    }
    std::vector<std::uint8_t> expected(65536, 0x5A);
    for (int p = 0; p < 64000; ++p)
      expected[p] = table[std::min(levels[p], std::uint8_t{63}) << 8 | colours[p]];
    SCOPED_TRACE(part);
    std::vector<std::uint8_t> screen(65536, 0x5A);
    ShadePictures(PictureOf(levels), PictureOf(colours), table.data(), PictureOf(screen));
    EXPECT_EQ(screen, expected);
    std::vector<std::uint8_t> inLevels = levels, inColours = colours;
    ShadePictures(PictureOf(inLevels), PictureOf(colours), table.data(), PictureOf(inLevels));
    ShadePictures(PictureOf(levels), PictureOf(inColours), table.data(), PictureOf(inColours));
    for (std::vector<std::uint8_t>* result : {&inLevels, &inColours}) {
      ASSERT_TRUE(std::equal(result->begin(), result->begin() + 64000, expected.begin()));
    }
  }
}

TEST(ShadeTableFiles, SaveAndLoadRoundTrip) {
  TempDir dir;
  std::vector<std::uint8_t> table(kShadeTableBytes);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 13);
  const std::string path = dir.File("t.bla");
  ASSERT_FALSE(SaveShadeTable(path, table.data()));
  EXPECT_EQ(testing_support::ReadBytes(path), table);
  std::vector<std::uint8_t> loaded(kShadeTableBytes, 0);
  LoadShadeTable(path, loaded.data());
  EXPECT_EQ(loaded, table);
  // Nothing but the target is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST(ShadeTableFiles, LoadReadsTheFirst16384BytesOfALongerFile) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(kShadeTableBytes + 1, 3);
  bytes.back() = 9;
  testing_support::WriteBytes(dir.File("long.bla"), bytes);
  ::chmod(dir.File("long.bla").c_str(), 0444);  // read-only assets load
  std::vector<std::uint8_t> loaded(kShadeTableBytes + 1, 0);
  LoadShadeTable(dir.File("long.bla"), loaded.data());
  EXPECT_EQ(loaded[kShadeTableBytes - 1], 3);
  EXPECT_EQ(loaded[kShadeTableBytes], 0);
}

TEST(ShadeTableFilesDeathTest, LoadStopsOnAShortOrMissingFile) {
  TempDir dir;
  testing_support::WriteBytes(dir.File("short.bla"), std::vector<std::uint8_t>(16383, 1));
  std::vector<std::uint8_t> table(kShadeTableBytes);
  EXPECT_EXIT(LoadShadeTable(dir.File("short.bla"), table.data()), testing::ExitedWithCode(100),
              "Runtime error 100: .*short.bla");
  EXPECT_EXIT(LoadShadeTable(dir.File("none.bla"), table.data()), testing::ExitedWithCode(2),
              "Runtime error 2: .*none.bla");
}

TEST(ShadeTableFiles, AFailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.File("old.bla");
  const std::vector<std::uint8_t> old(kShadeTableBytes, 7);
  testing_support::WriteBytes(path, old);
  std::vector<std::uint8_t> table(kShadeTableBytes, 1);
  // The folder cannot be written: no temporary file, so the old table stays.
  ::chmod(dir.Path().c_str(), 0555);
  const auto error = SaveShadeTable(path, table.data());
  ::chmod(dir.Path().c_str(), 0755);
  if (::geteuid() != 0) {
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("old.bla"), std::string::npos);
  }
  if (error) {
    EXPECT_EQ(testing_support::ReadBytes(path), old);
  }
  // A read-only table is kept, for root too: the rename would otherwise replace it.
  const std::string readOnly = dir.File("ro.bla");
  testing_support::WriteBytes(readOnly, old);
  ::chmod(readOnly.c_str(), 0444);
  const auto refused = SaveShadeTable(readOnly, table.data());
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("ro.bla"), std::string::npos);
  EXPECT_EQ(testing_support::ReadBytes(readOnly), old);
  // A missing folder fails with a message naming the file.
  const auto missing = SaveShadeTable(dir.File("no/such/dir/t.bla"), table.data());
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("t.bla"), std::string::npos);
}

}  // namespace
