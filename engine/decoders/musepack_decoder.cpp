// Musepack SV7 and SV8 through libmpcdec, reading through our reader. Samples
// are scaled by 32768, truncated and clamped to 16 bits.
#include <mpc/mpcdec.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Adapts libmpcdec's demuxer to the Decoder interface, with its reads routed to a TextFileReader
// through mpc_reader callbacks whose data pointer is that reader. Open builds reader_ and the
// demuxer, checks the stream, then records the format, length and StreamInfo. Decode pulls one
// frame of float samples into samples_ and converts it to 16-bit PCM, and SeekFrame seeks by
// sample. reader_ lives in the object because the demuxer is given its address.
TextFileReader* ReaderOf(mpc_reader* r) { return static_cast<TextFileReader*>(r->data); }

mpc_int32_t ReadCb(mpc_reader* r, void* ptr, mpc_int32_t size) {
  // A non-positive size is answered with 0 without touching the reader.
  return size <= 0 ? 0 : mpc_int32_t(ReaderOf(r)->Read(ptr, size_t(size)));
}
mpc_bool_t SeekCb(mpc_reader* r, mpc_int32_t offset) { return ReaderOf(r)->Seek(offset) ? MPC_TRUE : MPC_FALSE; }
mpc_int32_t TellCb(mpc_reader* r) { return mpc_int32_t(ReaderOf(r)->Tell()); }
// Sizes past INT32_MAX would be capped, but Open already refuses such files.
mpc_int32_t SizeCb(mpc_reader* r) { return mpc_int32_t(std::min<int64_t>(ReaderOf(r)->Size(), INT32_MAX)); }
mpc_bool_t CanSeekCb(mpc_reader*) { return MPC_TRUE; }

class MusepackDecoder final : public Decoder {
 public:
  ~MusepackDecoder() override {
    if (demux_) MpcDec()->mpc_demux_exit(demux_);
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    // libmpcdec addresses files with 32-bit offsets.
    if (reader.Size() > INT32_MAX) return false;
    // Field order follows mpc_reader: read, seek, tell, get_size, canseek, then the data pointer.
    reader_ = mpc_reader{ReadCb, SeekCb, TellCb, SizeCb, CanSeekCb, &reader};
    demux_ = MpcDec()->mpc_demux_init(&reader_);
    if (!demux_) return false;
    mpc_streaminfo si{};
    MpcDec()->mpc_demux_get_info(demux_, &si);
    if (si.channels < 1 || si.channels > 2 || si.sample_freq == 0) return false;
    channels_ = si.channels;
    SetFormat(si.sample_freq, uint16_t(si.channels), 16, 0);
    // Leading silence is subtracted from the count; for example, 441000 samples with 1152 of
    // beg_silence gives 439848 frames. If the silence is not shorter than the stream, the count is
    // 0.
    uint64_t samples = si.samples > si.beg_silence ? si.samples - si.beg_silence : 0;
    total_frames = uint32_t(std::min<uint64_t>(samples, UINT32_MAX));
    if (info) {
      info->SetName(u"MUSEPACK");
      info->bitrate = int32_t(si.average_bitrate / 1000);
      info->sample_rate = int32_t(si.sample_freq);
      // The ms (mid/side) flag is reported as joint stereo.
      info->channel_mode = si.channels == 1 ? kMono : si.ms ? kJointStereo : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    mpc_frame_info frame{};
    frame.buffer = samples_;
    // frame.bits of -1 marks the end of the stream, so it stops decoding just as an error status
    // does.
    if (MpcDec()->mpc_demux_decode(demux_, &frame) != MPC_STATUS_OK || frame.bits == -1) return false;
    size_t n = size_t(frame.samples) * channels_;
    // Keeps the loop below from reading past samples_ when a frame claims more samples than it
    // holds.
    if (n > MPC_DECODER_BUFFER_LENGTH) return false;
    size_t start = pcm.size();
    pcm.resize(start + n * 2);
    auto* out = reinterpret_cast<int16_t*>(pcm.data() + start);
    // Clamped to the 16-bit range, then truncated toward zero (written so that
    // it compiles to min/max without branches).
    for (size_t i = 0; i < n; ++i) {
      // For example, 0.5 becomes 16384, 1.0 becomes 32768 and is clamped to 32767, and -1.0 stays
      // exactly -32768.
      float v = samples_[i] * 32768.0f;
      v = v < -32768.0f ? -32768.0f : v;
      v = v > 32767.0f ? 32767.0f : v;
      out[i] = int16_t(int32_t(v));
    }
    return true;
  }

  // The frame number is passed through unchanged as a sample index.
  bool SeekFrame(uint64_t frame) override { return MpcDec()->mpc_demux_seek_sample(demux_, frame) == MPC_STATUS_OK; }

 private:
  mpc_reader reader_{};
  mpc_demux* demux_ = nullptr;
  unsigned channels_ = 2;
  // Holds one decoded frame and is reused by every Decode call.
  MPC_SAMPLE_FORMAT samples_[MPC_DECODER_BUFFER_LENGTH];
};

}  // namespace

// Returns null when the library is absent or Open fails.
std::unique_ptr<Decoder> OpenMusepackDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!MpcDec()) return nullptr;  // the library is missing here
  auto d = std::make_unique<MusepackDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
