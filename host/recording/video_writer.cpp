// MP4 (H.264) and WebM (VP9) over FFmpeg's libraries; see recording_writer.h.
//
// The pictures arrive already enlarged by nearest neighbour; libswscale only turns their colours
// into BT.709 limited-range 4:2:0, the form every browser and phone plays, and the streams say so.
// Every sample is one frame at a constant rate (a picture that lasts several samples is sent
// again, which the encoders store as a near-empty frame), with a key frame every two seconds so
// a player can seek. The container goes through the AtomicFile: libavformat writes, seeks back
// to patch sizes, and for MP4 reads the file again to move its index to the front ("faststart"),
// so a web page can start playing before the whole file has arrived.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/colour_words.h"
#include "host/lazy_library.h"
#include "host/recording/recording_writer.h"

namespace host::recording {
namespace {

constexpr int kIoBufferBytes = 1 << 16;

// FFmpeg reports through one global callback; its last error becomes our message, and nothing
// else reaches the user's terminal.
std::string lastLibraryError;

void KeepLastError(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int prefix = 1;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) lastLibraryError = text;
}

std::string Describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return lastLibraryError.empty() ? std::string(text)
                                  : std::string(text) + " (" + lastLibraryError + ")";
}

struct EncoderOption {
  const char* name;
  const char* value;
};

struct Codec {
  const char* container;  // libavformat's name
  const char* encoder;    // libavcodec's name
  const char* what;       // for messages
  // Quality-bound rate control, at settings that keep up with a running program.
  std::span<const EncoderOption> options;
};

// An encoder's memory goes mostly to whole frames held at once (at 1280x960 about 5 MB each for
// x264): those it looks ahead at, those that wait as B-frames, and those of each frame thread. Left
// to its defaults (a look-ahead of 10, 3 B-frames, 1.5 threads a core) an MP4 took 480 MB on 15
// cores, and more on larger machines. A look-ahead of 5 without B-frames holds the quality (PSNR
// against a lossless encoding of the same frames 45.3 dB, before 45.2) for a file about 7% larger.
constexpr EncoderOption kX264Options[] = {
    {"preset", "veryfast"}, {"crf", "20"}, {"rc-lookahead", "5"}, {"bf", "0"}};
// In real-time mode VP9 codes each frame as it comes: the 25 frames it would otherwise hold for
// looking ahead change nothing in the stream.
constexpr EncoderOption kVp9Options[] = {
    {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"crf", "32"}, {"b", "0"},
    {"lag-in-frames", "0"}};
// Two threads encode 1280x960 at several times 60 frames a second; more only hold more frames.
// A fixed count also makes the file the same on every machine (both encoders' streams depend on
// their thread count).
constexpr int kEncoderThreads = 2;
constexpr Codec kMp4{"mp4", "libx264", "H.264", kX264Options};
constexpr Codec kWebM{"webm", "libvpx-vp9", "VP9", kVp9Options};

// Reads back what was written, through a context of its own (libavformat's second pass).
struct Reader {
  pc::AtomicFile* file;
  std::int64_t position = 0;
  std::int64_t size = 0;
};

class VideoWriter final : public FrameWriter {
 public:
  VideoWriter(pc::AtomicFile& file, const WriterSettings& settings)
      : file_(file), settings_(settings) {}

