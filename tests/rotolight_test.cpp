// rotolight: the angle, zoom and warp tables, both texture layers, the grit, the composition
// through the shade table with its clamp, the frame, the report and the reading of "stein.bla".
#include "programs/rotolight/rotolight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "display/video.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace rotolight;
using testing_support::PictureOf;
using testing_support::TempDir;

// BuildTables refills the sine, zoom and warp tables before each test of this fixture. Tests that
// read no table use plain TEST instead.
class RotolightTest : public testing::Test {
 protected:
  void SetUp() override { BuildTables(); }
};

// A texture in which every texel tells its row and column apart from its neighbours'.
std::vector<std::uint8_t> PatternTexture() {
  std::vector<std::uint8_t> texture(65536);
  // Stepping one column adds 7 and stepping one row adds 3, both modulo 256. Without the row term
  // every row would be alike, as 256 * 7 is a multiple of 256, and a wrong v would go unnoticed.
  for (int i = 0; i < 65536; ++i) texture[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 3);
  return texture;
}

// The examples fit 256 * sin(2 pi i / 256) and 612 + 512 * sin(2 pi i / 256), each rounded to
// nearest: for i = 1 that is 6.28 -> 6 and 624.56 -> 625.
TEST_F(RotolightTest, TablesHoldTheirKnownValues) {
  struct Case {
    int i;
    int sine;  // -1: no example given
    int zoom;
  };
  constexpr Case kCases[] = {{0, 0, 612},    {1, 6, 625},     {2, 13, -1},
                             {42, -1, 1051}, {64, 256, 1124}, {192, -256, 100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.i);
    if (c.sine != -1) {
      EXPECT_EQ(RotSine[c.i], c.sine);
    }
    if (c.zoom != -1) {
      EXPECT_EQ(ZoomTable[c.i], c.zoom);
    }
  }
  struct Warp {
    int i;
    int value;  // signed
  };
  // The table holds bytes, so the signed values matter only modulo 256: 129 and -127 are both
  // stored as 129, and -129 as 127. The layer adds them to texture coordinates that wrap at 256
  // anyway.
  constexpr Warp kWarps[] = {{1, 6}, {16, 91}, {32, 129}, {64, 1}, {96, -127}, {224, -129}};
  for (const Warp& w : kWarps) {
    SCOPED_TRACE(w.i);
    EXPECT_EQ(WarpTable[w.i], static_cast<std::uint8_t>(w.value));
  }
  // The zoom swings around 612 by 512 and so stays positive, reaching its ends at i = 192 and i =
  // 64.
  for (int i = 0; i < 256; ++i) {
    ASSERT_GE(ZoomTable[i], 100) << i;
    ASSERT_LE(ZoomTable[i], 1124) << i;
  }
}

TEST_F(RotolightTest, FirstFrameSteppingOfBothLayers) {
  // A and B are the zoom times sine and cosine, shifted down by 8: 1051 * 220 >> 8 = 903 and 1051
  // * 132 >> 8 = 541. The starts are -160 * 903 and -100 * 541 modulo 65536, which gives 0xCBA0
  // and 0x2CAC.
  const Stepping stone = StoneStepping(42, 160, 100);
  EXPECT_EQ(stone.A, 903);
  EXPECT_EQ(stone.B, 541);
  EXPECT_EQ(stone.uS, 0xCBA0);
  EXPECT_EQ(stone.vS, 0x2CAC);
  const Stepping light = LightStepping(1);
  EXPECT_EQ(light.A, 14);
  EXPECT_EQ(light.B, 625);
  EXPECT_EQ(light.uS, 0xF388);
  EXPECT_EQ(light.vS, 0xD35C);
  // RotSine[255] = -6 at zoom 625: -3750 >> 8 rounds towards minus infinity.
  EXPECT_EQ(LightStepping(255).A, -15);
}

