// FFmpeg's demuxers and audio codecs for the own decoders that use them: the
// container readers of MP4 and Monkey's Audio, the codecs of Monkey's Audio and
// TTA. Bytes come from the program through a ByteSource.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/ffmpeg/ffmpeg_parts.h"

namespace lyravox::ffmpeg {

namespace {

// One sample as a signed value scaled to 32 bits (8-bit unsigned centred).
inline int32_t SampleAt(const AVFrame* f, AVSampleFormat fmt, int channel, int index, int channels) {
  // Planar formats keep each channel in its own plane indexed by sample; packed formats
  // interleave, so in stereo channel 1 of sample 3 is element 3*2+1 = 7 of plane 0.
  bool planar = av_sample_fmt_is_planar(fmt);
  const uint8_t* base = planar ? f->extended_data[channel] : f->extended_data[0];
  int i = planar ? index : index * channels + channel;
  // The planar variants map to their packed forms, so one case serves both layouts.
  switch (av_get_packed_sample_fmt(fmt)) {
    // Unsigned 8-bit is centred on 128: 0 becomes -128<<24 (INT32_MIN) and 255 becomes 127<<24.
    case AV_SAMPLE_FMT_U8: return (int32_t(base[i]) - 128) * (1 << 24);
    case AV_SAMPLE_FMT_S16: return int32_t(reinterpret_cast<const int16_t*>(base)[i]) * (1 << 16);
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(base)[i];
    case AV_SAMPLE_FMT_FLT: {
      // Full scale ±1.0 maps to ±2^31; values at or beyond full scale clamp to INT32_MAX or
      // INT32_MIN rather than being converted out of range.
      float v = reinterpret_cast<const float*>(base)[i] * 2147483648.0f;
      return v >= 2147483647.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : int32_t(v);
    }
    case AV_SAMPLE_FMT_DBL: {
      double v = reinterpret_cast<const double*>(base)[i] * 2147483648.0;
      return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
    }
    // Any other sample format gives silence.
    default: return 0;
  }
}

void AppendFramePcm(const AVFrame* frame, int out_bits, PcmBuffer& pcm) {
  auto fmt = AVSampleFormat(frame->format);
  int channels = frame->ch_layout.nb_channels;
  int samples = frame->nb_samples;
  // An empty frame appends nothing.
  if (channels <= 0 || samples <= 0) return;
  int bytes = out_bits / 8;
  size_t start = pcm.size();
  // Grows pcm by samples*channels*bytes: 1024 stereo samples at 24 bits add 6144 bytes.
  pcm.resize(start + size_t(samples) * channels * bytes);
  uint8_t* out = pcm.data() + start;
  // The common cases (packed or planar 16-bit to 16-bit) copy directly.
  if (out_bits == 16 && fmt == AV_SAMPLE_FMT_S16) {
    // Packed 16-bit samples already have the output's interleaved layout.
    std::memcpy(out, frame->extended_data[0], size_t(samples) * channels * 2);
    return;
  }
  if (out_bits == 16 && fmt == AV_SAMPLE_FMT_S16P) {
    auto* o = reinterpret_cast<int16_t*>(out);
    for (int c = 0; c < channels; ++c) {
      auto* in = reinterpret_cast<const int16_t*>(frame->extended_data[c]);
      // Interleaves the planes: channel c of sample i goes to element i*channels+c.
      for (int i = 0; i < samples; ++i) o[i * channels + c] = in[i];
    }
    return;
  }
  for (int i = 0; i < samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      int32_t v = SampleAt(frame, fmt, c, i, channels);
      switch (out_bits) {
        // The top 8 bits return to the unsigned form centred on 128.
        case 8: *out++ = uint8_t((v >> 24) + 128); break;
        case 16: {
          // The top 16 bits are written low byte first.
          auto s = int16_t(v >> 16);
          *out++ = uint8_t(s);
          *out++ = uint8_t(s >> 8);
          break;
        }
        case 24: {
          // The top 24 bits are written as three bytes, low byte first.
          int32_t s = v >> 8;
          *out++ = uint8_t(s);
          *out++ = uint8_t(s >> 8);
          *out++ = uint8_t(s >> 16);
          break;
        }
        // Every other out_bits writes the full 32-bit value, low byte first.
        default:
          *out++ = uint8_t(v);
          *out++ = uint8_t(v >> 8);
          *out++ = uint8_t(v >> 16);
          *out++ = uint8_t(v >> 24);
      }
    }
  }
}


constexpr int kIoBufferSize = 32768;

class Codec final : public AudioCodec {
 public:
  // These frees take the pointer's address, accept members a failed Open left null, and reset them
  // to null.
  ~Codec() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
  }

