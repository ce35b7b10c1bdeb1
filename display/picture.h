// A picture as the drawing code sees it: a base addressed with an unsigned 16-bit offset, offset
// 0 being pixel (0, 0). Every picture (the screen, a frame buffer, a 256x256 texture, a map) is
// backed by 65536 bytes, so every offset a 16-bit computation can produce is defined memory; the
// bytes past 63999 of a 64000-byte picture stay 0.
#pragma once

#include <cstdint>

namespace display {

using Picture = std::uint8_t*;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kPictureBytes = 64000;    // a 320x200 picture
constexpr int kPictureBacking = 65536;  // what stands behind every picture base

}  // namespace display
