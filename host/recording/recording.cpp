// The recording's sampling and its one file; see recording.h. The writers (gif_writer.cpp,
// video_writer.cpp) only encode what this file hands them, on a thread of their own: a sampled
// picture is queued and the program's frame loop goes on, so a slow encoder (video at 1280x960)
// holds the program up only when it falls a few seconds behind.
#include "host/recording/recording.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/recording/recording_writer.h"
#include "pc/files.h"
#include "pc/timer.h"
#include "pc/vga.h"

namespace host::recording {
namespace {

constexpr std::uint64_t kCyclesPerSecond = 1193182;
constexpr int kDefaultVideoScale = 4;  // 1280x960

constexpr FormatInfo kFormats[] = {
    {RecordingFormat::Gif, "gif", ".gif", kMaxGifFps},
    {RecordingFormat::Mp4, "mp4", ".mp4", 60},
    {RecordingFormat::WebM, "webm", ".webm", 60},
};

// The screen as a sample caught it.
struct Screen {
  std::array<std::uint8_t, pc::vga::kPixels> pixels;
  pc::dac::Registers colours;
};

// Hands sampled pictures to the writer on its own thread, in order. At most kQueued wait; a
// picture beyond that waits for room, so none is ever dropped.
class EncoderThread {
 public:
  static constexpr std::size_t kQueued = 120;

  EncoderThread(FrameWriter& writer, int scale)
      : writer_(writer), scale_(scale), thread_([this] { Run(); }) {}
  ~EncoderThread() { Close(false); }

  // A buffer for the next sampled picture: one the thread is done with, or a new one.
  std::unique_ptr<Screen> Spare() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return std::make_unique<Screen>();
    auto screen = std::move(spare_.back());
    spare_.pop_back();
    return screen;
  }

  void Push(std::unique_ptr<Screen> screen, std::uint64_t samples) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kQueued; });
    queue_.push_back({std::move(screen), samples});
    work_.notify_one();
  }

  // Waits until what was pushed is written (or, with `write` false, drops what waits) and ends
  // the thread. False when a write failed.
  bool Close(bool write) {
    {
      std::lock_guard lock(mutex_);
      if (!write) queue_.clear();
      closing_ = true;
      work_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return !failed_;
  }

 private:
  struct Job {
    std::unique_ptr<Screen> screen;
    std::uint64_t samples;
  };

  void Run() {
    Picture scaled;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
      }
      // After a failure the rest is only taken off the queue: the file will not be committed.
      if (!failed_) {
        ScalePicture(job.screen->pixels.data(), job.screen->colours, scale_, scaled);
        if (!writer_.Write(scaled, job.samples)) failed_ = true;
      }
      std::lock_guard lock(mutex_);
      spare_.push_back(std::move(job.screen));
    }
  }

  FrameWriter& writer_;
  const int scale_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Job> queue_;
  std::vector<std::unique_ptr<Screen>> spare_;
  bool closing_ = false;
  bool failed_ = false;  // only the thread writes it before Close has joined
  std::thread thread_;   // last: it starts once everything above is there
};

struct Recorder {
  std::string path;
  Settings settings;
  std::unique_ptr<pc::AtomicFile> file;
  std::unique_ptr<FrameWriter> writer;
  std::unique_ptr<EncoderThread> encoder;

  std::uint64_t origin = 0;      // progress at sample 0
  std::uint64_t samplesDue = 0;  // samples at times before the progress accounted so far

  // The last sampled picture, not yet handed on: it lasts from sample heldFirst for heldCount.
  std::unique_ptr<Screen> held = std::make_unique<Screen>();
  bool haveHeld = false;
  std::uint64_t heldFirst = 0;
  std::uint64_t heldCount = 0;
};

std::unique_ptr<Recorder> active;

// Samples newly due when the accounted progress moves to `until`.
std::uint64_t Advance(Recorder& r, std::uint64_t until) {
  const std::uint64_t due = SamplesBefore(until > r.origin ? until - r.origin : 0, r.settings.fps);
  const std::uint64_t added = due > r.samplesDue ? due - r.samplesDue : 0;
  r.samplesDue = std::max(r.samplesDue, due);
  return added;
}