  bool Open(const AVCodecParameters* params) {
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec) return false;
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) return false;
    if (avcodec_parameters_to_context(codec_, params) < 0) return false;
    codec_->thread_count = 1;
    return avcodec_open2(codec_, codec, nullptr) >= 0;
  }

  bool Decode(const MediaPacket* packet, int out_bits, PcmBuffer& pcm) override {
    const AVPacket* native = nullptr;
    // A null packet drains the decoder; a packet whose bytes cannot be copied fails the call.
    if (packet && !(native = Native(*packet))) return false;
    int sent = avcodec_send_packet(codec_, native);
    // AVERROR_EOF from the send means the decoder has already been drained.
    if (sent == AVERROR_EOF) return false;
    // A rejected packet is skipped; the frames already queued still come out.
    while (true) {
      int r = avcodec_receive_frame(codec_, frame_);
      if (r == AVERROR(EAGAIN)) return true;
      // While a packet is being fed, a decode error other than end of stream still returns true;
      // end of stream and every end of draining return false.
      if (r < 0) return packet != nullptr && r != AVERROR_EOF;
      AppendFramePcm(frame_, out_bits, pcm);
      av_frame_unref(frame_);
    }
  }

  void Flush() override { avcodec_flush_buffers(codec_); }

 private:
  // A demuxer's packet as it is; bytes of the program's own in a padded copy.
  const AVPacket* Native(const MediaPacket& packet) {
    // The demuxer's own packet is passed through uncopied; ReadPacket unrefs it, so it must be
    // decoded before the next ReadPacket.
    if (packet.native) return static_cast<const AVPacket*>(packet.native);
    av_packet_unref(packet_);
    // av_new_packet allocates the zeroed padding that decoders read past the data.
    if (av_new_packet(packet_, packet.size) < 0) return nullptr;
    std::memcpy(packet_->data, packet.data, size_t(packet.size));
    return packet_;
  }

  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;  // the copy of a packet that came as bytes
};

class Demuxer final : public MediaDemuxer {
 public:
  explicit Demuxer(ByteSource* source) : source_(source) {}
  ~Demuxer() override {
    av_packet_free(&packet_);
    // With AVFMT_FLAG_CUSTOM_IO, closing the input leaves pb alone, so the I/O context and its
    // current buffer are freed below; io_->buffer is used because FFmpeg may have replaced the
    // buffer first allocated.
    if (format_) avformat_close_input(&format_);
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
  }

