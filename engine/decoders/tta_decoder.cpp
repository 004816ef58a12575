// TTA: the header and seek table are read here (after any ID3v2 tag), frames are
// located through the table and decoded one by one with FFmpeg's TTA decoder.
// 8-bit files come out unsigned, 16-bit as they are, 24-bit at 24 bits.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "engine/decoders/ffmpeg_input.h"
#include "media/id3v2_header.h"
#include "platform/byte_order.h"

namespace lyravox {

namespace {

constexpr int kHeaderSize = 22;

class TtaDecoder final : public Decoder {
 public:
  bool Open(TextFileReader& reader, StreamInfo* info) {
    reader_ = &reader;
    int64_t size = reader.Size();
    uint8_t head[kHeaderSize];
    if (reader.Read(head, 10) != 10) return false;
    const int64_t tag = static_cast<int64_t>(Id3v2TagSize(std::span<const uint8_t>(head, 10)));
    if (!reader.Seek(tag) || reader.Read(head, kHeaderSize) != kHeaderSize) return false;
    if (std::memcmp(head, "TTA1", 4) != 0) return false;
    uint32_t type = Le16(head + 4);
    channels_ = int(Le16(head + 6));
    bits_ = int(Le16(head + 8));
    uint32_t rate = Le32(head + 10);
    uint32_t samples = Le32(head + 14);
    // Format 2 is encrypted, which needs a password.
    if (type != 1 || channels_ < 1 || channels_ > 8 || rate == 0 || rate > 1000000) return false;
    if (bits_ != 8 && bits_ != 16 && bits_ != 24) return false;
    frame_length_ = uint64_t(rate) * 256 / 245;
    uint64_t frames = (uint64_t(samples) + frame_length_ - 1) / frame_length_;
    // The seek table (4 bytes a frame and a CRC) must fit in the file.
    if (frames == 0 || tag + kHeaderSize + 4 * int64_t(frames) + 4 > size) return false;
    std::vector<uint8_t> table(size_t(frames) * 4);
    if (reader.Read(table.data(), table.size()) != table.size()) return false;
    // Frame i starts at offsets_[i]; a size that runs past the file ends the
    // table there, so a truncated file plays its whole frames.
    uint64_t offset = uint64_t(tag) + 4 * frames + 26;
    offsets_.push_back(offset);
    uint64_t max_frame = frame_length_ * channels_ * 4 + 1024;
    for (uint64_t i = 0; i < frames; ++i) {
      uint32_t frame_size = Le32(&table[i * 4]);
      if (frame_size == 0 || frame_size > max_frame || offset + frame_size > uint64_t(size)) break;
      offset += frame_size;
      offsets_.push_back(offset);
    }

    codec_ = OpenFfmpegCodec("tta", int(rate), channels_, std::span<const uint8_t>(head, kHeaderSize));
    if (!codec_) return false;

    SetFormat(rate, uint16_t(channels_), uint16_t(bits_), 0);
    total_frames = samples;
    if (info) {
      info->SetName(u"TTA");
      info->sample_rate = int32_t(rate);
      info->channel_mode = channels_ == 1 ? kMono : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    if (next_ + 1 >= offsets_.size()) return false;
    uint64_t begin = offsets_[next_], end = offsets_[next_ + 1];
    ++next_;
    frame_.resize(size_t(end - begin));
    if (!reader_->Seek(int64_t(begin)) || reader_->Read(frame_.data(), frame_.size()) != frame_.size()) return false;
    // A damaged frame decodes to nothing; the next one goes on.
    MediaPacket packet;
    packet.data = frame_.data();
    packet.size = int(frame_.size());
    codec_->Decode(&packet, bits_, pcm);
    return true;
  }

  // Frames decode independently: go to the frame holding the target and drop
  // the samples before it.
  bool SeekFrame(uint64_t frame) override {
    uint64_t index = frame / frame_length_;
    if (index + 1 >= offsets_.size()) return frame == uint64_t(total_frames) && SeekToEnd();
    codec_->Flush();
    next_ = size_t(index);
    skip_bytes_ = (frame - index * frame_length_) * block_align;
    return true;
  }

 private:
  bool SeekToEnd() {
    next_ = offsets_.size();
    return true;
  }

  TextFileReader* reader_ = nullptr;
  std::unique_ptr<AudioCodec> codec_;
  std::vector<uint8_t> frame_;  // the bytes of the frame being decoded
  std::vector<uint64_t> offsets_;
  size_t next_ = 0;
  uint64_t frame_length_ = 1;
  int channels_ = 2;
  int bits_ = 16;
};

}  // namespace

std::unique_ptr<Decoder> OpenTtaDecoder(TextFileReader& reader, StreamInfo* info) {
  auto d = std::make_unique<TtaDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
