// Built instead of gif_writer.cpp when giflib is missing: GIF recording says it is not available.
#include "platform/host/recording_writer.h"

namespace platform::recording {

bool GifWriterBuilt() {
  return false;
}

std::unique_ptr<FrameWriter> MakeGifWriter(AtomicFile&, const WriterSettings&, std::string& why) {
  why = "this build has no GIF recording";
  return nullptr;
}

}  // namespace platform::recording
