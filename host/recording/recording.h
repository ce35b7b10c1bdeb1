// Recording of a run as an animated GIF or a video, sampled at a steady rate from the program's own
// clock.
//
// A recording of N frames a second takes the screen at the times k/N s (k = 0, 1, 2, ...) of the
// tick counter's progress (pc::timer::ProgressCycles), counted from the recording's start. A sample
// shows the picture the program was drawing at that time: the frame whose key test ends the
// interval the time falls in. On the virtual clock, frame k is drawn while the counter reads
// (k - 1) T and its key test moves it to k T, so the recording is the same on every run; on the
// real clock the samples keep true time however fast or slow the host draws. The recording holds
// round(D N) samples for a run of D seconds (at least one when any picture was shown), so its
// length is within half a frame of the clock's. Only pictures of mode 13h are taken: time spent
// in text mode or waiting for a line lengthens the picture shown before it.
//
// Per drawn frame the recording costs a little arithmetic; only a frame a sample falls on is
// compared with the last sampled picture and copied, and a sampled picture is encoded once the
// next different one (or the end) shows how many samples it lasts.
//
// The file's extension chooses the format (see Formats); the file is written under a temporary
// name and takes its place only when complete.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/options.h"
#include "pc/dac.h"

namespace host::recording {

struct FormatInfo {
  RecordingFormat format;
  const char* name;       // as --record-format takes it
  const char* extension;  // with its dot
  int defaultFps;
};
std::span<const FormatInfo> Formats();
const FormatInfo& Info(RecordingFormat format);

// The format a file name's extension (any case) asks for.
std::optional<RecordingFormat> FormatOfPath(std::string_view path);

// Whether this build can write the format; when not, why (the library it was built without).
bool Available(RecordingFormat format, std::string* why = nullptr);

// What this build records, for messages: "this build writes .gif, .mp4 or .webm", or that it
// records nothing.
std::string WorkingFormats();

// GIF delays are whole hundredths, and browsers show a delay of 0 or 1 as a tenth of a second:
// a GIF's frames last at least 2 hundredths.
constexpr int kMaxGifFps = 50;

struct Settings {
  RecordingFormat format = RecordingFormat::Gif;
  int fps = 0;    // 0: the format's default
  int scale = 0;  // 0: the format's default; N: N x 320x240, 4:3 by nearest neighbour
};

// The settings of --record-fps and --record-scale for a recording in `format`.
Settings SettingsFor(RecordingFormat format, const Options& options);

// Starts recording into path from progress `cycles`. An error text when the file cannot be
// created or the format cannot be written; nothing is recorded then.
std::optional<std::string> Begin(const std::string& path, const Settings& settings,
                                 std::uint64_t cycles);
bool Active();

// The picture on screen from the end of the last one up to progress `until`. `lastPicture` marks
// the screen as a program leaves graphics or ends: if no picture was taken at all, this one is.
void Show(const std::uint8_t* pixels, const pc::dac::Registers& colours, std::uint64_t until,
          bool lastPicture = false);

// The picture last shown stays on screen up to `until` (text mode, a wait for a line). Before
// the first picture, the recording starts at `until` instead.
void Hold(std::uint64_t until);

struct Outcome {
  std::optional<std::string> error;  // nothing was written when set
  std::string path;
  double seconds = 0;  // the recording's length
  std::uint64_t samples = 0;
};

// Ends the recording at progress `cycles`: encodes what is held and completes the file.
Outcome Finish(std::uint64_t cycles);

// Ends the recording without writing it (a failed run): an existing file stays as it was.
void Discard();

// Sample arithmetic, in input-clock cycles (1193182 a second) from the recording's start.
// The samples at times before `cycles`: ceil(cycles N / 1193182).
std::uint64_t SamplesBefore(std::uint64_t cycles, int fps);
// The samples of a recording that lasts `cycles`: round(cycles N / 1193182).
std::uint64_t SamplesInLength(std::uint64_t cycles, int fps);

}  // namespace host::recording
