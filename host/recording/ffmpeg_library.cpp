// FFmpeg's libraries opened when a video recording is first wanted (see lazy_library.h): the
// forwarders of every function the video writer calls, each from its own library. A run that
// records no MP4 or WebM never loads them, nor the hundred libraries of their codecs.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cerrno>

#include "host/lazy_library.h"

namespace {

// One object for each shared library, since a forwarder further down must name the library that
// really exports its function. The names stay inside this file's unnamed namespace. Each macro has
// to give the library of the same major version as the headers included above: structures such as
// AVFrame and AVCodecContext change layout between majors, and the compiler cannot notice a
// mismatch with a library opened at run time.
host::lazy::Library avutil(VGA_AVUTIL_SONAME);
// Packet functions belong here even when they serve the muxing side: av_packet_rescale_ts is
// exported by libavcodec, while av_interleaved_write_frame, which also takes an AVPacket, comes
// from libavformat.
host::lazy::Library avcodec(VGA_AVCODEC_SONAME);
// The avio_ functions are listed under this library too, as libavformat exports them; the
// av_malloc and av_free family comes from libavutil.
host::lazy::Library avformat(VGA_AVFORMAT_SONAME);
host::lazy::Library swscale(VGA_SWSCALE_SONAME);

// What the forwarders returning int name as their last argument, for when the real function cannot
// be reached. AVERROR makes the errno value negative, so a caller testing for a result below 0
// takes the ordinary failure path. It also differs from AVERROR(EAGAIN) and AVERROR_EOF, which
// avcodec_receive_packet uses for "no packet yet" and "drained"; either of those here would make a
// missing library look like normal progress. Forwarders returning a pointer name nullptr, the
// usual sign of a failed allocation or an unknown encoder, and the void ones leave the argument
// empty.
constexpr int kMissing = AVERROR(ENOSYS);

}  // namespace

namespace host::lazy {

// True only when all four libraries are there: with libswscale alone absent the answer is false,
// though encoders could still be looked up. True does not promise a particular encoder, as
// avcodec_find_encoder_by_name still returns nullptr for one that the installed libavcodec was
// built without.
bool VideoLibrariesLoad() {
  // Stops at the first library that fails, so the later ones are not asked for. The order runs
  // from libavutil, which the others depend on, upwards; the result would be the same in another
  // order.
  return avutil.Loaded() && avcodec.Loaded() && avformat.Loaded() && swscale.Loaded();
}

}  // namespace host::lazy

// clang-format off
VGA_LAZY_FUNCTION(avutil, void, av_dict_free, (AVDictionary** m), (m), )
VGA_LAZY_FUNCTION(avutil, int, av_dict_set, (AVDictionary** pm, const char* key, const char* value, int flags), (pm, key, value, flags), kMissing)
VGA_LAZY_FUNCTION(avutil, AVFrame*, av_frame_alloc, (void), (), nullptr)
VGA_LAZY_FUNCTION(avutil, void, av_frame_free, (AVFrame** frame), (frame), )
VGA_LAZY_FUNCTION(avutil, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align), kMissing)
VGA_LAZY_FUNCTION(avutil, int, av_frame_make_writable, (AVFrame* frame), (frame), kMissing)
VGA_LAZY_FUNCTION(avutil, void, av_free, (void* pointer), (pointer), )
VGA_LAZY_FUNCTION(avutil, void, av_freep, (void* pointer), (pointer), )
VGA_LAZY_FUNCTION(avutil, int, av_log_format_line2, (void* object, int level, const char* format, va_list arguments, char* line, int size, int* prefix), (object, level, format, arguments, line, size, prefix), kMissing)
VGA_LAZY_FUNCTION(avutil, void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback), )
VGA_LAZY_FUNCTION(avutil, void*, av_malloc, (size_t size), (size), nullptr)
VGA_LAZY_FUNCTION(avutil, int, av_strerror, (int code, char* text, size_t size), (code, text, size), kMissing)

