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
  // Accepts only 8, 16, 24 or 32 bits and 1 to 32 channels, and keeps the source's own sample
  // width.
  bool Open(TextFileReader& reader, StreamInfo* info) {
    input_ = OpenFfmpegDemuxer(reader, "ape");
    if (!input_) return false;
    stream_ = input_->BestAudioStream();
    if (stream_ < 0) return false;
    const MediaStream st = input_->Stream(stream_);
    int channels = st.channels;
    bits_ = st.bits;
    if (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) return false;
    if (channels < 1 || channels > 32 || st.sample_rate <= 0) return false;
    codec_ = input_->OpenCodec(stream_);
    if (!codec_) return false;
    SetFormat(uint32_t(st.sample_rate), uint16_t(channels), uint16_t(bits_), 0);
    total_frames = uint32_t(std::min<int64_t>(input_->Length(stream_, st.sample_rate), UINT32_MAX));
    // Kept so that packet times and seek targets are expressed in frames at this rate.
    rate_ = st.sample_rate;
    if (info) {
      info->SetName(u"APE");
      info->sample_rate = st.sample_rate;
      info->channel_mode = channels == 1 ? kMono : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    // Gathers packets until at least kRefillBytes of PCM are buffered. When packets run out, a
    // last Decode call without a packet is made before reporting the end.
    while (pcm.size() < kRefillBytes) {
      if (!input_->ReadPacket(stream_, rate_, &packet_)) {
        codec_->Decode(nullptr, bits_, pcm);
        return false;
      }
      AlignAfterSeek();
      codec_->Decode(&packet_, bits_, pcm);
    }
    return true;
  }

  bool SeekFrame(uint64_t frame) override {
    if (!input_->Seek(stream_, int64_t(frame), rate_)) return false;
    codec_->Flush();
    // The next packet read uses want_ to trim whatever lies before the target.
    want_ = int64_t(frame);
    return true;
  }

 private:
  // The demuxer lands on the frame at or before the target; drop up to it.
  void AlignAfterSeek() {
    if (want_ < 0) return;
    int64_t at = packet_.time;
    // With want_ 10000, a packet at 9216 and block_align 4, skip_bytes_ becomes 784 * 4 = 3136.
    // Setting want_ to -1 means no trim is pending.
    if (at != kNoMediaTime && at < want_) skip_bytes_ = uint64_t(want_ - at) * block_align;
    want_ = -1;
  }

  std::unique_ptr<MediaDemuxer> input_;
  std::unique_ptr<AudioCodec> codec_;
  MediaPacket packet_;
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
