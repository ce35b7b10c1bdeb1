// rotolight: a turning, zooming stone texture lit by a turning, warped light texture plus a
// still grit picture. Each frame draws two texture layers, adds the grit to the light layer and
// composes the screen through the stone shade table: Screen[p] := shade[level << 8 | colour].
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/picture.h"

namespace rotolight {

using display::Picture;

// Byte angles, 256 steps per turn. Built by BuildTables in extended precision.
extern std::array<std::int16_t, 256> RotSine;    // Round(sin(i*pi/128) * 256)
extern std::array<std::int16_t, 256> ZoomTable;  // Round(|sin(i*pi/128) + 1| * 512) + 100
extern std::array<std::uint8_t, 256> WarpTable;  // low byte of Round(sin(a) + sin(2a) * 128)
void BuildTables();                              // RotSine, then WarpTable, then ZoomTable

extern std::uint8_t Spin;         // the frame's angle step; the first frame uses 1
extern std::uint32_t FrameCount;  // finished frames, counted in 32 bits so long runs report right

// The rotation and scale of one layer: texture coordinates u and v are 16-bit values with 8
// fraction bits (wrapping modulo 65536); (uS, vS) is pixel (0, 0), and each pixel to the right
// adds (A, B), each row down adds (-B, A).
struct Stepping {
  std::int16_t A;
  std::int16_t B;
  std::uint16_t uS;
  std::uint16_t vS;
};
Stepping StoneStepping(std::uint8_t angle, std::uint8_t cx, std::uint8_t cy);
Stepping LightStepping(std::uint8_t angle);

// Both write all 64000 bytes of target, four pixels per 32-bit store.
void DrawStoneLayer(Picture target, Picture texture, std::uint8_t angle, std::uint8_t cx,
                    std::uint8_t cy);
void DrawLightLayer(Picture target, Picture texture, std::uint8_t angle);

// light's 32-bit words at offsets 63996 down to 4 += grit's words; the word at 0 is left alone.
void AddGrit(Picture light, Picture grit);

// One pass of the frame loop: Spin steps, both layers are drawn into Buffer1 (light) and Buffer2
// (stone), the grit of Buffer3 is added, the screen is composed through the shade table
// (shadetable::ShadePictures, which takes a light level of 64 or more, light texture plus grit
// too bright for the table's 64 rows, as 63), FrameCount steps.
void DrawFrame(Picture lightTexture, Picture stoneTexture, const std::uint8_t* shade);

// "rammer per sekund:" and Round(frames / (ticks / 18.2)); 0 for a run shorter than one tick.
std::string FrameRateReport(std::uint32_t frames, std::uint32_t ticks);

// Reading "stein.bla": the table is the file's first 16384 bytes.
enum class ShadeFile { Loaded, Missing, Unreadable, TooShort };
ShadeFile ReadShadeFile(const std::string& name, std::uint8_t* table);

}  // namespace rotolight