// u = uS + x*A - y*B and v = vS + x*B + y*A, modulo 65536, written out per pixel.
std::uint16_t U(const Stepping& s, int x, int y) {
  // The sum is formed in int, where it may be negative, and the cast reduces it modulo 65536. The
  // high byte is the texel and the low byte its fraction, so the wrap is also the wrap of a
  // 256-texel texture.
  return static_cast<std::uint16_t>(s.uS + x * s.A - y * s.B);
}
std::uint16_t V(const Stepping& s, int x, int y) {
  return static_cast<std::uint16_t>(s.vS + x * s.B + y * s.A);
}

// Every angle a layer can have (the stone layer also about other centres), against u and v
// written out per pixel.
TEST_F(RotolightTest, StoneLayerMatchesTheClosedFormAtEveryAngle) {
  const auto texture = PatternTexture();
  // Both buffers start with the same filler and are longer than the 64000-byte picture, so the
  // bytes behind it compare equal only while the layer leaves them alone.
  std::vector<std::uint8_t> target(65536, 0xEE), expected(65536, 0xEE);
  struct Centre {
    std::uint8_t cx, cy;
    int angleStep;  // every angle about the program's centre, a spread about the others
  };
  for (const Centre c : {Centre{160, 100, 1}, Centre{0, 0, 37}, Centre{255, 7, 37}}) {
    // For the other centres this step of 37 and the 36 added at the end of the body make 73, so
    // the angles drawn are 0, 73, 146 and 219.
    for (int angle = 0; angle < 256; angle += c.angleStep) {
      SCOPED_TRACE(testing::Message()
                   << "angle " << angle << " about " << int{c.cx} << "," << int{c.cy});
      DrawStoneLayer(PictureOf(target), PictureOf(texture), static_cast<std::uint8_t>(angle), c.cx,
                     c.cy);
      const Stepping s = StoneStepping(static_cast<std::uint8_t>(angle), c.cx, c.cy);
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          // At angle 42 about the program's centre, pixel (0,0) has v = 0x2CAC and u = 0xCBA0, so
          // it shows row 44, column 203.
          expected[y * 320 + x] = texture[(V(s, x, y) >> 8) * 256 + (U(s, x, y) >> 8)];
        }
      }
      ASSERT_EQ(target, expected);   // and nothing past the picture
      if (c.cx != 160) angle += 36;  // a spread of angles about the other centres
    }
  }
}

TEST_F(RotolightTest, LightLayerMatchesTheClosedFormWithItsWarpsAtEveryAngle) {
  const auto texture = PatternTexture();
  std::vector<std::uint8_t> target(65536, 0xEE), expected(65536, 0xEE);
  for (int angle = 0; angle < 256; ++angle) {
    SCOPED_TRACE(angle);
    DrawLightLayer(PictureOf(target), PictureOf(texture), static_cast<std::uint8_t>(angle));
    const Stepping s = LightStepping(static_cast<std::uint8_t>(angle));
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The row warp is read backwards, from entry 200 on the top line to entry 1 on the bottom
        // one.
        const int row = ((V(s, x, y) >> 8) + WarpTable[200 - y]) % 256;
        // The column runs against u, as u is subtracted from the warp. The difference can fall to
        // -255, so 256 is added before the remainder to keep the index from going negative. The
        // warp index wraps too: x = 67 reads entry 0 and x = 68 entry 255.
        const int column = (WarpTable[(323 - x) % 256] - (U(s, x, y) >> 8) + 256) % 256;
        expected[y * 320 + x] = texture[row * 256 + column];
      }
    }
    ASSERT_EQ(target, expected);
  }
}

TEST(AddGrit, AddsWordsFromOffsetFourAndCarriesWithinAWord) {
  std::vector<std::uint8_t> light(65536, 10), grit(65536, 5);
  light[9] = 200;
  // The carry shows the word size matters: two-byte words from offset 4 would part offsets 9 and
  // 10, and offset 10 would stay 15 instead of 10 + 5 + 1 = 16.
  grit[9] = 100;  // 300: the byte keeps 44 and carries one into offset 10
  AddGrit(PictureOf(light), PictureOf(grit));
  for (int o = 0; o < 4; ++o) EXPECT_EQ(light[o], 10) << o;
  EXPECT_EQ(light[4], 15);
  EXPECT_EQ(light[9], 44);
  EXPECT_EQ(light[10], 16);
  EXPECT_EQ(light[63999], 15);
  EXPECT_EQ(light[64000], 10);  // past the picture
}