  ~VideoWriter() override {
    if (format_ != nullptr) {
      if (format_->pb != nullptr) {
        av_freep(&format_->pb->buffer);
        avio_context_free(&format_->pb);
      }
      avformat_free_context(format_);
    }
    avcodec_free_context(&encoder_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(convert_);
  }

  bool Open(const Codec& codec, std::string& why) {
    av_log_set_callback(KeepLastError);
    lastLibraryError.clear();
    if (!Check(avformat_alloc_output_context2(&format_, nullptr, codec.container, nullptr),
               "no container")) {
      why = error_;
      return false;
    }
    const AVCodec* encoder = avcodec_find_encoder_by_name(codec.encoder);
    if (encoder == nullptr) {
      why = std::string("this FFmpeg has no ") + codec.what + " encoder (" + codec.encoder + ")";
      return false;
    }
    encoder_ = avcodec_alloc_context3(encoder);
    encoder_->width = settings_.width;
    encoder_->height = settings_.height;
    encoder_->time_base = AVRational{1, settings_.fps};
    encoder_->framerate = AVRational{settings_.fps, 1};
    encoder_->sample_aspect_ratio = AVRational{1, 1};
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->gop_size = 2 * settings_.fps;
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->thread_count = kEncoderThreads;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
      encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : codec.options) av_dict_set(&options, name, value, 0);
    const int opened = avcodec_open2(encoder_, encoder, &options);
    av_dict_free(&options);
    if (!Check(opened, (std::string("cannot start the ") + codec.what + " encoder").c_str())) {
      why = error_;
      return false;
    }

    AVStream* stream = avformat_new_stream(format_, nullptr);
    stream->time_base = encoder_->time_base;
    stream->avg_frame_rate = encoder_->framerate;
    avcodec_parameters_from_context(stream->codecpar, encoder_);
    stream_ = stream;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    format_->pb = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, WritePacket, Seek);
    format_->pb->seekable = AVIO_SEEKABLE_NORMAL;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->opaque = this;
    format_->io_open = OpenReader;
    format_->io_close2 = CloseReader;

    AVDictionary* muxing = nullptr;
    if (std::strcmp(codec.container, "mp4") == 0) av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int header = avformat_write_header(format_, &muxing);
    av_dict_free(&muxing);
    if (!Check(header, "cannot start the file")) {
      why = error_;
      return false;
    }

    frame_ = av_frame_alloc();
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = settings_.width;
    frame_->height = settings_.height;
    frame_->color_range = encoder_->color_range;
    frame_->color_primaries = encoder_->color_primaries;
    frame_->color_trc = encoder_->color_trc;
    frame_->colorspace = encoder_->colorspace;
    packet_ = av_packet_alloc();
    if (!Check(av_frame_get_buffer(frame_, 0), "out of memory")) {
      why = error_;
      return false;
    }
    convert_ =
        sws_getContext(settings_.width, settings_.height, AV_PIX_FMT_BGRA, settings_.width,
                       settings_.height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (convert_ == nullptr) {
      why = "cannot convert the colours for the video encoder";
      return false;
    }
    // Full-range RGB in, BT.709 limited range out.
    sws_setColorspaceDetails(convert_, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    bgra_.resize(static_cast<std::size_t>(settings_.width) * settings_.height);
    return true;
  }

  bool Write(const Picture& picture, std::uint64_t samples) override {
    if (!error_.empty()) return false;
    if (!Check(av_frame_make_writable(frame_), "out of memory")) return false;
    const ColourWords table = ToWords(picture.colours, WordOrder::Argb);  // the BGRA bytes
    for (std::size_t i = 0; i < bgra_.size(); ++i) bgra_[i] = table[picture.pixels[i]];
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(bgra_.data())};
    const int stride[1] = {settings_.width * 4};
    sws_scale(convert_, source, stride, 0, settings_.height, frame_->data, frame_->linesize);
    for (std::uint64_t i = 0; i < samples; ++i) {
      frame_->pts = nextPts_++;
      if (!Encode(frame_)) return false;
    }
    return true;
  }

  bool Finish() override {
    if (!error_.empty()) return false;
    if (!Encode(nullptr)) return false;
    if (!Check(av_write_trailer(format_), "cannot complete the file")) return false;
    avio_flush(format_->pb);
    return !writeFailed_ || Fail("the file could not be written");
  }

  std::string Error() const override { return error_; }

 private:
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  bool Check(int code, const char* what) {
    if (code >= 0) return true;
    return Fail(writeFailed_ ? "the file could not be written"
                             : std::string(what) + ": " + Describe(code));
  }

