// GIF decoding for tests; see gif_reader.h.
#include "tests/support/gif_reader.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// The bytes of each image in the file, with the extensions before it: walks GIF's block
// structure (header, screen descriptor and global table, then extensions and images).
std::vector<std::size_t> FrameSizes(const std::vector<std::uint8_t>& file) {
  std::vector<std::size_t> sizes;
  auto fail = [] { throw std::runtime_error("malformed GIF blocks"); };
  // The signature takes 6 bytes and the screen descriptor 7, so the first block, or the global
  // colour table, starts at byte 13.
  if (file.size() < 13) fail();
  std::size_t at = 13;
  // The top flag bit says that a table follows, and the low three bits n give it 2^(n+1) entries
  // of three bytes: n = 7 skips 3 << 8 = 768 bytes.
  if (file[10] & 0x80) at += 3u << ((file[10] & 7) + 1);
  // Each sub-block is a length byte and that many bytes, and a zero length ends the run; at is
  // left just past that zero.
  auto skipSubBlocks = [&] {
    while (at < file.size() && file[at] != 0) at += file[at] + 1u;
    if (at >= file.size()) fail();
    ++at;
  };
  std::size_t frameStart = at;
  bool beforeFirstImage = true;
  // 0x3B is the trailer. Extensions between the last image and the trailer are counted in no
  // frame.
  while (at < file.size() && file[at] != 0x3B) {
    if (file[at] == 0x21) {
      // The application block (looping) before the first frame belongs to no frame.
      if (beforeFirstImage && at + 1 < file.size() && file[at + 1] == 0xFF) {
        // Steps over the introducer and the label; the extension's fixed fields are themselves a
        // sub-block, so the same skip handles them.
        at += 2;
        skipSubBlocks();
        // Moving the start here also drops any extension that came before the application block
        // from the first frame's size.
        frameStart = at;
        continue;
      }
      at += 2;
      skipSubBlocks();
    } else if (file[at] == 0x2C) {
      // An image descriptor is 10 bytes with its separator, and the last of them holds the local
      // table's flags.
      if (at + 10 > file.size()) fail();
      const std::uint8_t flags = file[at + 9];
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      ++at;  // LZW minimum code size
      skipSubBlocks();
      sizes.push_back(at - frameStart);
      frameStart = at;
      beforeFirstImage = false;
    } else {
      fail();
    }
  }
  return sizes;
}

std::vector<Rgb> Colours(const ColorMapObject* map) {
  std::vector<Rgb> colours;
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
    colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return colours;
}

}  // namespace

GifAnimation DecodeGif(const std::string& path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) throw std::runtime_error("cannot open GIF " + path);
  // Reads the whole file into memory, so the loop below can take images and their extensions by
  // index.
  if (DGifSlurp(file) != GIF_OK) {
    DGifCloseFile(file, &error);
    throw std::runtime_error("cannot decode GIF " + path);
  }
  GifAnimation gif;
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  const std::vector<Rgb> global = Colours(file->SColorMap);
  std::vector<Rgb> canvas(static_cast<std::size_t>(gif.width) * gif.height, Rgb{0, 0, 0});
  std::vector<std::uint8_t> indices(canvas.size(), 0);
  // giflib does not report encoded sizes, so the file is read a second time and its blocks are
  // walked separately.
  const std::vector<std::size_t> sizes = FrameSizes(ReadBytes(path));
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    GifFrame frame;
    frame.left = desc.Left;
    frame.top = desc.Top;
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.localColours = desc.ColorMap != nullptr;
    frame.bytes = i < static_cast<int>(sizes.size()) ? sizes[i] : 0;
    GraphicsControlBlock control{};
    // Zero would be a real index, so a frame without a control block needs this value to have no
    // transparent pixels.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) frame.delay = control.DelayTime;
    if (control.DisposalMode != DISPOSAL_UNSPECIFIED && control.DisposalMode != DISPOSE_DO_NOT) {
      DGifCloseFile(file, &error);
      throw std::runtime_error("a disposal other than leave-in-place");
    }
    frame.transparent = control.TransparentColor;
    const std::vector<Rgb> colours = frame.localColours ? Colours(desc.ColorMap) : global;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[y * desc.Width + x];
        // Skipping the pixel keeps both its colour and its index from the earlier frames.
        if (index == frame.transparent) continue;
        const int cx = desc.Left + x, cy = desc.Top + y;
        if (cx >= gif.width || cy >= gif.height || index >= static_cast<int>(colours.size())) {
          continue;
        }
        canvas[static_cast<std::size_t>(cy) * gif.width + cx] = colours[index];
        indices[static_cast<std::size_t>(cy) * gif.width + cx] = static_cast<std::uint8_t>(index);
      }
    }
    // These are copies, because the next frame goes on drawing over the same canvas.
    frame.shown = canvas;
    frame.indices = indices;
    frame.colours = colours;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      // giflib keeps the data after the application name as the next extension block: a 1, then a
      // 16-bit repeat count, where 0 means endless. A finite count leaves loopsForever false.
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
        gif.loopsForever =
            loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
      }
    }
    gif.frames.push_back(std::move(frame));
  }
  DGifCloseFile(file, &error);
  return gif;
}

std::vector<Rgb> Shown(const IndexedImage& image) {
  std::vector<Rgb> shown;
  shown.reserve(image.pixels.size());
  // Takes one byte as one index, so the picture must have 8-bit pixels; at() throws
  // std::out_of_range for an index past the palette.
  for (std::uint8_t index : image.pixels) shown.push_back(image.palette.at(index));
  return shown;
}

}  // namespace testing_support
