// What a run writes for the user; see outputs.h.
#include "host/outputs.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/backend.h"
#include "host/captures.h"
#include "host/frame_digest.h"
#include "host/recording/recording.h"
#include "host/screenshot.h"
#include "host/session.h"
#include "pc/dac.h"
#include "pc/files.h"
#include "pc/timer.h"
#include "pc/vga.h"

namespace host::outputs {
namespace {

// The picture --screenshot writes: the screen when the program last left graphics. It is written
// only when the run ends well, so a failed run leaves an existing file as it was.
struct Picture {
  std::array<std::uint8_t, pc::vga::kPixels> pixels;
  pc::dac::Registers colours;
};
std::unique_ptr<Picture> leftGraphics;

bool announceRecording = false;  // an F9 recording says where it went when it ends
std::string reservedRecording;   // the capture name an F9 recording took, until it is written

const char* ProgramName() {
  return CurrentProgram().name;
}

// False when it was asked for and could not be written (the message is then printed).
bool WriteRequestedScreenshot() {
  const Options& options = CurrentOptions();
  if (options.screenshot.empty()) return true;
  if (pc::vga::InGraphicsMode()) KeepScreen();
  if (!leftGraphics) return true;  // never in graphics: there is no picture to write
  if (auto error =
          WriteScreenshot(options.screenshot, leftGraphics->pixels.data(), leftGraphics->colours)) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error->c_str());
    return false;
  }
  return true;
}

// The name of a file with the folder, as the user's messages give it.
std::string WithFolder(const std::string& name) {
  if (name.starts_with("/")) return name;
  char folder[PATH_MAX];
  return ::getcwd(folder, sizeof folder) != nullptr ? std::string(folder) + "/" + name : name;
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// False when the recording could not be written (the message is then printed).
bool FinishRecording(Backend* shown) {
  if (!recording::Active()) return true;
  const recording::Outcome outcome = recording::Finish(pc::timer::ProgressCycles());
  if (!reservedRecording.empty() && outcome.error) captures::Release(reservedRecording);
  reservedRecording.clear();
  if (outcome.error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), outcome.error->c_str());
    if (announceRecording && shown) shown->ShowNotice("the recording could not be written");
    return false;
  }
  if (announceRecording) {
    std::fprintf(stderr, "%s: recording written to %s (%.2f s, %llu frames)\n", ProgramName(),
                 WithFolder(outcome.path).c_str(), outcome.seconds,
                 static_cast<unsigned long long>(outcome.samples));
    if (shown) shown->ShowNotice("recording written to " + BaseName(outcome.path));
  }
  return true;
}

// A capture the folder refused: one line on standard error and in the backend's notice.
void CaptureRefused(const std::string& why, Backend* shown) {
  std::fprintf(stderr, "%s: %s\n", ProgramName(), why.c_str());
  if (shown) shown->ShowNotice(why);
}

// False when the frame digest could not be written (the message is then printed).
bool FinishFrameDigest() {
  std::string error;
  if (digest::Close(error)) return true;
  std::fprintf(stderr, "%s: %s\n", ProgramName(), error.c_str());
  return false;
}

}  // namespace

std::optional<std::string> Prepare() {
  const Options& options = CurrentOptions();
  if (!options.screenshot.empty()) {
    if (auto error = pc::CheckOutputTarget(options.screenshot)) return error;
  }
  if (!options.frameDigest.empty()) {
    const ProgramInfo& info = CurrentProgram();
    const char* version = info.version != nullptr ? info.version : Version();
    if (auto error = digest::Open(options.frameDigest, info.name, version)) return error;
  }
  return std::nullopt;
}

std::optional<std::string> StartRecording() {
  const Options& options = CurrentOptions();
  if (options.record.empty()) return std::nullopt;
  const auto format = recording::FormatOfPath(options.record).value_or(RecordingFormat::Gif);
  return recording::Begin(options.record, recording::SettingsFor(format, options),
                          pc::timer::ProgressCycles());
}

void RecordScreen(bool lastPicture) {
  if (!recording::Active()) return;
  if (pc::vga::InGraphicsMode()) {
    recording::Show(pc::vga::VideoMemory(), pc::dac::Current(), pc::timer::ProgressCycles(),
                    lastPicture);
  } else {
    recording::Hold(pc::timer::ProgressCycles());
  }
}

void HoldRecording() {
  if (recording::Active()) recording::Hold(pc::timer::ProgressCycles());
}

void KeepScreen() {
  if (CurrentOptions().screenshot.empty()) return;
  if (!leftGraphics) leftGraphics = std::make_unique<Picture>();
  std::memcpy(leftGraphics->pixels.data(), pc::vga::VideoMemory(), pc::vga::kPixels);
  leftGraphics->colours = pc::dac::Current();
}

void DigestFrame() {
  if (digest::Active()) {
    digest::Write(pc::timer::TickCount(), pc::vga::VideoMemory(), pc::dac::Current());
  }
}

void ToggleRecording(Backend* shown) {
  if (recording::Active()) {
    announceRecording = true;  // a --record stopped by F9 says where it went too
    FinishRecording(shown);
    announceRecording = false;
    return;
  }
  const Options& options = CurrentOptions();
  const RecordingFormat format = options.recordFormat.value_or(RecordingFormat::Gif);
  std::string path;
  if (auto refused = captures::Reserve(captures::Folder(options), ProgramName(),
                                       recording::Info(format).extension, path)) {
    CaptureRefused(*refused, shown);
    return;
  }
  const recording::Settings settings = recording::SettingsFor(format, options);
  if (auto error = recording::Begin(path, settings, pc::timer::ProgressCycles())) {
    captures::Release(path);
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error->c_str());
    if (shown) shown->ShowNotice("cannot record " + BaseName(path));
    return;
  }
  reservedRecording = path;
  announceRecording = true;
  std::fprintf(stderr, "%s: recording to %s at %d frames a second; F9 stops it\n", ProgramName(),
               WithFolder(path).c_str(), settings.fps);
  if (shown) shown->ShowNotice("recording to " + BaseName(path) + "; F9 stops it");
}

std::string SaveScreenshot(const Frame& frame, Backend& shown) {
  std::string path;
  if (auto refused =
          captures::Reserve(captures::Folder(CurrentOptions()), ProgramName(), ".png", path)) {
    CaptureRefused(*refused, &shown);
    return "";
  }
  if (auto error = WriteScreenshot(path, frame.pixels, *frame.colours)) {
    captures::Release(path);
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error->c_str());
    shown.ShowNotice("the screenshot could not be written");
    return "";
  }
  std::fprintf(stderr, "%s: screenshot written to %s\n", ProgramName(), WithFolder(path).c_str());
  shown.ShowNotice("screenshot written to " + BaseName(path));
  return path;
}

bool Finish(bool endedWell, Backend* shown) {
  bool written = true;
  if (endedWell) {
    written = WriteRequestedScreenshot();
    RecordScreen(true);
    if (!FinishRecording(shown)) written = false;
  } else {
    recording::Discard();
    if (!reservedRecording.empty()) captures::Release(reservedRecording);
  }
  if (!FinishFrameDigest()) written = false;
  return written;
}

}  // namespace host::outputs
