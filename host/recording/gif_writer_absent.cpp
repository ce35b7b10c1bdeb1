// Built instead of gif_writer.cpp when giflib is missing: GIF recording says it is not available.
#include "host/recording/recording_writer.h"

namespace host::recording {

bool GifWriterBuilt() {
  return false;
}

std::unique_ptr<FrameWriter> MakeGifWriter(pc::AtomicFile&, const WriterSettings&,
                                           std::string& why) {
  why = "this build has no GIF recording";
  return nullptr;
}

}  // namespace host::recording
