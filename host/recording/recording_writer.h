// The encoders behind recording.h: each takes the sampled pictures in order, every one with the
// number of consecutive samples it lasts, and writes its format into an AtomicFile that the
// recording commits afterwards. The recording does the sampling; a writer only encodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/files.h"

namespace host::recording {

// An indexed picture and the colours it is shown in.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height palette indices, row by row
  pc::dac::Registers colours{};
};

// Writes into `out` the 320x200 screen enlarged to 4:3 at `scale` times 320x240 by nearest
// neighbour (each output pixel takes the source pixel under its centre), or as it is for 0.
void ScalePicture(const std::uint8_t* pixels, const pc::dac::Registers& colours, int scale,
                  Picture& out);

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // `picture` lasts `samples` (at least 1) samples after those written before. False once
  // anything failed; Error() says what.
  virtual bool Write(const Picture& picture, std::uint64_t samples) = 0;
  // Completes the stream (the file is committed by the caller).
  virtual bool Finish() = 0;
  virtual std::string Error() const = 0;
};

struct WriterSettings {
  int width = 0, height = 0;  // every picture has this size
  int fps = 0;
  // GIF: store only the rectangle that changed since the previous frame (with the unchanged
  // pixels inside it transparent where that is smaller); false writes every frame whole.
  bool changedRectangles = true;
};

// Each returns null with the reason in `why` when the format cannot be written (the build has no
// such encoder, or the encoder would not open). The file must stay open while the writer lives.
std::unique_ptr<FrameWriter> MakeGifWriter(pc::AtomicFile& file, const WriterSettings& settings,
                                           std::string& why);
std::unique_ptr<FrameWriter> MakeMp4Writer(pc::AtomicFile& file, const WriterSettings& settings,
                                           std::string& why);
std::unique_ptr<FrameWriter> MakeWebMWriter(pc::AtomicFile& file, const WriterSettings& settings,
                                            std::string& why);

bool GifWriterBuilt();
bool VideoWritersBuilt();

}  // namespace host::recording