TEST_F(RotolightTest, FirstFrameLeavesTheGritOffTheFirstFourPixels) {
  display::AllocBuffer(1);
  display::AllocBuffer(2);
  display::AllocBuffer(3);
  display::FillBuffer(display::Buffer3, 5);  // grit 5 everywhere
  std::vector<std::uint8_t> lightTexture(65536, 10), stoneTexture(65536, 3);
  std::vector<std::uint8_t> shade(16384);
  // A shade entry is found at light level * 256 + stone texel. Storing the row number makes the
  // screen show the level itself: level 15 over stone 3 reads entry 3843, which holds 15.
  for (int i = 0; i < 16384; ++i) shade[i] = static_cast<std::uint8_t>(i >> 8);  // shows level
  Spin = 0;
  FrameCount = 0;
  DrawFrame(PictureOf(lightTexture), PictureOf(stoneTexture), shade.data());
  EXPECT_EQ(Spin, 1);
  EXPECT_EQ(FrameCount, 1u);
  for (int o = 0; o < 4; ++o) EXPECT_EQ(display::ScreenBase[o], 10) << o;
  for (int o = 4; o < 64000; ++o) ASSERT_EQ(display::ScreenBase[o], 15) << o;
  // The stone layer is drawn into Buffer2 and is still there after the frame is composed.
  EXPECT_EQ(display::Buffer2[0], 3);
  // After 256 frames both layers' angles repeat.
  for (int i = 0; i < 256; ++i)
    DrawFrame(PictureOf(lightTexture), PictureOf(stoneTexture), shade.data());
  // Spin has wrapped after 256 steps, while FrameCount goes on counting for the rate report.
  EXPECT_EQ(Spin, 1);
  EXPECT_EQ(FrameCount, 257u);
  display::FreeBuffer(1);
  display::FreeBuffer(2);
  display::FreeBuffer(3);
}