VGA_LAZY_FUNCTION(avcodec, AVPacket*, av_packet_alloc, (void), (), nullptr)
VGA_LAZY_FUNCTION(avcodec, void, av_packet_free, (AVPacket** packet), (packet), )
VGA_LAZY_FUNCTION(avcodec, void, av_packet_rescale_ts, (AVPacket* packet, AVRational from, AVRational to), (packet, from, to), )
VGA_LAZY_FUNCTION(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
VGA_LAZY_FUNCTION(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name), nullptr)
VGA_LAZY_FUNCTION(avcodec, void, avcodec_free_context, (AVCodecContext** context), (context), )
VGA_LAZY_FUNCTION(avcodec, int, avcodec_open2, (AVCodecContext* context, const AVCodec* codec, AVDictionary** options), (context, codec, options), kMissing)
VGA_LAZY_FUNCTION(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters* parameters, const AVCodecContext* context), (parameters, context), kMissing)
VGA_LAZY_FUNCTION(avcodec, int, avcodec_receive_packet, (AVCodecContext* context, AVPacket* packet), (context, packet), kMissing)
VGA_LAZY_FUNCTION(avcodec, int, avcodec_send_frame, (AVCodecContext* context, const AVFrame* frame), (context, frame), kMissing)

VGA_LAZY_FUNCTION(avformat, int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* packet), (s, packet), kMissing)
VGA_LAZY_FUNCTION(avformat, int, av_write_trailer, (AVFormatContext* s), (s), kMissing)
VGA_LAZY_FUNCTION(avformat, int, avformat_alloc_output_context2, (AVFormatContext** context, const AVOutputFormat* format, const char* name, const char* file), (context, format, name, file), kMissing)
VGA_LAZY_FUNCTION(avformat, void, avformat_free_context, (AVFormatContext* s), (s), )
VGA_LAZY_FUNCTION(avformat, AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* codec), (s, codec), nullptr)
VGA_LAZY_FUNCTION(avformat, int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options), kMissing)
VGA_LAZY_FUNCTION(avformat, AVIOContext*, avio_alloc_context, (unsigned char* buffer, int size, int writing, void* opaque, int (*read)(void*, uint8_t*, int), int (*write)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)), (buffer, size, writing, opaque, read, write, seek), nullptr)
VGA_LAZY_FUNCTION(avformat, void, avio_context_free, (AVIOContext** s), (s), )
VGA_LAZY_FUNCTION(avformat, void, avio_flush, (AVIOContext* s), (s), )

VGA_LAZY_FUNCTION(swscale, void, sws_freeContext, (struct SwsContext* context), (context), )
VGA_LAZY_FUNCTION(swscale, const int*, sws_getCoefficients, (int colourspace), (colourspace), nullptr)
VGA_LAZY_FUNCTION(swscale, struct SwsContext*, sws_getContext, (int sourceWidth, int sourceHeight, enum AVPixelFormat sourceFormat, int width, int height, enum AVPixelFormat format, int flags, SwsFilter* sourceFilter, SwsFilter* filter, const double* parameters), (sourceWidth, sourceHeight, sourceFormat, width, height, format, flags, sourceFilter, filter, parameters), nullptr)
VGA_LAZY_FUNCTION(swscale, int, sws_scale, (struct SwsContext* context, const uint8_t* const source[], const int sourceStride[], int sliceY, int sliceHeight, uint8_t* const destination[], const int stride[]), (context, source, sourceStride, sliceY, sliceHeight, destination, stride), kMissing)
VGA_LAZY_FUNCTION(swscale, int, sws_setColorspaceDetails, (struct SwsContext* context, const int inverse[4], int sourceRange, const int table[4], int range, int brightness, int contrast, int saturation), (context, inverse, sourceRange, table, range, brightness, contrast, saturation), kMissing)
// clang-format on
