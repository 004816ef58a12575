// AAC through FAAD2: MP4 files through FFmpeg's MP4 reader over our reader,
// bare streams (ADTS, ADIF, headerless) framed by engine/aac_stream. At most
// two channels come out; more are folded into two.
#include <neaacdec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "io/text_file_reader.h"
#include "engine/aac_stream.h"
#include "engine/decoders/decoders.h"
#include "engine/decoders/ffmpeg_input.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Bytes a bare stream without a length claims: in effect endless.
constexpr uint64_t kEndlessBytes = 2147483611;
// Files smaller than this disable the seek bar.
constexpr int64_t kSeekableMinSize = 65536;
constexpr int kFrameLength = 1024;

inline int16_t Clip16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Appends one decoded frame as out_channels (1 or 2) channels. More than two
// are folded: left = L + C/2 + SL/2 + BL/2 (+ BC/2), right likewise, LFE dropped.
void AppendFrame(const int16_t* s, const NeAACDecFrameInfo& fi, int out_channels, PcmBuffer& pcm) {
  int ch = fi.channels;
  if (ch <= 0) return;
  size_t frames = fi.samples / size_t(ch);
  size_t start = pcm.size();
  pcm.resize(start + frames * out_channels * 2);
  auto* o = reinterpret_cast<int16_t*>(pcm.data() + start);
  if (ch == out_channels) {
    std::memcpy(o, s, frames * ch * 2);
    return;
  }
  if (ch == 1) {  // to stereo
    for (size_t i = 0; i < frames; ++i) o[2 * i] = o[2 * i + 1] = s[i];
    return;
  }
  if (ch == 2) {  // to mono
    for (size_t i = 0; i < frames; ++i) o[i] = int16_t((s[2 * i] + s[2 * i + 1]) / 2);
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    const int16_t* f = s + i * ch;
    int32_t left = 0, right = 0;
    for (int c = 0; c < ch && c < 64; ++c) {
      int32_t v = f[c];
      switch (fi.channel_position[c]) {
        case FRONT_CHANNEL_LEFT: left += v; break;
        case FRONT_CHANNEL_RIGHT: right += v; break;
        case FRONT_CHANNEL_CENTER:
        case BACK_CHANNEL_CENTER: left += v / 2; right += v / 2; break;
        case SIDE_CHANNEL_LEFT:
        case BACK_CHANNEL_LEFT: left += v / 2; break;
        case SIDE_CHANNEL_RIGHT:
        case BACK_CHANNEL_RIGHT: right += v / 2; break;
        default: break;  // LFE and unknown positions
      }
    }
    if (out_channels == 2) {
      o[2 * i] = Clip16(left);
      o[2 * i + 1] = Clip16(right);
    } else {
      o[i] = Clip16((left + right) / 2);
    }
  }
}

NeAACDecHandle OpenFaad() {
  NeAACDecHandle h = Faad()->NeAACDecOpen();
  if (!h) return nullptr;
  NeAACDecConfigurationPtr config = Faad()->NeAACDecGetCurrentConfiguration(h);
  config->outputFormat = FAAD_FMT_16BIT;
  config->downMatrix = 0;
  Faad()->NeAACDecSetConfiguration(h, config);
  return h;
}

// FAAD2 withholds the output of the first frame a decoder sees (its frame
// counter starts at 0), so a stream would lose a whole frame and every later
// sample would come one frame early. Telling it that it is past the first frame
// keeps that output; where the first frame is only a warm-up after a seek, the
// callers drop it themselves.
void KeepFirstFrame(NeAACDecHandle h) { Faad()->NeAACDecPostSeekReset(h, 1); }

class AacDecoder final : public Decoder {
 public:
  ~AacDecoder() override {
    if (faad_) Faad()->NeAACDecClose(faad_);
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    reader_ = &reader;
    info_ = info;
    uint8_t head[8] = {};
    size_t n = reader.Read(head, sizeof head);
    if (!reader.Seek(0)) return false;
    is_mp4_ = n == 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
    return is_mp4_ ? OpenMp4() : OpenBare();
  }

  uint64_t TotalBytes() const override { return kind_ == Kind::kRaw ? kEndlessBytes : Decoder::TotalBytes(); }

 protected:
  bool Decode(PcmBuffer& pcm) override { return is_mp4_ ? DecodeMp4(pcm) : DecodeBare(pcm); }
  bool SeekFrame(uint64_t frame) override { return is_mp4_ ? SeekMp4(frame) : SeekBare(frame); }

 private:
  enum class Kind { kMp4, kAdts, kAdif, kRaw };

