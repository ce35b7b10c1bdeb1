// The pictures of the asset pack, one function each. Every texture tiles seamlessly (its noise
// and cells wrap at 256), and every palette is made for the shade table: ramps from black to a
// highlight, so darkening and brightening find near colours.
#pragma once

#include "tools/makeassets/pcx_writer.h"

namespace makeassets {

constexpr int kTextureSize = 256;  // "leaves.pcx", "stein.pcx", "x_stein.pcx", "32phong.pcx"
constexpr int kScreenWidth = 320;  // "grit.pcx", "anyh.pcx", "shado.pcx"
constexpr int kScreenHeight = 200;
constexpr int kLensWidth = 64;  // "lens1_.pcx"
constexpr int kLensHeight = 48;

// Light levels: the light texture plus the (smoothed) grit picks a shade-table row, which must
// stay below 64.
constexpr int kHighestLight = 55;
constexpr int kHighestGrit = 8;
static_assert(kHighestLight + kHighestGrit < 64);

// The lens glow: palette entries 0..kHighestGlow ramp dark -> warm -> white; a lens pixel v adds
// 2v, so the brightest lens pixel reaches the top of the ramp in one stamp.
constexpr int kHighestGlow = 78;
constexpr int kHighestLensPixel = kHighestGlow / 2;

IndexedImage LeafTexture();         // overlapping leaves with veins, greens and yellows
IndexedImage StoneTexture();        // warm grey cobbles set in mortar
IndexedImage TunnelStoneTexture();  // bluish bricks for the tunnel
IndexedImage LightTexture();        // a soft round light, levels 0..kHighestLight
IndexedImage GritPicture();         // a fine grain of levels 0..kHighestGrit
IndexedImage LensImage();           // a round glow on a transparent 0
IndexedImage LensPicture();         // a sunset scene drawn in the lens palette
IndexedImage ShadowPicture();       // a soft vignette, never shown by the tunnel

}  // namespace makeassets
