// Compares a program's screenshot with the screen an in-process reproduction drew and with the
// 6-bit colours it should show.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/support/png_reader.h"

namespace testing_support {

// Every pixel of the 320x200 image equals screen[offset]; every PLTE entry is the 6-bit colour
// widened as (v << 2) | (v >> 4).
inline void ExpectScreenshotShows(const IndexedImage& image, const std::uint8_t* screen,
                                  const std::array<std::uint8_t, 768>& colours) {
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  ASSERT_EQ(image.palette.size(), 256u);
  int differing = 0, first = -1;
  for (int o = 0; o < 64000; ++o) {
    if (image.pixels[o] != screen[o]) {
      if (first < 0) first = o;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "first at offset " << first << ": " << int{image.pixels[first]}
                          << " instead of " << int{screen[first]};
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int v = colours[3 * i + k];
      ASSERT_EQ(image.palette[i][k], (v << 2 | v >> 4) & 0xFF) << "colour " << i;
    }
  }
}

}  // namespace testing_support