  void SetOutput(unsigned long rate, unsigned char channels) {
    out_channels_ = std::min<int>(channels, 2);
    rate_ = rate;
    SetFormat(uint32_t(rate), uint16_t(out_channels_), 16, 0);
    if (info_) info_->sample_rate = int32_t(rate);
  }

  // ---- MP4 ----

  bool OpenMp4() {
    kind_ = Kind::kMp4;
    mp4_ = OpenFfmpegDemuxer(*reader_, "mov");
    if (!mp4_) return false;
    // The first track, in container order, that carries an AAC configuration.
    MediaStream st;
    for (int i = 0; i < mp4_->StreamCount() && stream_ < 0; ++i) {
      st = mp4_->Stream(i);
      mp4AudioSpecificConfig asc{};
      if (st.audio && std::strcmp(st.codec, "aac") == 0 && !st.extradata.empty() &&
          Faad()->NeAACDecAudioSpecificConfig(const_cast<uint8_t*>(st.extradata.data()), st.extradata.size(),
                                              &asc) == 0)
        stream_ = i;
    }
    if (stream_ < 0) return false;
    mp4_->Select(stream_);
    faad_ = OpenFaad();
    unsigned long rate = 0;
    unsigned char channels = 0;
    uint8_t* config = const_cast<uint8_t*>(st.extradata.data());
    if (!faad_ || Faad()->NeAACDecInit2(faad_, config, st.extradata.size(), &rate, &channels) < 0)
      return false;
    if (rate == 0 || channels == 0) return false;
    KeepFirstFrame(faad_);
    SetOutput(rate, channels);
    total_frames = uint32_t(std::min<int64_t>(mp4_->Length(stream_, int(rate)), UINT32_MAX));
    if (info_) {
      info_->SetName(u"MP4");
      info_->bitrate = int32_t(st.bit_rate / 1000);
    }
    return true;
  }

  // The output of a packet starts at the packet's time; FAAD gives nothing for
  // the first frame after (re)starting, and anything before want_ is dropped,
  // which removes the encoder's priming samples and lands seeks exactly.
  bool DecodeMp4(PcmBuffer& pcm) {
    MediaPacket p;
    while (true) {
      if (!mp4_->ReadPacket(stream_, int(rate_), &p)) return false;
      int64_t at = p.time != kNoMediaTime ? p.time : want_;
      NeAACDecFrameInfo fi{};
      auto* s = static_cast<int16_t*>(Faad()->NeAACDecDecode(faad_, &fi, const_cast<uint8_t*>(p.data), p.size));
      if (fi.error || !s || fi.samples == 0 || fi.channels == 0) continue;
      size_t start = pcm.size();
      AppendFrame(s, fi, out_channels_, pcm);
      int64_t frames = int64_t((pcm.size() - start) / block_align);
      if (at < want_) {
        int64_t drop = std::min(want_ - at, frames);
        pcm.erase(pcm.begin() + ptrdiff_t(start), pcm.begin() + ptrdiff_t(start + drop * block_align));
        if (drop == frames) continue;
      }
      want_ = std::max(want_, at + frames);
      return true;
    }
  }

  bool SeekMp4(uint64_t frame) {
    // Start a few frames early: the first frame decoded after the jump has no
    // overlap to add and lies before want_, so it is dropped, and the frame
    // holding the target then decodes with its overlap in place. A target near
    // the start lands on the first packet, whose output is kept as at open.
    // (The first packets lie before 0: a negative time lands on the first.)
    int64_t early = int64_t(frame) - 4 * kFrameLength;
    if (!mp4_->Seek(stream_, early, int(rate_))) return false;
    KeepFirstFrame(faad_);
    want_ = int64_t(frame);
    return true;
  }

  // ---- Bare streams ----

