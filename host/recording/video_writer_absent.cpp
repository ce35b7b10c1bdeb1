// Built instead of video_writer.cpp when FFmpeg's libraries are missing: video recording says it
// is not available.
#include "host/recording/recording_writer.h"

namespace host::recording {

bool VideoWritersBuilt() {
  return false;
}

std::unique_ptr<FrameWriter> MakeMp4Writer(pc::AtomicFile&, const WriterSettings&,
                                           std::string& why) {
  why = "this build has no video recording";
  return nullptr;
}

std::unique_ptr<FrameWriter> MakeWebMWriter(pc::AtomicFile&, const WriterSettings&,
                                            std::string& why) {
  why = "this build has no video recording";
  return nullptr;
}

}  // namespace host::recording
