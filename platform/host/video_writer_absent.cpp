// Built instead of video_writer.cpp when FFmpeg's libraries are missing: video recording says it
// is not available.
#include "platform/host/recording_writer.h"

namespace platform::recording {

bool VideoWritersBuilt() {
  return false;
}

std::unique_ptr<FrameWriter> MakeMp4Writer(AtomicFile&, const WriterSettings&, std::string& why) {
  why = "this build has no video recording";
  return nullptr;
}

std::unique_ptr<FrameWriter> MakeWebMWriter(AtomicFile&, const WriterSettings&, std::string& why) {
  why = "this build has no video recording";
  return nullptr;
}

}  // namespace platform::recording
