#include "engine/decoders/ffmpeg_input.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "io/text_file_reader.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace lyravox {

namespace {
constexpr int kIoBufferSize = 32768;

// Damaged files are expected; FFmpeg's complaints about them go nowhere.
void QuietLogging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
}  // namespace

FfmpegInput::~FfmpegInput() {
  if (format_) avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

int FfmpegInput::Read(void* opaque, uint8_t* buffer, int size) {
  auto* reader = static_cast<TextFileReader*>(opaque);
  size_t n = reader->Read(buffer, size_t(std::max(size, 0)));
  return n == 0 ? AVERROR_EOF : int(n);
}

int64_t FfmpegInput::Seek(void* opaque, int64_t offset, int whence) {
  auto* reader = static_cast<TextFileReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return reader->Size();
  SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::kCurrent : whence == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
  if (!reader->Seek(offset, origin)) return -1;
  return reader->Tell();
}

bool FfmpegInput::Open(TextFileReader& reader, const char* format_name) {
  QuietLogging();
  reader_ = &reader;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, reader_, &FfmpegInput::Read, nullptr, &FfmpegInput::Seek);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  format_ = avformat_alloc_context();
  if (!format_) return false;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  const AVInputFormat* input_format = format_name ? av_find_input_format(format_name) : nullptr;
  if (format_name && !input_format) return false;
  if (avformat_open_input(&format_, nullptr, input_format, nullptr) < 0) {
    format_ = nullptr;  // freed by avformat_open_input on failure
    return false;
  }
  return avformat_find_stream_info(format_, nullptr) >= 0;
}

bool FfmpegInput::ReadPacket(int stream, AVPacket* packet) {
  while (true) {
    av_packet_unref(packet);
    if (av_read_frame(format_, packet) < 0) return false;
    if (packet->stream_index == stream) return true;
  }
}

FfmpegAudioDecoder::~FfmpegAudioDecoder() {
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
}

bool FfmpegAudioDecoder::Open(const AVCodecParameters* params) {
  QuietLogging();
  const AVCodec* codec = avcodec_find_decoder(params->codec_id);
  if (!codec) return false;
  codec_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  if (!codec_ || !frame_) return false;
  if (avcodec_parameters_to_context(codec_, params) < 0) return false;
  codec_->thread_count = 1;
  return avcodec_open2(codec_, codec, nullptr) >= 0;
}

bool FfmpegAudioDecoder::Decode(const AVPacket* packet, int out_bits, PcmBuffer& pcm) {
  int sent = avcodec_send_packet(codec_, packet);
  if (sent == AVERROR_EOF) return false;
  // A rejected packet is skipped; the frames already queued still come out.
  while (true) {
    int r = avcodec_receive_frame(codec_, frame_);
    if (r == AVERROR(EAGAIN)) return true;
    if (r < 0) return packet != nullptr && r != AVERROR_EOF;
    AppendFramePcm(frame_, out_bits, pcm);
    av_frame_unref(frame_);
  }
}

void FfmpegAudioDecoder::Flush() {
  if (codec_) avcodec_flush_buffers(codec_);
}

namespace {

// One sample as a signed value scaled to 32 bits (8-bit unsigned centred).
inline int32_t SampleAt(const AVFrame* f, AVSampleFormat fmt, int channel, int index, int channels) {
  bool planar = av_sample_fmt_is_planar(fmt);
  const uint8_t* base = planar ? f->extended_data[channel] : f->extended_data[0];
  int i = planar ? index : index * channels + channel;
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8: return (int32_t(base[i]) - 128) * (1 << 24);
    case AV_SAMPLE_FMT_S16: return int32_t(reinterpret_cast<const int16_t*>(base)[i]) * (1 << 16);
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(base)[i];
    case AV_SAMPLE_FMT_FLT: {
      float v = reinterpret_cast<const float*>(base)[i] * 2147483648.0f;
      return v >= 2147483647.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : int32_t(v);
    }
    case AV_SAMPLE_FMT_DBL: {
      double v = reinterpret_cast<const double*>(base)[i] * 2147483648.0;
      return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
    }
    default: return 0;
  }
}

}  // namespace

void AppendFramePcm(const AVFrame* frame, int out_bits, PcmBuffer& pcm) {
  auto fmt = AVSampleFormat(frame->format);
  int channels = frame->ch_layout.nb_channels;
  int samples = frame->nb_samples;
  if (channels <= 0 || samples <= 0) return;
  int bytes = out_bits / 8;
  size_t start = pcm.size();
  pcm.resize(start + size_t(samples) * channels * bytes);
  uint8_t* out = pcm.data() + start;
  // The common cases (packed or planar 16-bit to 16-bit) copy directly.
  if (out_bits == 16 && fmt == AV_SAMPLE_FMT_S16) {
    std::memcpy(out, frame->extended_data[0], size_t(samples) * channels * 2);
    return;
  }
  if (out_bits == 16 && fmt == AV_SAMPLE_FMT_S16P) {
    auto* o = reinterpret_cast<int16_t*>(out);
    for (int c = 0; c < channels; ++c) {
      auto* in = reinterpret_cast<const int16_t*>(frame->extended_data[c]);
      for (int i = 0; i < samples; ++i) o[i * channels + c] = in[i];
    }
    return;
  }
  for (int i = 0; i < samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      int32_t v = SampleAt(frame, fmt, c, i, channels);
      switch (out_bits) {
        case 8: *out++ = uint8_t((v >> 24) + 128); break;
        case 16: {
          auto s = int16_t(v >> 16);
          *out++ = uint8_t(s);
          *out++ = uint8_t(s >> 8);
          break;
        }
        case 24: {
          int32_t s = v >> 8;
          *out++ = uint8_t(s);
          *out++ = uint8_t(s >> 8);
          *out++ = uint8_t(s >> 16);
          break;
        }
        default:
          *out++ = uint8_t(v);
          *out++ = uint8_t(v >> 8);
          *out++ = uint8_t(v >> 16);
          *out++ = uint8_t(v >> 24);
      }
    }
  }
}

}  // namespace lyravox
