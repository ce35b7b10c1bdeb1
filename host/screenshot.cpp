// Indexed PNG writer over libpng; see screenshot.h.
#include "host/screenshot.h"

#include <png.h>

#include "pc/files.h"
#include "pc/vga.h"

namespace host {

namespace {

// A failed write is remembered by the file, which Commit then reports; the encoder carries on.
void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
  static_cast<pc::AtomicFile*>(png_get_io_ptr(png))->Write(data, size);
}

void WriteToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void FlushNothing(png_structp) {}  // Commit flushes the whole file

// Encodes width x height palette indices with the 256 DAC colours through `write`; false when
// libpng failed. `level` is zlib's compression level, or -1 for libpng's default.
bool Encode(png_rw_ptr write, void* sink, const std::uint8_t* pixels, int width, int height,
            const pc::dac::Registers& colours, int level) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, write, FlushNothing);
  if (level >= 0) png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const pc::dac::Colours8 shown = pc::dac::Expanded(colours);
  for (int i = 0; i < 256; ++i) palette[i] = {shown[i].red, shown[i].green, shown[i].blue};
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::string> WriteScreenshot(const std::string& path, const std::uint8_t* pixels,
                                           const pc::dac::Registers& colours) {
  // Encoded into a temporary file: a failed encode or write leaves an existing picture as it
  // was.
  pc::AtomicFile file(path);
  if (auto error = file.Open()) return error;
  if (!Encode(WriteToFile, &file, pixels, pc::vga::kWidth, pc::vga::kHeight, colours, -1)) {
    return "cannot write " + path + ": PNG encoding failed";  // the file discards itself
  }
  return file.Commit();
}

std::string IndexedPng(const std::uint8_t* pixels, int width, int height,
                       const pc::dac::Registers& colours) {
  std::string png;
  if (!Encode(WriteToString, &png, pixels, width, height, colours, 1)) png.clear();
  return png;
}

}  // namespace host
