// The procedural pictures of the asset pack.
#include "tools/makeassets/pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/makeassets/procedural.h"

namespace makeassets {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTile = kTextureSize;

std::size_t At(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

// A grey ramp over levels 0..63 (the light pictures' values are levels, not colours).
display::Palette LevelPalette(double gain) {
  display::Palette palette{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(ClampLevel(std::min(i, 63) * gain, 63));
    palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = v;
  }
  return palette;
}

// ---------------------------------------------------------------------------------------------
// Leaves: eight colour families of 32 shades; each leaf is one family.

constexpr int kLeafFamilies = 8;
constexpr int kLeafShades = 32;
static_assert(kLeafFamilies * kLeafShades == 256, "the families fill the palette");
constexpr int kLeafCount = 72;
constexpr int kShadowFamily = 0;                        // the dark green between the leaves
constexpr double kLeafShadowDx = 3, kLeafShadowDy = 4;  // light from the upper left
constexpr double kVeinSpacing = 6.0;                    // pixels between side veins

struct Leaf {
  double cx, cy;      // centre
  double dirX, dirY;  // unit vector from stem to tip
  double halfLength, halfWidth;
  int family;
  double tone;  // overall brightness of this leaf
};

display::Palette LeafPalette() {
  display::Palette p{};
  const Rgb kDark{0, 0, 0};
  FillRamp(p, 0 * kLeafShades, kLeafShades, kDark, {7, 15, 6}, {20, 32, 14});        // shadow
  FillRamp(p, 1 * kLeafShades, kLeafShades, {1, 2, 1}, {9, 27, 9}, {30, 50, 22});    // deep green
  FillRamp(p, 2 * kLeafShades, kLeafShades, {1, 2, 1}, {15, 37, 10}, {40, 58, 24});  // green
  FillRamp(p, 3 * kLeafShades, kLeafShades, {1, 3, 1}, {24, 45, 9}, {48, 63, 28});   // bright
  FillRamp(p, 4 * kLeafShades, kLeafShades, {2, 3, 1}, {34, 45, 8}, {56, 63, 30});   // yellow-green
  FillRamp(p, 5 * kLeafShades, kLeafShades, {2, 2, 1}, {27, 30, 10}, {50, 52, 30});  // olive
  FillRamp(p, 6 * kLeafShades, kLeafShades, {3, 2, 0}, {50, 43, 6}, {63, 62, 36});   // yellow
  FillRamp(p, 7 * kLeafShades, kLeafShades, {3, 1, 0}, {51, 28, 6}, {63, 52, 32});   // gold
  return p;
}

Leaf MakeLeaf(int k) {
  const auto r = [k](int which) { return Hash01(k, which, 0x1EAFu); };
  Leaf leaf;
  leaf.cx = r(0) * kTile;
  leaf.cy = r(1) * kTile;
  const double angle = r(2) * 2 * kPi;
  leaf.dirX = std::cos(angle);
  leaf.dirY = std::sin(angle);
  leaf.halfLength = 17 + 16 * r(3);
  leaf.halfWidth = leaf.halfLength * (0.36 + 0.14 * r(4));
  // Mostly greens, now and then a yellow or golden leaf.
  constexpr int kFamilyChoice[] = {1, 2, 2, 3, 3, 4, 1, 2, 3, 5, 4, 6, 2, 3, 7, 1};
  leaf.family = kFamilyChoice[Hash(k, 5, 0x1EAFu) % 16];
  leaf.tone = 0.78 + 0.22 * r(6);
  return leaf;
}

// How far inside the leaf a point is: 1 on the midrib, 0 at the rim, negative outside. s runs
// from -1 at the stem to 1 at the tip, t across the leaf in half widths.
double LeafInside(double s, double t) {
  if (s <= -1 || s >= 1) return -1;
  const double profile = std::pow(std::sin(kPi * (s + 1) / 2), 0.75) * (1 - 0.12 * s);
  return 1 - std::abs(t) / profile;
}

}  // namespace

IndexedImage LeafTexture() {
  IndexedImage image = BlankImage(kTextureSize, kTextureSize);
  image.palette = LeafPalette();
  std::vector<Leaf> leaves;
  for (int k = 0; k < kLeafCount; ++k) leaves.push_back(MakeLeaf(k));

  std::vector<int> top(image.pixels.size(), -1);  // the leaf seen at each pixel, -1 for none
  std::vector<double> brightness(image.pixels.size());
  std::vector<int> family(image.pixels.size(), kShadowFamily);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const std::size_t o = At(x, y, kTextureSize);
      brightness[o] = 0.35 + 0.4 * TileFbm(x, y, 8, 4, kTile, 11);  // the ground below
      for (int k = 0; k < kLeafCount; ++k) {
        const Leaf& leaf = leaves[k];
        const double dx = Wrap(x - leaf.cx, kTile), dy = Wrap(y - leaf.cy, kTile);
        const double along = dx * leaf.dirX + dy * leaf.dirY;
        const double across = -dx * leaf.dirY + dy * leaf.dirX;
        const double s = along / leaf.halfLength, t = across / leaf.halfWidth;
        const double inside = LeafInside(s, t);
        const bool stem = s < -0.95 && s > -1.3 && std::abs(across) < 0.9;
        if (inside < 0 && !stem) continue;
        top[o] = k;
        family[o] = leaf.family;
        if (stem) {
          brightness[o] = 0.45 * leaf.tone;
          continue;
        }
        // The leaf is folded along its midrib: the half facing the light is brighter, and it
        // curves down towards the rim.
        double b = leaf.tone * (across * (leaf.dirX + leaf.dirY) > 0 ? 0.95 : 0.78);
        b *= 0.72 + 0.28 * std::sqrt(inside);
        b *= 0.88 + 0.12 * (s + 1) / 2;
        const double midrib = 0.55 + 0.5 * (1 - s) / 2;
        if (std::abs(across) < midrib) b *= 1.22;
        // Side veins leave the midrib towards the tip.
        const double vein = (along - std::abs(across) * 1.1) / kVeinSpacing;
        const double nearVein = std::abs(vein - std::round(vein));
        if (nearVein < 0.11 && inside > 0.1 && s < 0.85) b *= 1.0 + 0.14 * inside;
        if (inside < 0.07) b *= 0.7;  // the rim
        b *= 0.9 + 0.2 * TileNoise(x, y, 64, kTile, 17 + k);
        brightness[o] = b;
      }
    }
  }
  // A leaf casts a shadow on whatever lies below it, down and to the right.
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const std::size_t o = At(x, y, kTextureSize);
      const int sx = (x - static_cast<int>(kLeafShadowDx) + kTextureSize) % kTextureSize;
      const int sy = (y - static_cast<int>(kLeafShadowDy) + kTextureSize) % kTextureSize;
      if (top[At(sx, sy, kTextureSize)] > top[o]) brightness[o] *= 0.55;
      image.pixels[o] = static_cast<std::uint8_t>(
          family[o] * kLeafShades + ClampLevel(brightness[o] * (kLeafShades - 1), kLeafShades - 1));
    }
  }
  return image;
}

