// Hash, tiling noise, cells, relief shading and palette ramps for the asset pack.
#include "tools/makeassets/procedural.h"

#include <algorithm>
#include <cmath>

namespace makeassets {
namespace {

// The slope is zero at t = 0 and t = 1, so noise interpolated with it joins across lattice lines
// without a crease.
double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// The % operator keeps the sign of a, so the second step lifts negative results: Modulo(-1, 256)
// gives 255. n must be positive.
int Modulo(int a, int n) {
  return ((a % n) + n) % n;
}

}  // namespace

// x is multiplied and shifted in before y is added, so swapping x and y gives a different hash.
// The arithmetic is unsigned because it relies on overflow wrapping.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 12)) * 0x297A2D39u;
  return h ^ (h >> 15);
}

double Hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  return Hash(x, y, seed) / 4294967296.0;
}

double TileNoise(double x, double y, int cells, double tile, std::uint32_t seed) {
  const double fx = x / tile * cells, fy = y / tile * cells;
  // floor, not a plain cast, keeps the fractions in [0, 1) left of zero: fx = -0.25 gives ix = -1
  // and a fraction of 0.75.
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
  // In the last cell ix + 1 equals cells and wraps to 0, so the right edge blends towards the same
  // values the left edge starts from.
  const auto at = [&](int i, int j) { return Hash01(Modulo(i, cells), Modulo(j, cells), seed); };
  const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

double TileFbm(double x, double y, int cells, int octaves, double tile, std::uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Doubling a whole number of cells keeps each octave periodic over the tile.
    sum += weight * TileNoise(x, y, cells << o, tile, seed + 7919u * o);
    total += weight;
    weight *= 0.5;
  }
  // Dividing by the weights used keeps the range: three octaves sum to at most 1.75. octaves must
  // be at least 1.
  return sum / total;
}

CellHit NearestCell(double x, double y, int cells, double tile, double jitter, std::uint32_t seed) {
  const double size = tile / cells;
  const int cx = static_cast<int>(std::floor(x / size)),
            cy = static_cast<int>(std::floor(y / size));
  // The feature point of every cell within two cells, placed where it lies in this copy of the
  // tile, so the distances need no wrapping.
  struct Site {
    double x, y;
    std::uint32_t id;
  };
  Site sites[25];
  int n = 0;
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      const int wi = Modulo(cx + i, cells), wj = Modulo(cy + j, cells);
      // jitter 0 puts the point at the cell's centre, and jitter 1 lets it fall anywhere in the
      // cell.
      const double ox = 0.5 + jitter * (Hash01(wi, wj, seed) - 0.5);
      const double oy = 0.5 + jitter * (Hash01(wi, wj, seed + 1) - 0.5);
      // The position uses the unwrapped cell but the hash and id the wrapped one, so a cell cut by
      // the tile's edge keeps its shape and id on both sides.
      sites[n++] = {(cx + i + ox) * size, (cy + j + oy) * size,
                    static_cast<std::uint32_t>(wj * cells + wi)};
    }
  }
  int nearest = 0;
  double best = 1e30;
  for (int k = 0; k < n; ++k) {
    const double d = std::hypot(x - sites[k].x, y - sites[k].y);
    if (d < best) best = d, nearest = k;
  }
  const Site& p = sites[nearest];
  double border = 1e30;
  for (int k = 0; k < n; ++k) {
    // The nearest site has no bisector with itself; its zero length would divide by zero below.
    if (k == nearest) continue;
    const double nx = sites[k].x - p.x, ny = sites[k].y - p.y;
    const double length = std::hypot(nx, ny);
    // Distance from the point to the bisector of p and site k.
    const double along = ((x - (p.x + sites[k].x) / 2) * nx + (y - (p.y + sites[k].y) / 2) * ny);
    // along is negative on p's side, hence the minus. With p at 0, a site at 10 and x = 3, along
    // is -20 and the distance 2.
    border = std::min(border, -along / length);
  }
  return {p.id, border};
}

std::vector<double> ShadeRelief(const std::vector<double>& height, int width, int rows,
                                double strength, const Light& light) {
  const double ll = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
  std::vector<double> shade(height.size());
  const auto h = [&](int x, int y) {
    return height[static_cast<std::size_t>(Modulo(y, rows)) * width + Modulo(x, width)];
  };
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      // The central difference spans two pixels, hence the 0.5.
      const double gx = (h(x + 1, y) - h(x - 1, y)) * 0.5 * strength;
      const double gy = (h(x, y + 1) - h(x, y - 1)) * 0.5 * strength;
      const double nl = std::sqrt(gx * gx + gy * gy + 1);
      // The unnormalised surface normal is (-gx, -gy, 1); dividing by both lengths leaves the
      // cosine of the angle to the light.
      const double lambert = (-gx * light.x - gy * light.y + light.z) / (nl * ll);
      // Slopes facing away from the light stop at the ambient level.
      shade[static_cast<std::size_t>(y) * width + x] =
          light.ambient + (1 - light.ambient) * std::max(0.0, lambert);
    }
  }
  return shade;
}

void FillRamp(display::Palette& palette, int first, int count, Rgb dark, Rgb mid, Rgb light) {
  constexpr double kMidPoint = 0.6;
  for (int i = 0; i < count; ++i) {
    // A single entry takes the light colour, which also avoids dividing by zero.
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 1.0;
    const Rgb& from = t < kMidPoint ? dark : mid;
    const Rgb& to = t < kMidPoint ? mid : light;
    // u restarts at 0 in each part: with count 5, entry 3 has t = 0.75 and lies 0.375 of the way
    // from mid to light.
    const double u = t < kMidPoint ? t / kMidPoint : (t - kMidPoint) / (1 - kMidPoint);
    const int entry = 3 * (first + i);
    palette[entry] = static_cast<std::uint8_t>(ClampLevel(from.r + (to.r - from.r) * u, 63));
    palette[entry + 1] = static_cast<std::uint8_t>(ClampLevel(from.g + (to.g - from.g) * u, 63));
    palette[entry + 2] = static_cast<std::uint8_t>(ClampLevel(from.b + (to.b - from.b) * u, 63));
  }
}

int ClampLevel(double value, int highest) {
  const long rounded = std::lround(value);
  return static_cast<int>(std::clamp<long>(rounded, 0, highest));
}

// Gives the shortest signed offset on a ring: with period 256, 200 becomes -56 and 128 becomes
// -128.
double Wrap(double delta, double period) {
  return delta - period * std::floor(delta / period + 0.5);
}

}  // namespace makeassets