// Hands the held picture to the encoder; `held` is then a fresh buffer.
void WriteHeld(Recorder& r) {
  if (!r.haveHeld || r.heldCount == 0) return;
  r.encoder->Push(std::move(r.held), r.heldCount);
  r.held = r.encoder->Spare();
  r.haveHeld = false;
}

bool SameScreen(const Screen& s, const std::uint8_t* pixels, const pc::dac::Registers& colours) {
  return std::memcmp(s.pixels.data(), pixels, pc::vga::kPixels) == 0 &&
         std::memcmp(s.colours.data(), colours.data(), sizeof colours) == 0;
}

std::unique_ptr<FrameWriter> MakeWriter(pc::AtomicFile& file, const Settings& settings,
                                        std::string& why) {
  WriterSettings w;
  w.fps = settings.fps;
  w.width = settings.scale == 0 ? pc::vga::kWidth : pc::vga::kWidth * settings.scale;
  w.height = settings.scale == 0 ? pc::vga::kHeight : 240 * settings.scale;
  switch (settings.format) {
    case RecordingFormat::Gif:
      return MakeGifWriter(file, w, why);
    case RecordingFormat::Mp4:
      return MakeMp4Writer(file, w, why);
    case RecordingFormat::WebM:
      return MakeWebMWriter(file, w, why);
  }
  return nullptr;
}

}  // namespace

void ScalePicture(const std::uint8_t* pixels, const pc::dac::Registers& colours, int scale,
                  Picture& out) {
  out.colours = colours;
  if (scale == 0) {
    out.width = pc::vga::kWidth;
    out.height = pc::vga::kHeight;
    out.pixels.assign(pixels, pixels + pc::vga::kPixels);
    return;
  }
  out.width = pc::vga::kWidth * scale;
  out.height = 240 * scale;
  const auto w = static_cast<std::size_t>(out.width);
  out.pixels.resize(w * static_cast<std::size_t>(out.height));
  int previous = -1;
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y) * w;
    // The source row under the centre of output row y: (y + 1/2) * 200 / height.
    const int source = (2 * y + 1) * pc::vga::kHeight / (2 * out.height);
    if (source == previous) {
      std::memcpy(row, row - w, w);
      continue;
    }
    previous = source;
    const std::uint8_t* from = pixels + source * pc::vga::kWidth;
    for (int x = 0; x < pc::vga::kWidth; ++x) std::memset(row + x * scale, from[x], scale);
  }
}

std::span<const FormatInfo> Formats() {
  return kFormats;
}

const FormatInfo& Info(RecordingFormat format) {
  for (const FormatInfo& f : kFormats) {
    if (f.format == format) return f;
  }
  return kFormats[0];
}

std::optional<RecordingFormat> FormatOfPath(std::string_view path) {
  // A name that is only an extension (".gif", "out/.gif") is taken for a mistake.
  const auto dot = path.rfind('.');
  const auto nameStart = path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1;
  if (dot == std::string_view::npos || dot <= nameStart) return std::nullopt;
  std::string extension(path.substr(dot));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatInfo& f : kFormats) {
    if (extension == f.extension) return f.format;
  }
  return std::nullopt;
}

bool Available(RecordingFormat format, std::string* why) {
  const bool gif = format == RecordingFormat::Gif;
  if (gif ? GifWriterBuilt() : VideoWritersBuilt()) return true;
  if (why != nullptr) {
    *why = gif ? "this build has no GIF recording (giflib was not found when it was built)"
               : "this build has no video recording (FFmpeg's libavcodec, libavformat and "
                 "libswscale were not found when it was built)";
  }
  return false;
}

std::string WorkingFormats() {
  std::vector<const char*> working;
  for (const FormatInfo& f : kFormats) {
    if (Available(f.format)) working.push_back(f.extension);
  }
  if (working.empty()) return "this build records nothing";
  std::string list = "this build writes ";
  for (std::size_t i = 0; i < working.size(); ++i) {
    if (i > 0) list += i + 1 == working.size() ? " or " : ", ";
    list += working[i];
  }
  return list;
}

Settings SettingsFor(RecordingFormat format, const Options& options) {
  Settings s;
  s.format = format;
  s.fps = options.recordFps != 0 ? options.recordFps : Info(format).defaultFps;
  s.scale = options.recordScale;
  if (s.scale == 0 && format != RecordingFormat::Gif) s.scale = kDefaultVideoScale;
  return s;
}

