// Monkey's Audio through FFmpeg's APE demuxer and decoder, at the file's own
// sample width.
#include <algorithm>
#include <cstdint>

#include "engine/decoders/decoders.h"

#include "engine/decoders/ffmpeg_input.h"

namespace lyravox {

namespace {

// PCM bytes gathered per refill.
constexpr size_t kRefillBytes = 16384;

class ApeDecoder final : public Decoder {
 public:
  bool Open(TextFileReader& reader, StreamInfo* info) {
    if (!input_.Open(reader, "ape")) return false;
    AVFormatContext* ctx = input_.context();
    stream_ = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) return false;
    AVStream* st = ctx->streams[stream_];
    const AVCodecParameters* par = st->codecpar;
    int channels = par->ch_layout.nb_channels;
    bits_ = par->bits_per_raw_sample ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    if (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) return false;
    if (channels < 1 || channels > 32 || par->sample_rate <= 0) return false;
    if (!codec_.Open(par)) return false;
    SetFormat(uint32_t(par->sample_rate), uint16_t(channels), uint16_t(bits_), 0);
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
      total_frames = uint32_t(std::min<int64_t>(av_rescale_q(st->duration, st->time_base, {1, par->sample_rate}), UINT32_MAX));
    rate_ = par->sample_rate;
    if (info) {
      info->SetName(u"APE");
      info->sample_rate = par->sample_rate;
      info->channel_mode = channels == 1 ? kMono : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    while (pcm.size() < kRefillBytes) {
      if (!input_.ReadPacket(stream_, packet_.packet)) {
        codec_.Decode(nullptr, bits_, pcm);
        return false;
      }
      AlignAfterSeek();
      codec_.Decode(packet_.packet, bits_, pcm);
    }
    return true;
  }

  bool SeekFrame(uint64_t frame) override {
    AVStream* st = input_.context()->streams[stream_];
    int64_t ts = av_rescale_q(int64_t(frame), {1, rate_}, st->time_base);
    if (av_seek_frame(input_.context(), stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    codec_.Flush();
    want_ = int64_t(frame);
    return true;
  }

 private:
  // The demuxer lands on the frame at or before the target; drop up to it.
  void AlignAfterSeek() {
    if (want_ < 0) return;
    AVPacket* p = packet_.packet;
    if (p->pts != AV_NOPTS_VALUE) {
      int64_t at = av_rescale_q(p->pts, input_.context()->streams[stream_]->time_base, {1, rate_});
      if (at < want_) skip_bytes_ = uint64_t(want_ - at) * block_align;
    }
    want_ = -1;
  }

  FfmpegInput input_;
  FfmpegAudioDecoder codec_;
  PacketHolder packet_;
  int stream_ = -1;
  int bits_ = 16;
  int rate_ = 44100;
  int64_t want_ = -1;
};

}  // namespace

std::unique_ptr<Decoder> OpenApeDecoder(TextFileReader& reader, StreamInfo* info) {
  auto d = std::make_unique<ApeDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