// ---------------------------------------------------------------------------------------------
// Stone and bricks: four colour families of 64 shades, family 0 the mortar.

namespace {

constexpr int kStoneShades = 64;
constexpr int kMortarFamily = 0;
constexpr int kCobbleCells = 6;  // cobbles across the tile
constexpr double kCobbleJitter = 0.85;
constexpr double kCobbleMortar = 2.0;  // half width of the joints, pixels
constexpr double kCobbleBevel = 9.0;   // how far the rounded edge reaches into a cobble
constexpr double kOutlineWarp = 7.0;   // how far the cobble outlines wander

constexpr int kBricksAcross = 8, kBrickRows = 16;
constexpr double kBrickMortar = 1.6;
constexpr double kBrickBevel = 4.0;

constexpr Light kReliefLight{-1.0, -1.2, 1.4, 0.28};

// A family and brightness per pixel, and a height for the relief.
struct Masonry {
  std::vector<int> family;
  std::vector<double> albedo;
  std::vector<double> height;
};

IndexedImage ShadeMasonry(const Masonry& m, const display::Palette& palette, double strength) {
  IndexedImage image = BlankImage(kTextureSize, kTextureSize);
  image.palette = palette;
  const std::vector<double> shade =
      ShadeRelief(m.height, kTextureSize, kTextureSize, strength, kReliefLight);
  for (std::size_t o = 0; o < image.pixels.size(); ++o) {
    const int level = ClampLevel(m.albedo[o] * shade[o] * (kStoneShades - 1), kStoneShades - 1);
    image.pixels[o] = static_cast<std::uint8_t>(m.family[o] * kStoneShades + level);
  }
  return image;
}

Masonry EmptyMasonry() {
  const std::size_t n = static_cast<std::size_t>(kTextureSize) * kTextureSize;
  return {std::vector<int>(n), std::vector<double>(n), std::vector<double>(n)};
}

}  // namespace

