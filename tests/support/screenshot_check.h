// Compares a program's screenshot with another picture by what both show: the pixel indices and
// the palette. ExpectScreenshotShows holds it against a screen an in-process reproduction drew
// and the 6-bit colours it should show; ExpectSamePicture against another PNG (a golden one).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/support/png_reader.h"

namespace testing_support {

// A 6-bit DAC value as a picture of the screen shows it: (v << 2) | (v >> 4), so 63 is 255.
// Written here on its own, not taken from the host's writer, so the tests hold the code to it.
constexpr std::uint8_t Widened(int v) {
  return static_cast<std::uint8_t>((v << 2 | v >> 4) & 0xFF);
}

// Every one of the 64000 pixels of `image` equals expected[offset]; reports how many differ and
// where the first one is.
inline void ExpectPixels(const IndexedImage& image, const std::uint8_t* expected) {
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  ASSERT_EQ(image.pixels.size(), 64000u);
  int differing = 0, first = -1;
  for (int o = 0; o < 64000; ++o) {
    if (image.pixels[o] != expected[o]) {
      if (first < 0) first = o;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "first at column " << first % 320 << ", row " << first / 320 << ": "
                          << int{image.pixels[first]} << " instead of " << int{expected[first]};
}

// Every pixel of the 320x200 image equals screen[offset]; every PLTE entry is the 6-bit colour
// widened as (v << 2) | (v >> 4).
inline void ExpectScreenshotShows(const IndexedImage& image, const std::uint8_t* screen,
                                  const std::array<std::uint8_t, 768>& colours) {
  ExpectPixels(image, screen);
  ASSERT_EQ(image.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(image.palette[i][k], Widened(colours[3 * i + k])) << "colour " << i;
    }
  }
}

// The same pixels and the same 256 palette entries as `golden`.
inline void ExpectSamePicture(const IndexedImage& image, const IndexedImage& golden) {
  ExpectPixels(image, golden.pixels.data());
  ASSERT_EQ(image.palette.size(), golden.palette.size());
  for (std::size_t i = 0; i < golden.palette.size(); ++i) {
    ASSERT_EQ(image.palette[i], golden.palette[i]) << "palette entry " << i;
  }
}

}  // namespace testing_support
