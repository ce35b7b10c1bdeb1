// Animated GIF recording over giflib; see recording.h. A frame is held back until the next one
// (or the end) arrives, because its delay is only known then. Each frame covers the whole
// screen; one whose colours differ from the first frame's carries its own colour map.
#include "platform/host/recording.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/vga.h"

#if VGA_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace platform::recording {

#if VGA_HAVE_GIFLIB
namespace {

struct Picture {
  std::array<std::uint8_t, vga::kPixels> pixels;
  dac::Registers colours;
  std::uint64_t cycles;  // progress when it was captured
};

bool SamePicture(const Picture& a, const std::uint8_t* pixels, const dac::Registers& colours) {
  return std::memcmp(a.pixels.data(), pixels, vga::kPixels) == 0 &&
         std::memcmp(a.colours.data(), colours.data(), sizeof colours) == 0;
}

std::unique_ptr<AtomicFile> file;
GifFileType* gif = nullptr;
bool failed = false;
std::unique_ptr<Picture> pending;
bool havePending = false;
std::uint64_t firstCycles = 0;
std::uint64_t previousLength = 0;  // cycles the frame before the pending one was shown
std::uint64_t writtenCentiseconds = 0;
dac::Registers globalColours{};

int WriteToFile(GifFileType*, const GifByteType* data, int size) {
  if (!file->Write(data, static_cast<std::size_t>(size))) {
    failed = true;
    return 0;
  }
  return size;
}

ColorMapObject* MakeColourMap(const dac::Registers& colours) {
  GifColorType entries[256];
  const dac::Colours8 shown = dac::Expanded(colours);
  for (int i = 0; i < 256; ++i) entries[i] = {shown[i].red, shown[i].green, shown[i].blue};
  return GifMakeMapObject(256, entries);
}

bool OpenGif(const dac::Registers& colours) {
  int error = 0;
  gif = EGifOpen(nullptr, WriteToFile, &error);
  if (gif == nullptr) return false;
  EGifSetGifVersion(gif, true);
  globalColours = colours;
  ColorMapObject* map = MakeColourMap(colours);
  const bool ok = EGifPutScreenDesc(gif, vga::kWidth, vga::kHeight, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) return false;
  // NETSCAPE2.0 application block: sub-block 1, loop count 0 = forever.
  static const GifByteType kLoopForever[3] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Writes the pending picture, shown until progress `until`.
void WritePending(std::uint64_t until) {
  const Picture& p = *pending;
  if (failed) return;
  if (gif == nullptr && !OpenGif(p.colours)) {
    failed = true;
    return;
  }
  const std::uint64_t total = CentisecondsAfter(until - firstCycles);
  // GIF delays are 16-bit; a longer pause is cut short and the shortfall not carried on.
  const auto delay = static_cast<int>(std::min<std::uint64_t>(total - writtenCentiseconds, 65535));
  writtenCentiseconds = std::max(writtenCentiseconds + delay, total);

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);

  const bool ownColours =
      std::memcmp(p.colours.data(), globalColours.data(), sizeof p.colours) != 0;
  ColorMapObject* map = ownColours ? MakeColourMap(p.colours) : nullptr;
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, vga::kWidth, vga::kHeight, false, map) == GIF_OK;
  if (map != nullptr) GifFreeMapObject(map);
  // giflib keeps its own copy of a local map and forgets it, unfreed, when the next frame has
  // none; it is not needed once the descriptor is written.
  if (gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  GifPixelType row[vga::kWidth];
  for (int y = 0; ok && y < vga::kHeight; ++y) {
    std::memcpy(row, p.pixels.data() + y * vga::kWidth, vga::kWidth);
    ok = EGifPutLine(gif, row, vga::kWidth) == GIF_OK;
  }
  if (!ok) failed = true;
}

}  // namespace

std::optional<std::string> Begin(const std::string& path) {
  file = std::make_unique<AtomicFile>(path);
  if (auto error = file->Open()) {
    file.reset();
    return error;
  }
  pending = std::make_unique<Picture>();
  return std::nullopt;
}

bool Active() {
  return file != nullptr;
}

void AddFrame(const std::uint8_t* pixels, const dac::Registers& colours, std::uint64_t cycles,
              bool finalPicture) {
  if (!file) return;
  if (havePending) {
    if (finalPicture && SamePicture(*pending, pixels, colours)) return;
    previousLength = cycles - pending->cycles;
    WritePending(cycles);
  } else {
    firstCycles = cycles;
  }
  std::memcpy(pending->pixels.data(), pixels, vga::kPixels);
  pending->colours = colours;
  pending->cycles = cycles;
  havePending = true;
}

std::optional<std::string> Finish(std::uint64_t cycles) {
  if (!file) return std::nullopt;
  if (havePending) {
    // The last frame holds until the end; when the clock did not move since (the virtual
    // clock stands still after the last key test) it holds as long as the frame before it.
    const std::uint64_t shown = cycles - pending->cycles;
    WritePending(pending->cycles + (shown != 0 ? shown : previousLength));
  }
  std::optional<std::string> error;
  if (gif != nullptr) {
    int code = 0;
    if (EGifCloseFile(gif, &code) != GIF_OK) failed = true;
    gif = nullptr;
  }
  if (failed || !havePending) {
    error = "cannot write the recording: " +
            std::string(havePending ? "GIF encoding or writing failed" : "no frame was shown");
  } else {
    error = file->Commit();
  }
  file.reset();
  pending.reset();
  havePending = false;
  return error;
}

void Discard() {
  if (!file) return;
  if (gif != nullptr) {
    int code = 0;
    EGifCloseFile(gif, &code);
    gif = nullptr;
  }
  file.reset();  // removes the temporary file
  pending.reset();
  havePending = false;
}

#else  // built without giflib

std::optional<std::string> Begin(const std::string&) {
  return "cannot record: this build has no GIF support (giflib was not found)";
}
bool Active() {
  return false;
}
void AddFrame(const std::uint8_t*, const dac::Registers&, std::uint64_t, bool) {}
std::optional<std::string> Finish(std::uint64_t) {
  return std::nullopt;
}
void Discard() {}

#endif

}  // namespace platform::recording