  bool OpenBare() {
    input_.emplace(*reader_);
    AacInputBuffer& in = *input_;
    in.Refill();
    size_t tag = Id3v2TagSize(in.view());
    if (tag > 0) {
      tag_skip_ = int64_t(tag);
      if (tag <= in.buffered()) {
        in.Consume(tag);
        in.Refill();
      } else {
        if (!reader_->Seek(tag_skip_)) return false;
        in.Reset();
        in.Refill();
      }
    }
    double duration = 0;
    int32_t core_rate = 0;
    if (IsAdtsSync(in.view())) {
      kind_ = Kind::kAdts;
      AdtsScanResult scan = ScanAdts(in);
      frame_table_ = std::move(scan.frame_table);
      duration = scan.duration;
      core_rate = scan.sample_rate;
      if (!reader_->Seek(tag_skip_)) return false;
      in.Reset();
      in.Refill();
      if (info_) {
        info_->SetName(u"AAC ADTS");
        info_->bitrate = scan.bitrate;
      }
    } else if (in.buffered() >= 4 && std::memcmp(in.data(), "ADIF", 4) == 0) {
      kind_ = Kind::kAdif;
      uint32_t bitrate = AdifBitrate(in.view());
      int64_t size = reader_->Size();
      if (bitrate > 0 && size > 0) duration = double(size) * 8.0 / bitrate + 0.5;
      if (info_) {
        info_->SetName(u"AAC ADIF");
        info_->bitrate = int32_t(std::lround(bitrate / 1000.0));
      }
    } else {
      kind_ = Kind::kRaw;
      if (info_) {
        info_->SetName(u"AAC RAW");
        info_->length_unknown = true;
      }
    }
    if (!InitBare()) return false;
    // With SBR the decoder runs at twice the rate the headers state, and each
    // frame gives twice the samples.
    if (core_rate > 0 && rate_ == 2 * unsigned(core_rate)) output_frame_length_ = 2 * kFrameLength;
    if (kind_ == Kind::kRaw) {
      total_frames = uint32_t(kEndlessBytes / block_align);
    } else {
      total_frames = uint32_t(std::min<double>(double(rate_) * duration, UINT32_MAX));
    }
    if (reader_->Size() < kSeekableMinSize && info_) info_->seekable = false;
    return true;
  }

  // A fresh FAAD2 decoder on the window's data.
  bool InitBare() {
    if (faad_) Faad()->NeAACDecClose(faad_);
    faad_ = OpenFaad();
    if (!faad_ || input_->buffered() == 0) return false;
    unsigned long rate = 0;
    unsigned char channels = 0;
    long used = Faad()->NeAACDecInit(faad_, const_cast<uint8_t*>(input_->data()), input_->buffered(), &rate, &channels);
    if (used < 0 || rate == 0 || channels == 0) return false;
    KeepFirstFrame(faad_);
    if (rate_ == 0) SetOutput(rate, channels);
    input_->Consume(size_t(used));
    input_->Refill();
    return true;
  }

  bool DecodeBare(PcmBuffer& pcm) {
    AacInputBuffer& in = *input_;
    while (in.buffered() > 0) {
      NeAACDecFrameInfo fi{};
      uint8_t* data = const_cast<uint8_t*>(in.data());
      auto* s = static_cast<int16_t*>(Faad()->NeAACDecDecode(faad_, &fi, data, in.buffered()));
      if (fi.bytesconsumed > 0) {
        in.Consume(fi.bytesconsumed);
      } else if (fi.error) {
        // Nothing taken: skip to the next ADTS header, or give up on other
        // streams, which have no sync to find.
        if (kind_ != Kind::kAdts) return false;
        size_t skip = 1;
        while (skip < in.buffered() && !IsAdtsSync(in.view().subspan(skip))) ++skip;
        in.Consume(skip);
      }
      in.Refill();
      if (!fi.error && s && fi.samples > 0 && fi.channels > 0) {
        AppendFrame(s, fi, out_channels_, pcm);
        return true;
      }
    }
    return false;
  }

  // Frame K of an ADTS stream through the frame table. Decoding restarts one
  // frame before it and that warm-up frame's output (it lacks the overlap of
  // the frame before) is skipped with the rest, so the output continues exactly
  // as it would have without the seek.
  bool SeekBare(uint64_t frame) {
    if (kind_ != Kind::kAdts || frame_table_.empty()) return false;
    uint64_t k = frame / output_frame_length_;
    if (k >= frame_table_.size()) return false;
    uint64_t first = k == 0 ? 0 : k - 1;
    int64_t begin = tag_skip_ + (first == 0 ? 0 : int64_t(frame_table_[first - 1]));
    if (!reader_->Seek(begin)) return false;
    input_->Reset();
    input_->Refill();
    if (!InitBare()) return false;
    skip_bytes_ = (frame - first * output_frame_length_) * block_align;
    return true;
  }

  TextFileReader* reader_ = nullptr;
  StreamInfo* info_ = nullptr;
  bool is_mp4_ = false;
  Kind kind_ = Kind::kRaw;
  NeAACDecHandle faad_ = nullptr;
  unsigned long rate_ = 0;
  int out_channels_ = 2;
  // MP4
  std::unique_ptr<MediaDemuxer> mp4_;
  int stream_ = -1;
  int64_t want_ = 0;
  // bare streams
  std::optional<AacInputBuffer> input_;
  int64_t tag_skip_ = 0;
  std::vector<uint32_t> frame_table_;
  uint64_t output_frame_length_ = kFrameLength;
};

}  // namespace

std::unique_ptr<Decoder> OpenAacDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!Faad()) return nullptr;  // the library is missing here
  auto d = std::make_unique<AacDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