// Frames of the loop worked out by hand from its rule, not from the program's tables: frame n
// (Spin n; the first frame is 1) draws the light at angle n and the stone turning the other way
// at angle 43 - n (mod 256) about (160, 100). A layer at angle a and zoom Z has A = s Z >> 8 and
// B = c Z >> 8, s and c being sin and cos of a pi / 128 times 256, rounded; pixel (x, y) has
// u = uS + x A - y B and v = vS + x B + y A (mod 65536), and shows texel row V, column U, their
// high bytes. The stone's zoom is Round((sin + 1) 512) + 100 at its own angle, uS = -160 A and
// vS = -100 B. Frame 1, angle 42: s = 220 (0.8579 * 256 = 219.6), c = 132 (0.5141 * 256), zoom
// 1051, so A = 231220 >> 8 = 903, B = 138732 >> 8 = 541, uS = -144480 = 0xCBA0, vS = -54100 =
// 0x2CAC (mod 65536): pixel (0, 0) is texel (0x2C, 0xCB) = (44, 203); at (160, 100) u = 0xCBA0 +
// 144480 - 54100 = 0x2CAC and v = 0x2CAC + 86560 + 90300 = 0xDF88, texel (223, 44). Frame 2,
// angle 41: s = 216, c = 137, zoom 1045, A = 881, B = 559. Frame 44, angle 255: s = -6, c = 256,
// zoom 599, A = -3594 >> 8 = -15 (rounded down), B = 599.
// The light has zoom 625 always and uS = -228 A, vS = -228 B; its texel row is V plus the row's
// warp w(200 - y), its column the column's warp w((323 - x) mod 256) minus U, where w(i) is
// Round(sin(i pi / 128) + 128 sin(2 i pi / 128)) mod 256: w(200) = Round(-0.98 - 48.98) = -50,
// w(67) = Round(1.00 - 18.78) = -18. Frame 1: s = 6, c = 256, A = 14, B = 625, uS = 0xF388, vS
// = 0xD35C: pixel (0, 0) has U = 0xF3 = 243 and V = 0xD3 = 211, so row 211 - 50 = 161 and
// column -18 - 243 = 251 (mod 256).
TEST_F(RotolightTest, FramesWorkedOutByHandTurnTheStoneAgainstTheLight) {
  struct Pixel {
    int x, y;
    int row, column;  // of the texel it shows
  };
  struct Frame {
    int n;
    std::vector<Pixel> stone, light;
  };
  const Frame kFrames[] = {
      {1,
       {{0, 0, 44, 203},
        {319, 0, 206, 48},
        {0, 199, 234, 39},
        {319, 199, 140, 140},
        {160, 100, 223, 44},
        {37, 151, 143, 15}},
       {{0, 0, 161, 251}, {319, 0, 172, 21}, {0, 199, 228, 225}, {160, 100, 226, 118}}},
      {2,
       {{0, 0, 37, 217},
        {319, 0, 222, 35},
        {0, 199, 210, 38},
        {319, 199, 139, 112},
        {160, 100, 219, 37},
        {37, 151, 126, 14}},
       {{0, 0, 161, 10}, {319, 0, 172, 14}, {0, 199, 241, 240}, {160, 100, 233, 123}}},
      {44,
       {{0, 0, 22, 9},
        {319, 0, 0, 246},
        {0, 199, 10, 55},
        {319, 199, 244, 37},
        {160, 100, 134, 22},
        {37, 151, 99, 165}},
       {{0, 0, 199, 217}, {319, 0, 54, 86}, {0, 199, 171, 191}, {160, 100, 11, 132}}},
  };
  // Each texel tells its row and column apart from its neighbours'; the light's stay below 64.
  const auto stoneTexel = [](int row, int column) {
    return static_cast<std::uint8_t>(column * 3 + row * 7);
  };
  const auto lightTexel = [](int row, int column) {
    return static_cast<std::uint8_t>((column + row * 5) % 64);
  };
  std::vector<std::uint8_t> stone(65536), light(65536), flatStone(65536, 3), flatLight(65536, 10);
  for (int i = 0; i < 65536; ++i) {
    stone[i] = stoneTexel(i >> 8, i & 0xFF);
    light[i] = lightTexel(i >> 8, i & 0xFF);
  }
  // The screen shows the stone's colour, or the light's level, as the shade table says.
  std::vector<std::uint8_t> showColour(16384), showLevel(16384);
  for (int i = 0; i < 16384; ++i) {
    showColour[i] = static_cast<std::uint8_t>(i & 0xFF);
    showLevel[i] = static_cast<std::uint8_t>(i >> 8);
  }
  for (int slot = 1; slot <= 3; ++slot) display::AllocBuffer(slot);
  display::FillBuffer(display::Buffer3, 0);  // no grit
  const auto shown = [](const Pixel& p) { return display::ScreenBase[p.y * 320 + p.x]; };
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(testing::Message() << "frame " << f.n);
    Spin = static_cast<std::uint8_t>(f.n - 1);
    DrawFrame(PictureOf(flatLight), PictureOf(stone), showColour.data());
    EXPECT_EQ(Spin, f.n);
    for (const Pixel& p : f.stone) {
      EXPECT_EQ(shown(p), stoneTexel(p.row, p.column)) << "stone at " << p.x << "," << p.y;
    }
    Spin = static_cast<std::uint8_t>(f.n - 1);
    DrawFrame(PictureOf(light), PictureOf(flatStone), showLevel.data());
    for (const Pixel& p : f.light) {
      EXPECT_EQ(shown(p), lightTexel(p.row, p.column)) << "light at " << p.x << "," << p.y;
    }
  }
  for (int slot = 1; slot <= 3; ++slot) display::FreeBuffer(slot);
}