IndexedImage StoneTexture() {
  display::Palette palette{};
  FillRamp(palette, 0, kStoneShades, {0, 0, 0}, {27, 24, 20}, {46, 43, 37});    // mortar
  FillRamp(palette, 64, kStoneShades, {1, 1, 1}, {38, 34, 30}, {62, 59, 54});   // warm grey
  FillRamp(palette, 128, kStoneShades, {1, 1, 0}, {41, 33, 29}, {63, 56, 50});  // reddish
  FillRamp(palette, 192, kStoneShades, {1, 1, 0}, {41, 37, 31}, {63, 60, 53});  // sandy
  Masonry m = EmptyMasonry();
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const std::size_t o = At(x, y, kTextureSize);
      const double wx = x + kOutlineWarp * (TileFbm(x, y, 4, 3, kTile, 21) - 0.5) * 2;
      const double wy = y + kOutlineWarp * (TileFbm(x, y, 4, 3, kTile, 22) - 0.5) * 2;
      const CellHit cell = NearestCell(wx, wy, kCobbleCells, kTile, kCobbleJitter, 23);
      const double grain = TileFbm(x, y, 32, 3, kTile, 24);
      const double joint = kCobbleMortar + 0.9 * TileNoise(x, y, 16, kTile, 25);
      if (cell.borderDistance < joint) {
        m.family[o] = kMortarFamily;
        m.albedo[o] = 0.55 + 0.35 * grain;
        m.height[o] = 0.6 * grain;
        continue;
      }
      const double inner = std::min(1.0, (cell.borderDistance - joint) / kCobbleBevel);
      m.family[o] = 1 + static_cast<int>(Hash(static_cast<int>(cell.id), 0, 26) % 3);
      const double cobbleTone = 0.75 + 0.25 * Hash01(static_cast<int>(cell.id), 1, 26);
      const double blotch = TileFbm(x, y, 8, 3, kTile, 27);
      const double speck = Hash01(x, y, 28) < 0.04 ? 0.8 : 1.0;
      m.albedo[o] = cobbleTone * (0.72 + 0.35 * blotch) * (0.9 + 0.2 * grain) * speck;
      m.height[o] = 3 + 5 * std::sqrt(inner) + 1.6 * blotch + 0.8 * grain;
    }
  }
  return ShadeMasonry(m, palette, 1.0);
}