  bool Open(const char* format_name) {
    packet_ = av_packet_alloc();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!packet_ || !buffer) {
      av_free(buffer);
      return false;
    }
    // Read-only (write flag 0, no write callback); the ByteSource is the opaque pointer handed to
    // Read and Seek.
    io_ = avio_alloc_context(buffer, kIoBufferSize, 0, source_.get(), &Demuxer::Read, nullptr, &Demuxer::Seek);
    if (!io_) {
      av_free(buffer);
      return false;
    }
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->pb = io_;
    // Marks pb as the caller's, so FFmpeg does not free it.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A null name lets FFmpeg probe the container from its first bytes.
    const AVInputFormat* input_format = format_name ? av_find_input_format(format_name) : nullptr;
    if (format_name && !input_format) return false;
    if (avformat_open_input(&format_, nullptr, input_format, nullptr) < 0) {
      format_ = nullptr;  // freed by avformat_open_input on failure
      return false;
    }
    // Reads ahead as needed to fill in each stream's codec parameters.
    return avformat_find_stream_info(format_, nullptr) >= 0;
  }

  int StreamCount() const override { return int(format_->nb_streams); }

  MediaStream Stream(int index) const override {
    const AVCodecParameters* par = format_->streams[index]->codecpar;
    MediaStream s;
    s.audio = par->codec_type == AVMEDIA_TYPE_AUDIO;
    s.codec = avcodec_get_name(par->codec_id);
    s.sample_rate = par->sample_rate;
    s.channels = par->ch_layout.nb_channels;
    // Prefers the raw sample width, then the coded one; 0 when neither is known.
    s.bits = par->bits_per_raw_sample ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    s.bit_rate = par->bit_rate;
    if (par->extradata && par->extradata_size > 0) s.extradata = {par->extradata, size_t(par->extradata_size)};
    return s;
  }

  // Negative (an AVERROR code) when there is no audio stream.
  int BestAudioStream() const override { return av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0); }

  void Select(int stream) override {
    // Discarded streams' packets are skipped by the demuxer; ReadPacket still filters by index.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (int(i) != stream) format_->streams[i]->discard = AVDISCARD_ALL;
  }

  int64_t Length(int stream, int rate) const override {
    const AVStream* st = format_->streams[stream];
    // An unknown or non-positive duration gives 0. Example: 441000 in time base 1/44100 at rate
    // 48000 gives 480000 frames.
    if (st->duration <= 0 || st->duration == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(st->duration, st->time_base, {1, rate});
  }

  bool ReadPacket(int stream, int rate, MediaPacket* packet) override {
    while (true) {
      av_packet_unref(packet_);
      // End of input and read errors both end the packets.
      if (av_read_frame(format_, packet_) < 0) return false;
      if (packet_->stream_index != stream) continue;
      packet->data = packet_->data;
      packet->size = packet_->size;
      // Rescales pts from the stream time base to frames at rate: pts 1500 in 1/1000 at 44100 is
      // 66150.
      packet->time = packet_->pts == AV_NOPTS_VALUE
                         ? kNoMediaTime
                         : av_rescale_q(packet_->pts, format_->streams[stream]->time_base, {1, rate});
      packet->native = packet_;
      return true;
    }
  }

  bool Seek(int stream, int64_t frame, int rate) override {
    // Converts the frame to a stream timestamp; AVSEEK_FLAG_BACKWARD lands at or before it, not
    // after.
    int64_t ts = av_rescale_q(frame, {1, rate}, format_->streams[stream]->time_base);
    return av_seek_frame(format_, stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
  }

  std::unique_ptr<AudioCodec> OpenCodec(int stream) override {
    auto codec = std::make_unique<Codec>();
    if (!codec->Open(format_->streams[stream]->codecpar)) return nullptr;
    return codec;
  }

 private:
  static int Read(void* opaque, uint8_t* buffer, int size) {
    size_t n = static_cast<ByteSource*>(opaque)->Read(buffer, size_t(std::max(size, 0)));
    // FFmpeg needs AVERROR_EOF, not 0, to see the end of input.
    return n == 0 ? AVERROR_EOF : int(n);
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(opaque);
    // AVSEEK_FORCE is only a hint flag and is stripped before whence is compared.
    whence &= ~AVSEEK_FORCE;
    // AVSEEK_SIZE asks for the total size without moving.
    if (whence == AVSEEK_SIZE) return source->Size();
    // Any whence other than SEEK_CUR or SEEK_END is passed on as SEEK_SET.
    return source->Seek(offset, whence == SEEK_CUR ? SEEK_CUR : whence == SEEK_END ? SEEK_END : SEEK_SET);
  }

  std::unique_ptr<ByteSource> source_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace

// The demuxer takes ownership of source, so it is deleted even when opening fails; on success the
// caller owns the returned demuxer.
MediaDemuxer* OpenDemuxer(ByteSource* source, const char* format_name) {
  auto demuxer = std::make_unique<Demuxer>(source);
  if (!demuxer->Open(format_name)) return nullptr;
  return demuxer.release();
}

// Builds codec parameters from an FFmpeg codec name, so an unknown name gives null; the caller
// owns the returned codec.
AudioCodec* OpenCodec(const char* name, int sample_rate, int channels, std::span<const uint8_t> extradata) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name);
  AVCodecParameters* par = descriptor ? avcodec_parameters_alloc() : nullptr;
  if (!par) return nullptr;
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  par->codec_id = descriptor->id;
  par->sample_rate = sample_rate;
  // Uses FFmpeg's default channel order for that count.
  av_channel_layout_default(&par->ch_layout, channels);
  bool ok = true;
  if (!extradata.empty()) {
    // The copy is followed by zeroed padding that decoders may read.
    par->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    ok = par->extradata != nullptr;
    if (ok) {
      std::memcpy(par->extradata, extradata.data(), extradata.size());
      par->extradata_size = int(extradata.size());
    }
  }
  auto codec = std::make_unique<Codec>();
  ok = ok && codec->Open(par);
  // avcodec_parameters_to_context copies the parameters, so they are freed whether or not the open
  // succeeded.
  avcodec_parameters_free(&par);
  return ok ? codec.release() : nullptr;
}

}  // namespace lyravox::ffmpeg