  // Sends a frame (null: the end) and writes every packet the encoder has ready.
  bool Encode(const AVFrame* frame) {
    if (!Check(avcodec_send_frame(encoder_, frame), "video encoder")) return false;
    for (;;) {
      const int received = avcodec_receive_packet(encoder_, packet_);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (!Check(received, "video encoder")) return false;
      av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (!Check(av_interleaved_write_frame(format_, packet_), "cannot write the video")) {
        return false;
      }
    }
  }

  static int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<VideoWriter*>(opaque);
    if (!self->file_.WriteAt(static_cast<std::uint64_t>(self->position_), data,
                             static_cast<std::size_t>(size))) {
      self->writeFailed_ = true;
      return AVERROR(EIO);
    }
    self->position_ += size;
    self->size_ = std::max(self->size_, self->position_);
    return size;
  }

  static std::int64_t Reposition(std::int64_t& position, std::int64_t size, std::int64_t offset,
                                 int whence) {
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return size;
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += position;
        break;
      case SEEK_END:
        offset += size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    return position = offset;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<VideoWriter*>(opaque);
    return Reposition(self->position_, self->size_, offset, whence);
  }

  static int ReadPacket(void* opaque, std::uint8_t* data, int size) {
    auto* reader = static_cast<Reader*>(opaque);
    const long got = reader->file->ReadAt(static_cast<std::uint64_t>(reader->position), data,
                                          static_cast<std::size_t>(size));
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    reader->position += got;
    return static_cast<int>(got);
  }

  static std::int64_t SeekReader(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<Reader*>(opaque);
    return Reposition(reader->position, reader->size, offset, whence);
  }

  // libavformat asks to open the output again for reading (MP4's faststart pass).
  static int OpenReader(AVFormatContext* format, AVIOContext** io, const char*, int flags,
                        AVDictionary**) {
    auto* self = static_cast<VideoWriter*>(format->opaque);
    if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EINVAL);
    auto* reader = new Reader{&self->file_, 0, self->size_};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    *io = avio_alloc_context(buffer, kIoBufferBytes, 0, reader, ReadPacket, nullptr, SeekReader);
    if (*io == nullptr) {
      av_free(buffer);
      delete reader;
      return AVERROR(ENOMEM);
    }
    (*io)->seekable = AVIO_SEEKABLE_NORMAL;
    return 0;
  }

  static int CloseReader(AVFormatContext*, AVIOContext* io) {
    if (io == nullptr) return 0;
    delete static_cast<Reader*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return 0;
  }

  pc::AtomicFile& file_;
  WriterSettings settings_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  std::vector<std::uint32_t> bgra_;
  std::int64_t nextPts_ = 0;
  std::int64_t position_ = 0;  // of the writing context
  std::int64_t size_ = 0;      // bytes in the file so far
  bool writeFailed_ = false;
  std::string error_;
};

std::unique_ptr<FrameWriter> MakeVideoWriter(pc::AtomicFile& file, const WriterSettings& settings,
                                             const Codec& codec, std::string& why) {
  auto writer = std::make_unique<VideoWriter>(file, settings);
  if (!writer->Open(codec, why)) return nullptr;
  return writer;
}

}  // namespace

// Built with them, and FFmpeg's libraries open (they are loaded here, when a video is wanted).
bool VideoWritersBuilt() {
  return lazy::VideoLibrariesLoad();
}

std::unique_ptr<FrameWriter> MakeMp4Writer(pc::AtomicFile& file, const WriterSettings& settings,
                                           std::string& why) {
  return MakeVideoWriter(file, settings, kMp4, why);
}

std::unique_ptr<FrameWriter> MakeWebMWriter(pc::AtomicFile& file, const WriterSettings& settings,
                                            std::string& why) {
  return MakeVideoWriter(file, settings, kWebM, why);
}

}  // namespace host::recording