IndexedImage TunnelStoneTexture() {
  display::Palette palette{};
  FillRamp(palette, 0, kStoneShades, {0, 0, 0}, {15, 17, 21}, {33, 35, 40});    // slate mortar
  FillRamp(palette, 64, kStoneShades, {1, 1, 2}, {27, 32, 41}, {50, 55, 63});   // blue-grey
  FillRamp(palette, 128, kStoneShades, {1, 1, 3}, {20, 29, 46}, {44, 52, 63});  // steel blue
  FillRamp(palette, 192, kStoneShades, {1, 2, 3}, {19, 34, 40}, {42, 57, 61});  // teal
  constexpr double kBrickWidth = kTile / kBricksAcross, kBrickHeight = kTile / kBrickRows;
  Masonry m = EmptyMasonry();
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const std::size_t o = At(x, y, kTextureSize);
      const double wx = x + 1.5 * (TileFbm(x, y, 16, 2, kTile, 31) - 0.5) * 2;
      const double wy = y + 1.5 * (TileFbm(x, y, 16, 2, kTile, 32) - 0.5) * 2;
      const int row = static_cast<int>(std::floor(wy / kBrickHeight));
      // Every other row is shifted by half a brick; the rows wrap with the tile (an even count).
      const double shift = (row & 1) ? kBrickWidth / 2 : 0;
      const int column = static_cast<int>(std::floor((wx + shift) / kBrickWidth));
      const double lx = wx + shift - column * kBrickWidth, ly = wy - row * kBrickHeight;
      const double border = std::min({lx, kBrickWidth - lx, ly, kBrickHeight - ly});
      const int id = ((row % kBrickRows + kBrickRows) % kBrickRows) * 64 +
                     ((column % kBricksAcross + kBricksAcross) % kBricksAcross);
      const double grain = TileFbm(x, y, 64, 2, kTile, 33);
      const double chip = TileFbm(x, y, 16, 3, kTile, 34 + id);
      if (border < kBrickMortar + (chip > 0.8 ? 1.2 : 0)) {  // a chipped edge
        m.family[o] = kMortarFamily;
        m.albedo[o] = 0.6 + 0.3 * grain;
        m.height[o] = 0.5 * grain;
        continue;
      }
      const double inner = std::min(1.0, (border - kBrickMortar) / kBrickBevel);
      m.family[o] = 1 + static_cast<int>(Hash(id, 0, 35) % 3);
      const double tone = 0.72 + 0.28 * Hash01(id, 1, 35);
      const double stain = TileFbm(x, y, 8, 3, kTile, 36);
      m.albedo[o] = tone * (0.75 + 0.3 * stain) * (0.88 + 0.24 * grain);
      m.height[o] = 2 + 3 * std::sqrt(inner) + 0.8 * chip + 0.6 * grain;
    }
  }
  return ShadeMasonry(m, palette, 1.2);
}

// ---------------------------------------------------------------------------------------------
// Light levels.

namespace {
constexpr int kAmbientLight = 4;      // the level between the lights, so the stone never vanishes
constexpr double kLightRadius = 124;  // the light reaches 0 extra just inside the tile edge
}  // namespace

IndexedImage LightTexture() {
  IndexedImage image = BlankImage(kTextureSize, kTextureSize);
  image.palette = LevelPalette(1.0);
  constexpr double kCentre = kTextureSize / 2.0 - 0.5;
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      const double d = std::hypot(x - kCentre, y - kCentre) / kLightRadius;
      // A smooth bell that reaches zero slope at the rim: soft, with no visible edge when the
      // texture repeats.
      const double fall = d < 1 ? std::pow(1 - d * d, 2.2) : 0.0;
      image.pixels[At(x, y, kTextureSize)] = static_cast<std::uint8_t>(
          ClampLevel(kAmbientLight + (kHighestLight - kAmbientLight) * fall, kHighestLight));
    }
  }
  return image;
}

