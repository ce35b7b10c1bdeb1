// Indexed PNG writer over libpng; see screenshot.h.
#include "platform/host/screenshot.h"

#include <png.h>

#include "platform/files.h"
#include "platform/vga.h"

namespace platform {

namespace {

// A failed write is remembered by the file, which Commit then reports; the encoder carries on.
void WriteToFile(png_structp png, png_bytep data, png_size_t size) {
  static_cast<AtomicFile*>(png_get_io_ptr(png))->Write(data, size);
}

void FlushNothing(png_structp) {}  // Commit flushes the whole file

}  // namespace

std::optional<std::string> WriteScreenshot(const std::string& path, const std::uint8_t* pixels,
                                           const dac::Registers& colours) {
  // Encoded into a temporary file: a failed encode or write leaves an existing picture as it
  // was.
  AtomicFile file(path);
  if (auto error = file.Open()) return error;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path + ": PNG encoding failed";  // the file discards itself
  }
  png_set_write_fn(png, &file, WriteToFile, FlushNothing);
  png_set_IHDR(png, info, vga::kWidth, vga::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  const dac::Colours8 shown = dac::Expanded(colours);
  for (int i = 0; i < 256; ++i) palette[i] = {shown[i].red, shown[i].green, shown[i].blue};
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < vga::kHeight; ++y) {
    png_write_row(png, pixels + y * vga::kWidth);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file.Commit();
}

}  // namespace platform
