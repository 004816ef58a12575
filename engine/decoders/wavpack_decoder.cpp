// WavPack through libwavpack, reading through our reader (no correction file).
// Every sample is delivered as 16 bits: 16-bit files as they are, other widths
// scaled to 16 bits and floating-point files converted, so that the advertised
// format always matches the data.
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Decodes WavPack through libwavpack's 64-bit stream reader, whose callbacks use the
// TextFileReader given to Open as their id. Open opens the context with normalisation and with DSD
// read as PCM. It then checks the channels, rate and bytes per sample and advertises 16-bit PCM.
// Decode unpacks up to kUnpackFrames frames of 32-bit samples into buffer_ and narrows each one to
// 16 bits, shifting integers by their byte width and converting floats. A failed seek sets
// broken_, after which both Decode and SeekFrame return false.
constexpr int kUnpackFrames = 4096;

TextFileReader* R(void* id) { return static_cast<TextFileReader*>(id); }

// A non-positive count reads nothing and returns 0.
int32_t ReadBytes(void* id, void* data, int32_t bcount) { return bcount <= 0 ? 0 : int32_t(R(id)->Read(data, size_t(bcount))); }
// Writes are refused by reporting zero bytes written.
int32_t WriteBytes(void*, void*, int32_t) { return 0; }
int64_t GetPos(void* id) { return R(id)->Tell(); }
int SetPosAbs(void* id, int64_t pos) { return R(id)->Seek(pos) ? 0 : -1; }
int SetPosRel(void* id, int64_t delta, int mode) {
  SeekOrigin origin = mode == SEEK_CUR ? SeekOrigin::kCurrent : mode == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
  return R(id)->Seek(delta, origin) ? 0 : -1;
}
// Push-back steps the reader back one byte and returns the character, or EOF when that step fails.
int PushBackByte(void* id, int c) { return R(id)->Seek(-1, SeekOrigin::kCurrent) ? c : EOF; }
int64_t GetLength(void* id) { return R(id)->Size(); }
int CanSeek(void*) { return 1; }
// Truncate is refused, and Close leaves the reader open.
int Truncate(void*) { return -1; }
int Close(void*) { return 0; }

// Initialiser order must match WavpackStreamReader64's fields.
WavpackStreamReader64 kReader = {ReadBytes, WriteBytes, GetPos, SetPosAbs, SetPosRel,
                                 PushBackByte, GetLength, CanSeek, Truncate, Close};

// For example, 40000 becomes 32767 and -40000 becomes -32768.
inline int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

class WavPackDecoder final : public Decoder {
 public:
  ~WavPackDecoder() override {
    if (context_) WavPack()->WavpackCloseFile(context_);
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    info_ = info;
    // Receives the library's error text when the open fails; it is not passed on.
    char error[80] = {};
    context_ =
        WavPack()->WavpackOpenFileInputEx64(&kReader, &reader, nullptr, error, OPEN_NORMALIZE | OPEN_DSD_AS_PCM, 0);
    if (!context_) return false;
    channels_ = WavPack()->WavpackGetNumChannels(context_);
    uint32_t rate = WavPack()->WavpackGetSampleRate(context_);
    bytes_ = WavPack()->WavpackGetBytesPerSample(context_);
    is_float_ = (WavPack()->WavpackGetMode(context_) & MODE_FLOAT) != 0;
    if (channels_ < 1 || channels_ > 8 || rate == 0 || bytes_ < 1 || bytes_ > 4) return false;
    SetFormat(rate, uint16_t(channels_), 16, 0);
    // Sized for kUnpackFrames interleaved frames; for example, stereo needs 8192 int32 slots.
    buffer_.resize(size_t(kUnpackFrames) * channels_);
    if (info) {
      info->SetName(u"WAVPACK");
      // Divided by 1024, as the instant bitrate in Decode is.
      info->bitrate = int32_t(WavPack()->WavpackGetAverageBitrate(context_, 1) / 1024);
      info->sample_rate = int32_t(rate);
      info->channel_mode = channels_ == 1 ? kMono : kStereo;
    }
    // Streamed encodes may not know their length.
    int64_t total = WavPack()->WavpackGetNumSamples64(context_);
    if (total <= 0) SetLengthUnknown(info);
    else total_frames = uint32_t(std::min<int64_t>(total, UINT32_MAX));
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    if (broken_) return false;
    // The return value counts frames (samples per channel); 0 means the end or an error and stops
    // decoding.
    uint32_t frames = WavPack()->WavpackUnpackSamples(context_, buffer_.data(), kUnpackFrames);
    if (frames == 0) return false;
    size_t n = size_t(frames) * channels_;
    size_t start = pcm.size();
    pcm.resize(start + n * 2);
    auto* out = reinterpret_cast<int16_t*>(pcm.data() + start);
    if (is_float_) {
      for (size_t i = 0; i < n; ++i) {
        float f;
        // Float samples arrive as bit patterns in the int32 slots; memcpy reinterprets them
        // without breaking aliasing rules.
        std::memcpy(&f, &buffer_[i], sizeof f);
        float v = f * 32768.0f;
        // For example, 0.5 becomes 16384; 1.0 and above become 32767, and -1.0 and below become
        // -32768. Values in between truncate toward zero.
        out[i] = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int16_t(v);
      }
    } else {
      // Samples are right-justified in their container of bytes_ bytes.
      int shift = bytes_ * 8 - 16;
      for (size_t i = 0; i < n; ++i) {
        int32_t v = buffer_[i];
        // For example, 24-bit data (bytes_ 3) shifts right by 8, so 8388607 becomes 32767. 8-bit
        // data (bytes_ 1) gives a shift of -8 and is multiplied instead, so 127 becomes 32512 and
        // negative values are never left-shifted.
        out[i] = Clamp16(shift >= 0 ? v >> shift : v * (1 << -shift));
      }
    }
    double bitrate = WavPack()->WavpackGetInstantBitrate(context_);
    // Updated only when the library reports a positive instant bitrate.
    if (info_ && bitrate > 0) info_->bitrate = int32_t(bitrate / 1024);
    return true;
  }

  bool SeekFrame(uint64_t frame) override {
    if (broken_) return false;
    // A nonzero return from the library means the seek succeeded.
    if (WavPack()->WavpackSeekSample64(context_, int64_t(frame))) return true;
    // The library leaves the context unusable after a failed seek.
    broken_ = true;
    return false;
  }

 private:
  WavpackContext* context_ = nullptr;
  StreamInfo* info_ = nullptr;
  int channels_ = 2;
  int bytes_ = 2;
  bool is_float_ = false;
  bool broken_ = false;
  std::vector<int32_t> buffer_;
};

}  // namespace

// Returns null when the library is absent or Open fails.
std::unique_ptr<Decoder> OpenWavPackDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!WavPack()) return nullptr;  // the library is missing here
  auto d = std::make_unique<WavPackDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