IndexedImage GritPicture() {
  IndexedImage image = BlankImage(kScreenWidth, kScreenHeight);
  // The picture is never shown (its levels feed the shade table); this palette just makes the
  // grain visible in a viewer.
  image.palette = LevelPalette(63.0 / kHighestGrit);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double sand = Hash01(x, y, 41);
      const double clumps = TileNoise(x, y, 80, kScreenWidth, 42);  // about 4-pixel clumps
      const double scratch = std::abs(std::sin((x * 0.8 + y * 1.9) * 0.21 + 6 * clumps));
      const double v = 0.5 * sand + 0.35 * clumps + 0.15 * (scratch > 0.97 ? 1 : 0);
      image.pixels[At(x, y, kScreenWidth)] =
          static_cast<std::uint8_t>(ClampLevel(v * kHighestGrit, kHighestGrit));
    }
  }
  return image;
}

// ---------------------------------------------------------------------------------------------
// The lens program: a glow image and a picture in one palette.

namespace {

display::Palette GlowPalette() {
  display::Palette p{};
  // Black through deep red and orange to yellow, then up to white at the top of the glow.
  constexpr struct {
    int entry;
    Rgb colour;
  } kStops[] = {
      {0, {0, 0, 0}},     {14, {20, 2, 1}},   {30, {46, 10, 2}},           {44, {62, 30, 4}},
      {58, {63, 52, 16}}, {70, {63, 61, 42}}, {kHighestGlow, {63, 63, 63}}};
  for (std::size_t s = 0; s + 1 < std::size(kStops); ++s) {
    const int from = kStops[s].entry, to = kStops[s + 1].entry;
    for (int e = from; e <= to; ++e) {
      const double u = static_cast<double>(e - from) / (to - from);
      const Rgb& a = kStops[s].colour;
      const Rgb& b = kStops[s + 1].colour;
      p[3 * e] = static_cast<std::uint8_t>(ClampLevel(a.r + (b.r - a.r) * u, 63));
      p[3 * e + 1] = static_cast<std::uint8_t>(ClampLevel(a.g + (b.g - a.g) * u, 63));
      p[3 * e + 2] = static_cast<std::uint8_t>(ClampLevel(a.b + (b.b - a.b) * u, 63));
    }
  }
  // Above the glow nothing is drawn (glow and picture stay in 0..78); keep those entries white.
  for (int e = kHighestGlow + 1; e < 256; ++e) p[3 * e] = p[3 * e + 1] = p[3 * e + 2] = 63;
  return p;
}

constexpr int kHorizon = 128;  // the row of the horizon in the lens picture
constexpr double kSunX = 160, kSunY = 104, kSunRadius = 50;
constexpr double kSunBarsFrom = 12;  // the bars start this far above the sun's centre
constexpr int kGridLines = 28;       // lines of the floor running to the vanishing point
constexpr int kStarsPerRow = 5;      // in every fourth sky row, so each sampled row has spots

}  // namespace

IndexedImage LensImage() {
  IndexedImage image = BlankImage(kLensWidth, kLensHeight);
  image.palette = GlowPalette();
  constexpr double kCx = kLensWidth / 2.0 - 0.5, kCy = kLensHeight / 2.0 - 0.5;
  constexpr double kRadius = kLensHeight / 2.0 - 0.5;
  for (int y = 0; y < kLensHeight; ++y) {
    for (int x = 0; x < kLensWidth; ++x) {
      const double d = std::hypot(x - kCx, y - kCy) / kRadius;
      if (d >= 1) continue;  // 0: transparent
      // A bright core and a wide soft halo; 1 at the rim, never 0 inside.
      const double glow = 0.65 * std::pow(1 - d, 2.0) + 0.35 * std::exp(-d * d * 30);
      image.pixels[At(x, y, kLensWidth)] = static_cast<std::uint8_t>(
          std::max(1, ClampLevel(glow * kHighestLensPixel, kHighestLensPixel)));
    }
  }
  return image;
}

