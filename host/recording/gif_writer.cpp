// Animated GIF over giflib; see recording_writer.h.
//
// The file loops forever. The first frame's colours are the global colour table; a frame whose
// colours differ carries its own. Each frame stores only the rectangle whose shown colours
// changed since the frame before, left in place for the next one (disposal "do not dispose").
// Inside the rectangle the unchanged pixels may be written as a transparent index instead, which
// leaves long runs for the compressor; every frame is encoded the ways that may win (the
// rectangle as it is, with transparency, and the whole picture when the rectangle covers most of
// it) into memory, and the smallest is kept, so no frame comes out larger than a whole one.
//
// Delays are whole hundredths: the time from the start to the end of each frame is rounded and
// a frame's delay is the difference, so the rounding never accumulates. A delay beyond GIF's
// 16 bits goes on in empty frames (one transparent pixel each).
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "host/recording/recording_writer.h"

namespace host::recording {
namespace {

constexpr std::uint64_t kMaxDelay = 65535;

std::uint64_t CentisecondsAt(std::uint64_t samples, int fps) {
  return (samples * 200 + static_cast<std::uint64_t>(fps)) / (2 * static_cast<std::uint64_t>(fps));
}

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  long Area() const { return static_cast<long>(width) * height; }
};

class GifWriter final : public FrameWriter {
 public:
  GifWriter(pc::AtomicFile& file, const WriterSettings& settings)
      : file_(file), settings_(settings), line_(static_cast<std::size_t>(settings.width)) {}

  ~GifWriter() override {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }

  bool Open(std::string& why) {
    int error = 0;
    gif_ = EGifOpen(this, Output, &error);
    if (gif_ == nullptr) {
      why = std::string("GIF encoder: ") + GifErrorString(error);
      return false;
    }
    EGifSetGifVersion(gif_, true);
    return true;
  }

  bool Write(const Picture& picture, std::uint64_t samples) override {
    if (!error_.empty()) return false;
    if (!started_ && !Start(picture.colours)) return false;
    const std::uint64_t begin = samplesWritten_;
    samplesWritten_ += samples;
    std::uint64_t delay =
        CentisecondsAt(samplesWritten_, settings_.fps) - CentisecondsAt(begin, settings_.fps);
    const std::uint64_t first = std::min(delay, kMaxDelay);
    if (!PutFrame(picture, static_cast<int>(first))) return false;
    for (delay -= first; delay > 0;) {
      const std::uint64_t part = std::min(delay, kMaxDelay);
      if (!PutUnchanged(static_cast<int>(part))) return false;
      delay -= part;
    }
    return true;
  }

  bool Finish() override {
    if (!error_.empty()) return false;
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);  // frees gif_ whatever the result
    gif_ = nullptr;
    if (result != GIF_OK) return Fail(std::string("GIF encoder: ") + GifErrorString(error));
    return Flush(0, out_.size());
  }

  std::string Error() const override { return error_; }

