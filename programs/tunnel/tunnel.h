// tunnel: a stone texture on a rippling tunnel around the screen centre. Three maps built once
// (angle around the centre, a depth falling off with the distance, the distance itself) turn
// every frame into table look-ups: the texture column comes from the angle plus Twist, the row
// from the depth plus Scroll, and each pixel first moves along its row by a wave chosen by its
// distance. Time is the tick counter, read afresh at every use.
#pragma once

#include <array>
#include <cstdint>

#include "display/picture.h"

namespace tunnel {

using display::Picture;

// Each writes 64000 bytes of target row by row; the program calls them with cx = 160, cy = 100.
void MakeAngleMap(int cx, int cy, Picture target, int factor);     // 0..255 around the centre
void MakeDepthMap(int cx, int cy, Picture target, int numerator);  // numerator div distance
void MakeRadiusMap(int cx, int cy, Picture target);                // distance / 1.4, 1..129

// RippleTable is entries 0..255, EdgeTable entries 256..511; the composition reads only the even
// entries 2..258 (RippleTable for radii up to 127, EdgeTable 0 and 2 for radii 128 and 129).
extern std::array<std::uint8_t, 512> WaveTable;
constexpr int kEdgeStart = 256;
inline std::uint8_t* RippleTable() {
  return WaveTable.data();
}
inline std::uint8_t* EdgeTable() {
  return WaveTable.data() + kEdgeStart;
}

extern std::uint8_t Twist;   // texture-column offset of the frame
extern std::uint8_t Scroll;  // texture-row offset of the frame
extern std::uint16_t Phase;  // 0..383, selects the EdgeTable formula
extern std::int16_t Swing;   // -40..40, the EdgeTable amplitude

// The per-frame state from the tick counter: Twist, RippleTable, Phase, then (once t > 127)
// Swing and EdgeTable, then Scroll.
void UpdateWaves();
// EdgeTable from Phase, Swing and Twist as they stand.
void BuildEdgeTable();

// Screen offsets 63999 down to 1 (offset 0 is never written) from the maps and the texture.
// The maps are backed by 65536 bytes, 0 past offset 63999: a pixel near either end of the screen
// reads up to 100 bytes past the end or, wrapping, up to 155 bytes before the start.
void ComposeTunnel(Picture screen, Picture radiusMap, Picture depthMap, Picture angleMap,
                   Picture texture);

}  // namespace tunnel