IndexedImage LensPicture() {
  IndexedImage image = BlankImage(kScreenWidth, kScreenHeight);
  image.palette = GlowPalette();  // the lens shows its picture in the lens image's colours
  const auto put = [&](int x, int y, int v) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    auto& p = image.pixels[At(x, y, kScreenWidth)];
    p = static_cast<std::uint8_t>(std::max<int>(p, std::min(v, kHighestGlow)));
  };
  // Stars: a few in every fourth row of the sky, more scattered between.
  for (int y = 0; y < kHorizon; ++y) {
    const int count = y % 4 == 0 ? kStarsPerRow : (Hash01(y, 0, 51) < 0.5 ? 1 : 0);
    for (int s = 0; s < count; ++s) {
      const int x = static_cast<int>(Hash01(y, s + 1, 52) * kScreenWidth);
      const int v = 24 + static_cast<int>(Hash01(y, s + 1, 53) * 40);
      put(x, y, v);
      if (v > 56) {  // the bright ones twinkle
        put(x - 1, y, v / 2), put(x + 1, y, v / 2), put(x, y - 1, v / 2), put(x, y + 1, v / 2);
      }
    }
  }
  // The sun: yellow-white at the top, red at the horizon, cut by widening bars in its lower half.
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double d = std::hypot(x - kSunX, y - kSunY);
      const double t = (y - (kSunY - kSunRadius)) / (2 * kSunRadius);  // 0 at the top
      if (d < kSunRadius) {
        const double bar = y - (kSunY - kSunBarsFrom);
        if (bar > 0 && std::fmod(bar, 8.0) < 1 + bar / 10) continue;
        put(x, y, ClampLevel(76 - 44 * t, kHighestGlow));
      } else if (d < kSunRadius + 10) {
        put(x, y, ClampLevel(20 * (1 - (d - kSunRadius) / 10) * (1.2 - t), kHighestGlow));  // halo
      }
    }
  }
  // Mountains in front of the sun: dark, with a lit ridge.
  for (int x = 0; x < kScreenWidth; ++x) {
    const double ridge =
        kHorizon - 8 -
        22 * TileFbm(x, 0, 10, 4, kScreenWidth, 54) * (0.4 + 0.6 * std::abs(x - kSunX) / kSunX);
    for (int y = static_cast<int>(ridge); y < kHorizon; ++y) {
      auto& p = image.pixels[At(x, y, kScreenWidth)];
      p = static_cast<std::uint8_t>(y == static_cast<int>(ridge) ? 34 : 5);
    }
  }
  // The horizon and the floor grid: rows spaced in perspective, lines towards the sun.
  for (int x = 0; x < kScreenWidth; ++x) put(x, kHorizon, 66);
  for (double gap = 3; kHorizon + gap < kScreenHeight; gap *= 1.45) {
    const int y = kHorizon + static_cast<int>(std::round(gap));
    for (int x = 0; x < kScreenWidth; ++x) put(x, y, 36 + (y - kHorizon) / 3);
  }
  for (int y = kHorizon + 1; y < kScreenHeight; ++y) {
    const double depth = static_cast<double>(y - kHorizon) / (kScreenHeight - kHorizon);
    for (int line = 0; line <= kGridLines; ++line) {
      const double spread = (line - kGridLines / 2.0) / (kGridLines / 2.0);  // -1..1
      const double x = kSunX + spread * depth * kScreenWidth * 1.6;
      put(static_cast<int>(std::round(x)), y, ClampLevel(30 + 30 * depth, kHighestGlow));
    }
  }
  return image;
}

IndexedImage ShadowPicture() {
  IndexedImage image = BlankImage(kScreenWidth, kScreenHeight);
  display::Palette palette{};
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = i / 4;
  image.palette = palette;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const double dx = (x - 159.5) / 160, dy = (y - 99.5) / 100;
      const double vignette = std::clamp(1.15 - 0.75 * (dx * dx + dy * dy), 0.0, 1.0);
      const double cloud = TileFbm(x, y, 10, 4, kScreenWidth, 61);
      image.pixels[At(x, y, kScreenWidth)] =
          static_cast<std::uint8_t>(ClampLevel(255 * vignette * (0.6 + 0.4 * cloud), 255));
    }
  }
  return image;
}

}  // namespace makeassets
