// libpng reader for test pictures.
#include "tests/support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

IndexedImage ReadIndexedPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this must be set before the first read call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("not a readable PNG: " + path);
  }
  png_init_io(png, file);
  png_read_info(png, info);
  IndexedImage image;
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.colourType = png_get_color_type(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The entries belong to libpng's structures and are copied before those are destroyed; without a
  // PLTE chunk the palette stays empty.
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int i = 0; i < entries; ++i) {
      image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
  }
  // No conversion is asked for, so rows stay packed as in the file: 320 pixels take 320 bytes at 8
  // bits but 160 at 4. At() counts one byte a pixel and so needs bitDepth 8.
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  image.pixels.resize(rowBytes * image.height);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, image.pixels.data() + y * rowBytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

}  // namespace testing_support