 private:
  static int Output(GifFileType* gif, const GifByteType* data, int size) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    self->out_.insert(self->out_.end(), data, data + size);
    return size;
  }

  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  bool Encoded(int result) {
    return result == GIF_OK || Fail(std::string("GIF encoder: ") + GifErrorString(gif_->Error));
  }

  bool Flush(std::size_t from, std::size_t size) {
    const bool ok = file_.Write(out_.data() + from, size);
    out_.clear();
    return ok || Fail("the file could not be written");
  }

  static ColorMapObject* MakeColourMap(const pc::dac::Registers& colours) {
    GifColorType entries[256];
    const pc::dac::Colours8 shown = pc::dac::Expanded(colours);
    for (int i = 0; i < 256; ++i) entries[i] = {shown[i].red, shown[i].green, shown[i].blue};
    return GifMakeMapObject(256, entries);
  }

  bool Start(const pc::dac::Registers& colours) {
    started_ = true;
    global_ = colours;
    ColorMapObject* map = MakeColourMap(colours);
    const int result = EGifPutScreenDesc(gif_, settings_.width, settings_.height, 8, 0, map);
    GifFreeMapObject(map);
    // NETSCAPE2.0 application block: sub-block 1, loop count 0 = forever.
    static const GifByteType kLoopForever[3] = {1, 0, 0};
    const bool ok = Encoded(result) &&
                    Encoded(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE)) &&
                    Encoded(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0")) &&
                    Encoded(EGifPutExtensionBlock(gif_, 3, kLoopForever)) &&
                    Encoded(EGifPutExtensionTrailer(gif_));
    return ok && Flush(0, out_.size());
  }

  // Which indices of `picture` show another colour than on the canvas.
  void CompareColours(const Picture& picture) {
    recoloured_.fill(false);
    anyRecoloured_ = false;
    for (int i = 0; i < 256; ++i) {
      const bool differs =
          std::memcmp(&picture.colours[i], &canvas_.colours[i], sizeof picture.colours[i]) != 0;
      recoloured_[i] = differs;
      anyRecoloured_ = anyRecoloured_ || differs;
    }
  }

  bool Unchanged(const Picture& picture, std::size_t i) const {
    const std::uint8_t index = picture.pixels[i];
    return canvas_.pixels[i] == index && !recoloured_[index];
  }

  // The smallest rectangle holding every pixel whose shown colour changed; empty when none did.
  Rect ChangedRect(const Picture& picture) const {
    const int w = settings_.width;
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < settings_.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * w;
      int first = 0, last = w - 1;
      if (!anyRecoloured_) {
        if (std::memcmp(&picture.pixels[row], &canvas_.pixels[row], w) == 0) continue;
        while (picture.pixels[row + first] == canvas_.pixels[row + first]) ++first;
        while (picture.pixels[row + last] == canvas_.pixels[row + last]) --last;
      } else {
        while (first < w && Unchanged(picture, row + first)) ++first;
        if (first == w) continue;
        while (Unchanged(picture, row + last)) --last;
      }
      if (top < 0) top = y;
      bottom = y;
      left = std::min(left, first);
      right = std::max(right, last);
    }
    if (top < 0) return Rect{};
    return Rect{left, top, right - left + 1, bottom - top + 1};
  }

  // An index no changed pixel of the rectangle uses, to mark the unchanged ones; -1 when the
  // rectangle holds no unchanged pixel or uses every index.
  int TransparentIndex(const Picture& picture, const Rect& r) const {
    std::array<bool, 256> used{};
    long unchanged = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
      for (std::size_t i = static_cast<std::size_t>(y) * settings_.width + r.left,
                       end = i + r.width;
           i < end; ++i) {
        if (Unchanged(picture, i))
          ++unchanged;
        else
          used[picture.pixels[i]] = true;
      }
    }
    if (unchanged == 0) return -1;
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? -1 : static_cast<int>(free - used.begin());
  }

  // One image with its control block, into out_.
  bool PutImage(const Picture& picture, const Rect& r, int transparent, int delay,
                const ColorMapObject* map) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (!Encoded(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension)) ||
        !Encoded(EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, map))) {
      return false;
    }
    // giflib keeps its own copy of a local map and forgets it, unfreed, when the next image has
    // none; it is not needed once the descriptor is written.
    if (gif_->Image.ColorMap != nullptr) {
      GifFreeMapObject(gif_->Image.ColorMap);
      gif_->Image.ColorMap = nullptr;
    }
    for (int y = r.top; y < r.top + r.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * settings_.width + r.left;
      // EGifPutLine masks the line in place, so it gets a copy.
      std::memcpy(line_.data(), &picture.pixels[row], r.width);
      if (transparent >= 0) {
        for (int x = 0; x < r.width; ++x) {
          if (Unchanged(picture, row + x)) line_[x] = static_cast<GifPixelType>(transparent);
        }
      }
      if (!Encoded(EGifPutLine(gif_, line_.data(), r.width))) return false;
    }
    return true;
  }

  bool PutFrame(const Picture& picture, int delay) {
    const Rect whole{0, 0, settings_.width, settings_.height};
    Rect rect = whole;
    const bool diff = settings_.changedRectangles && haveCanvas_;
    if (diff) {
      CompareColours(picture);
      rect = ChangedRect(picture);
    }
    canvas_.colours = picture.colours;
    if (rect.Area() == 0) {
      canvas_.pixels = picture.pixels;
      return PutUnchanged(delay);
    }
    const bool ownColours =
        std::memcmp(picture.colours.data(), global_.data(), sizeof global_) != 0;
    ColorMapObject* map = ownColours ? MakeColourMap(picture.colours) : nullptr;

    struct Candidate {
      std::size_t from, size;
    };
    std::array<Candidate, 3> tried{};
    std::size_t count = 0;
    auto attempt = [&](const Rect& r, int transparent) {
      const std::size_t from = out_.size();
      const bool ok = PutImage(picture, r, transparent, delay, map);
      tried[count++] = {from, out_.size() - from};
      return ok;
    };
    bool ok = attempt(rect, -1);
    if (ok && diff) {
      const int transparent = TransparentIndex(picture, rect);
      if (transparent >= 0) ok = attempt(rect, transparent);
      if (ok && rect.Area() != whole.Area() && rect.Area() * 2 >= whole.Area()) {
        ok = attempt(whole, -1);
      }
    }
    if (map != nullptr) GifFreeMapObject(map);
    canvas_.pixels = picture.pixels;
    haveCanvas_ = true;
    if (!ok) return false;
    const Candidate best =
        *std::min_element(tried.begin(), tried.begin() + count,
                          [](const Candidate& a, const Candidate& b) { return a.size < b.size; });
    return Flush(best.from, best.size);
  }

  // A frame that changes nothing: one transparent pixel.
  bool PutUnchanged(int delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = 0;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    GifPixelType pixel = 0;
    const bool ok = Encoded(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension)) &&
                    Encoded(EGifPutImageDesc(gif_, 0, 0, 1, 1, false, nullptr)) &&
                    Encoded(EGifPutLine(gif_, &pixel, 1));
    return ok && Flush(0, out_.size());
  }

  pc::AtomicFile& file_;
  WriterSettings settings_;
  GifFileType* gif_ = nullptr;
  std::vector<GifByteType> out_;  // encoded bytes not yet written to the file
  std::vector<GifPixelType> line_;
  std::string error_;
  bool started_ = false;
  pc::dac::Registers global_{};
  Picture canvas_;  // what a decoder shows after the frames so far
  bool haveCanvas_ = false;
  std::array<bool, 256> recoloured_{};
  bool anyRecoloured_ = false;
  std::uint64_t samplesWritten_ = 0;
};

}  // namespace

bool GifWriterBuilt() {
  return true;
}

std::unique_ptr<FrameWriter> MakeGifWriter(pc::AtomicFile& file, const WriterSettings& settings,
                                           std::string& why) {
  auto writer = std::make_unique<GifWriter>(file, settings);
  if (!writer->Open(why)) return nullptr;
  return writer;
}

}  // namespace host::recording
