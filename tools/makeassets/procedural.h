// Building blocks of the procedural pictures: a stateless integer hash, value noise and cells on a
// lattice that wraps around the picture (so every texture tiles without a seam), relief shading
// of a height field, and palettes made of colour ramps.
#pragma once

#include <cstdint>
#include <vector>

#include "display/pcx.h"

namespace makeassets {

// A well-mixed 32-bit hash of a lattice point and a seed: the only source of randomness, so the
// pictures are the same on every run.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed);
double Hash01(std::int32_t x, std::int32_t y, std::uint32_t seed);  // in [0, 1)

// Smooth value noise in [0, 1] with `cells` lattice cells across `tile` pixels in both
// directions; the lattice wraps, so the noise repeats every `tile` pixels.
double TileNoise(double x, double y, int cells, double tile, std::uint32_t seed);

// Octaves of TileNoise, each with twice the cells and half the weight; in [0, 1].
double TileFbm(double x, double y, int cells, int octaves, double tile, std::uint32_t seed);

// The cell of a jittered lattice (cells x cells over a tile) nearest to a point, and the
// distance from the point to that cell's border (the nearest bisector), all wrapping.
struct CellHit {
  std::uint32_t id = 0;       // stable per cell
  double borderDistance = 0;  // pixels to the nearest neighbouring cell
};
CellHit NearestCell(double x, double y, int cells, double tile, double jitter, std::uint32_t seed);

// Lambert shading of a height field (pixels high) lit from `light` (x right, y down, z out of the
// picture), wrapping at the edges; each value is ambient + diffuse, about 0..1.
struct Light {
  double x, y, z;
  double ambient;
};
std::vector<double> ShadeRelief(const std::vector<double>& height, int width, int rows,
                                double strength, const Light& light);

// A colour as 6-bit DAC components.
struct Rgb {
  double r, g, b;
};

// Entries first .. first + count - 1 run from `dark` through `mid` (at 60 %) to `light`.
void FillRamp(display::Palette& palette, int first, int count, Rgb dark, Rgb mid, Rgb light);

int ClampLevel(double value, int highest);  // rounded and limited to 0..highest
double Wrap(double delta, double period);   // into [-period / 2, period / 2)

}  // namespace makeassets
