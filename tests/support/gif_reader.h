// Decodes an animated GIF with giflib into the pictures a viewer shows, frame by frame: each
// frame's rectangle drawn over what the frames before it left, its transparent pixels leaving
// what was there, in the colours of its own table or the global one. Also measures how many
// bytes each frame takes in the file, so tests can compare encodings frame by frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/png_reader.h"

namespace testing_support {

using Rgb = std::array<std::uint8_t, 3>;

struct GifFrame {
  std::vector<Rgb> shown;  // the whole canvas after this frame, width x height
  // The canvas as indices (each pixel the index it was last drawn with) and this frame's
  // colours: together the indexed picture a recorder gave, when it keeps unchanged pixels only.
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> colours;
  int left = 0, top = 0, width = 0, height = 0;  // the rectangle it stores
  bool localColours = false;
  int transparent = -1;   // its transparent index, or -1
  int delay = -1;         // hundredths of a second
  std::size_t bytes = 0;  // its control block, descriptor, colour table and image data
};

struct GifAnimation {
  int width = 0, height = 0;
  bool loopsForever = false;
  std::vector<GifFrame> frames;
};

// Throws std::runtime_error when the file is not a GIF giflib decodes, or uses a disposal other
// than "leave in place" (which this decoder does not compose).
GifAnimation DecodeGif(const std::string& path);

// The colours a screenshot shows, pixel by pixel.
std::vector<Rgb> Shown(const IndexedImage& image);

}  // namespace testing_support
