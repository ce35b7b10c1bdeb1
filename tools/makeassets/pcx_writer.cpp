// The PCX writer of the asset pack.
#include "tools/makeassets/pcx_writer.h"

#include <cassert>

#include "pc/arithmetic.h"
#include "pc/dac.h"

namespace makeassets {
namespace {

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kVersion = 5;    // 3.0 and later: a 256-colour palette at the end
constexpr std::uint8_t kRunLength = 1;  // the only encoding there is
constexpr std::uint8_t kBitsPerPixel = 8;
constexpr std::uint8_t kPlanes = 1;
constexpr std::uint16_t kColourPalette = 1;  // palette info: colour, not grey scale
constexpr std::uint16_t kDotsPerInch = 72;
constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kRunFlag = 0xC0;  // a byte with both top bits set is a run count
constexpr int kLongestRun = 63;
constexpr std::uint8_t kPaletteMarker = 0x0C;

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  pc::PutWord(out.data() + at, static_cast<std::uint16_t>(value));
}

std::vector<std::uint8_t> Header(const IndexedImage& image) {
  std::vector<std::uint8_t> header(kHeaderBytes, 0);
  header[0] = kManufacturer;
  header[1] = kVersion;
  header[2] = kRunLength;
  header[3] = kBitsPerPixel;
  PutWord(header, 4, 0);                  // x min
  PutWord(header, 6, 0);                  // y min
  PutWord(header, 8, image.width - 1);    // x max, inclusive
  PutWord(header, 10, image.height - 1);  // y max, inclusive
  PutWord(header, 12, kDotsPerInch);
  PutWord(header, 14, kDotsPerInch);
  // 16..63: the 16-colour palette, unused at 8 bits per pixel; 64: reserved.
  header[65] = kPlanes;
  PutWord(header, 66, image.width);  // bytes per line
  PutWord(header, 68, kColourPalette);
  return header;
}

void EncodeRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out) {
  int x = 0;
  while (x < width) {
    const std::uint8_t value = row[x];
    int run = 1;
    while (x + run < width && run < kLongestRun && row[x + run] == value) ++run;
    // A lone byte below C0h stands for itself; anything else needs a count byte.
    if (run > 1 || value >= kRunFlag) out.push_back(static_cast<std::uint8_t>(kRunFlag | run));
    out.push_back(value);
    x += run;
  }
}

}  // namespace

IndexedImage BlankImage(int width, int height) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return image;
}

std::vector<std::uint8_t> EncodePcx(const IndexedImage& image) {
  assert(image.width > 0 && image.width % 2 == 0 && "PCX rows hold an even number of bytes");
  assert(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height);
  std::vector<std::uint8_t> out = Header(image);
  for (int y = 0; y < image.height; ++y) {
    EncodeRow(image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width, out);
  }
  out.push_back(kPaletteMarker);
  for (const std::uint8_t v : image.palette) {
    assert(v <= 63 && "palette values are 6-bit DAC values");
    out.push_back(pc::dac::Expand6(v));  // the loader's shift by 2 gives v back
  }
  return out;
}

}  // namespace makeassets