// Whole seconds and the rest apart, so that cycles x N never needs more than 64 bits.
std::uint64_t SamplesBefore(std::uint64_t cycles, int fps) {
  const auto n = static_cast<std::uint64_t>(fps);
  const std::uint64_t rest = cycles % kCyclesPerSecond * n;
  return cycles / kCyclesPerSecond * n + (rest + kCyclesPerSecond - 1) / kCyclesPerSecond;
}

std::uint64_t SamplesInLength(std::uint64_t cycles, int fps) {
  const auto n = static_cast<std::uint64_t>(fps);
  const std::uint64_t rest = cycles % kCyclesPerSecond * n;
  return cycles / kCyclesPerSecond * n + (2 * rest + kCyclesPerSecond) / (2 * kCyclesPerSecond);
}

std::optional<std::string> Begin(const std::string& path, const Settings& settings,
                                 std::uint64_t cycles) {
  std::string why;
  if (!Available(settings.format, &why)) return "cannot record " + path + ": " + why;
  if (settings.format == RecordingFormat::Gif && settings.fps > kMaxGifFps) {
    return "cannot record " + path + ": a GIF plays at most " + std::to_string(kMaxGifFps) +
           " frames a second";
  }
  auto r = std::make_unique<Recorder>();
  r->path = path;
  r->settings = settings;
  if (r->settings.fps == 0) r->settings.fps = Info(settings.format).defaultFps;
  if (r->settings.scale == 0 && settings.format != RecordingFormat::Gif) {
    r->settings.scale = kDefaultVideoScale;
  }
  r->origin = cycles;
  r->file = std::make_unique<pc::AtomicFile>(path);
  if (auto error = r->file->Open()) return error;
  r->writer = MakeWriter(*r->file, r->settings, why);
  if (!r->writer) return "cannot record " + path + ": " + why;
  r->encoder = std::make_unique<EncoderThread>(*r->writer, r->settings.scale);
  active = std::move(r);
  return std::nullopt;
}

bool Active() {
  return active != nullptr;
}

void Show(const std::uint8_t* pixels, const pc::dac::Registers& colours, std::uint64_t until,
          bool lastPicture) {
  if (!active) return;
  Recorder& r = *active;
  const std::uint64_t added = Advance(r, until);
  if (added == 0) {
    if (!lastPicture || r.haveHeld) return;
    // Nothing was sampled yet: the picture the run ends on is the recording.
  } else if (r.haveHeld && SameScreen(*r.held, pixels, colours)) {
    r.heldCount += added;
    return;
  }
  WriteHeld(r);
  std::memcpy(r.held->pixels.data(), pixels, pc::vga::kPixels);
  r.held->colours = colours;
  r.haveHeld = true;
  r.heldFirst = r.samplesDue - added;
  r.heldCount = added;
}

void Hold(std::uint64_t until) {
  if (!active) return;
  Recorder& r = *active;
  if (!r.haveHeld) {
    r.origin = std::max(r.origin, until);
    return;
  }
  r.heldCount += Advance(r, until);
}

Outcome Finish(std::uint64_t cycles) {
  Outcome outcome;
  if (!active) return outcome;
  std::unique_ptr<Recorder> r = std::move(active);
  outcome.path = r->path;
  if (!r->haveHeld) {
    outcome.error = "cannot write the recording " + r->path + ": no picture was shown";
    return outcome;  // the file is discarded with the recorder
  }
  r->heldCount += Advance(*r, cycles);
  // Samples were taken up to the end; a last one more than half past it is not kept.
  const std::uint64_t total = std::max<std::uint64_t>(
      1, SamplesInLength(cycles > r->origin ? cycles - r->origin : 0, r->settings.fps));
  if (r->heldFirst >= total && r->heldFirst > 0) {
    r->haveHeld = false;
  } else {
    r->heldCount = total - r->heldFirst;
  }
  WriteHeld(*r);
  if (!r->encoder->Close(true) || !r->writer->Finish()) {
    outcome.error = "cannot write the recording " + r->path + ": " + r->writer->Error();
    return outcome;
  }
  outcome.error = r->file->Commit();
  outcome.samples = total;
  outcome.seconds = static_cast<double>(total) / r->settings.fps;
  return outcome;
}

void Discard() {
  active.reset();  // the encoder stops, the writer goes, then the file removes its temporary
}

}  // namespace host::recording