TEST_F(RotolightTest, LightAndGritOf64OrMoreUseTheBrightestRow) {
  struct Case {
    std::uint8_t light, grit;
    int shown;  // the row used past the first four pixels
  };
  // The table has 64 rows, so 63 is the last one. 50 + 13 reaches it exactly and 50 + 14 is the
  // first sum to be clamped. No sum passes 255, so no carry into a neighbouring pixel blurs the
  // result.
  constexpr Case kCases[] = {{50, 13, 63},  {50, 14, 63}, {60, 10, 63},
                             {63, 100, 63}, {200, 0, 63}, {20, 10, 30}};
  std::vector<std::uint8_t> shade(16384);
  for (int i = 0; i < 16384; ++i) shade[i] = static_cast<std::uint8_t>(i >> 8);  // shows level
  std::vector<std::uint8_t> stoneTexture(65536, 3);
  for (int slot = 1; slot <= 3; ++slot) display::AllocBuffer(slot);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << int{c.light} << " + " << int{c.grit});
    std::vector<std::uint8_t> lightTexture(65536, c.light);
    display::FillBuffer(display::Buffer3, c.grit);
    DrawFrame(PictureOf(lightTexture), PictureOf(stoneTexture), shade.data());
    // The clamp also holds where no grit is added: a light of 200 alone shows row 63.
    EXPECT_EQ(display::ScreenBase[0], std::min(int{c.light}, 63));  // no grit there
    for (int o = 4; o < 64000; ++o) ASSERT_EQ(display::ScreenBase[o], c.shown) << o;
  }
  for (int slot = 1; slot <= 3; ++slot) display::FreeBuffer(slot);
}

// A second has 18.2 ticks, so 91 frames in 364 ticks are 91 * 18.2 / 364 = 4.55, reported as 5.
// With zero ticks there is nothing to divide by and the rate is given as 0.
TEST(FrameRateReport, RoundsFramesPerSecondAndGuardsAnEmptyRun) {
  struct Case {
    std::uint32_t frames;
    std::uint32_t ticks;
    const char* text;
  };
  constexpr Case kCases[] = {
      {91, 364, "rammer per sekund:5"},
      {0, 0, "rammer per sekund:0"},
      {500, 0, "rammer per sekund:0"},  // shorter than one tick
      {1, 1, "rammer per sekund:18"},   // 18.2
      {3, 7, "rammer per sekund:8"},    // 7.8
      // Beyond 16 bits in both counts: 100000 * 18.2 / 70000 = 26
      {100000, 70000, "rammer per sekund:26"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FrameRateReport(c.frames, c.ticks), c.text);
  }
}

TEST(ReadShadeFile, TellsMissingShortAndUnreadableFilesApart) {
  TempDir dir;
  std::vector<std::uint8_t> table(16384, 0xEE);
  EXPECT_EQ(ReadShadeFile(dir.File("stein.bla"), table.data()), ShadeFile::Missing);

  std::vector<std::uint8_t> bytes(16385);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 3);
  testing_support::WriteBytes(dir.File("long.bla"), bytes);
  EXPECT_EQ(ReadShadeFile(dir.File("long.bla"), table.data()), ShadeFile::Loaded);
  // The comparison runs over the 16384 bytes of the table, so the extra byte of the file is left
  // out.
  EXPECT_TRUE(std::equal(table.begin(), table.end(), bytes.begin()));

  // One byte under the full size is already too short, and an empty file counts as short, not as
  // missing.
  bytes.resize(16383);
  testing_support::WriteBytes(dir.File("short.bla"), bytes);
  EXPECT_EQ(ReadShadeFile(dir.File("short.bla"), table.data()), ShadeFile::TooShort);
  testing_support::WriteBytes(dir.File("empty.bla"), {});
  EXPECT_EQ(ReadShadeFile(dir.File("empty.bla"), table.data()), ShadeFile::TooShort);

  // On Linux a folder can be opened for reading and only the read fails, so without a result of
  // its own it could pass for an empty file.
  std::filesystem::create_directory(dir.File("folder.bla"));
  EXPECT_EQ(ReadShadeFile(dir.File("folder.bla"), table.data()), ShadeFile::Unreadable);
}

}  // namespace
