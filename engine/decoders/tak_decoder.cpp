// TAK through the TAK decoding library (engine/tak_binding), at the file's own
// sample width.
#include <algorithm>
#include <cstdint>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "engine/tak_binding.h"

namespace lyravox {

namespace {

// Plugs the TAK library into Decoder through a stream I/O table whose callbacks cast their user
// pointer back to the TextFileReader given to Open. Open loads the library and creates a seekable
// stream decoder over that table. It then checks the stream's format and frame size and sizes one
// frame of output. Decode asks for one frame of samples at a time and appends them at the stream's
// own sample width, and SeekFrame hands the sample position to the library. Writes are refused,
// while flush and truncate report success without doing anything.
TextFileReader* R(void* user) { return static_cast<TextFileReader*>(user); }

TtakBool CanRead(void* user) { return R(user)->IsOpen(); }
TtakBool CanWrite(void*) { return 0; }
TtakBool CanSeek(void* user) { return R(user)->IsOpen(); }
// Reports failure whenever nothing was read, the end included, with read_count set to 0.
TtakBool Read(void* user, void* buffer, int32_t count, int32_t* read_count) {
  size_t n = count > 0 ? R(user)->Read(buffer, size_t(count)) : 0;
  *read_count = int32_t(n);
  return n > 0;
}
TtakBool Write(void*, const void*, int32_t) { return 0; }
TtakBool Flush(void*) { return 1; }
TtakBool Truncate(void*) { return 1; }
TtakBool Seek(void* user, int64_t position) { return R(user)->Seek(position); }
// Always succeeds, reporting the reader's size.
TtakBool GetLength(void* user, int64_t* length) {
  *length = R(user)->Size();
  return 1;
}

// Initialiser order must match TtakStreamIoInterface's fields.
const TtakStreamIoInterface kStreamIo = {CanRead, CanWrite, CanSeek, Read, Write, Flush, Truncate, Seek, GetLength};

class TakDecoder final : public Decoder {
 public:
  ~TakDecoder() override {
    // lib_ still holds the loaded library here, because members are destroyed only after this body
    // runs.
    if (decoder_) lib_->Destroy(decoder_);
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    info_ = info;
    // The library is loaded per decoder; a null result fails Open.
    lib_ = TakLibrary::Load();
    if (!lib_) return false;
    TtakSSDOptions options{TAK_CPU_ANY, 0};
    decoder_ = lib_->Create_FromStream(&kStreamIo, &reader, &options, nullptr, nullptr);
    // Valid must return exactly 1 for the stream to be used.
    if (!decoder_ || lib_->Valid(decoder_) != 1) return false;
    TtakStreamInfo si{};
    if (lib_->GetStreamInfo(decoder_, &si) != TAK_RES_OK) return false;
    if (si.ChannelNum < 1 || si.ChannelNum > 16 || si.SampleRate <= 0) return false;
    if (si.SampleBits != 8 && si.SampleBits != 16 && si.SampleBits != 24) return false;
    // Bounds each Decode's growth of pcm, which is one frame of samples.
    if (si.FrameSizeInSamples <= 0 || si.FrameSizeInSamples > (1 << 20)) return false;
    SetFormat(uint32_t(si.SampleRate), uint16_t(si.ChannelNum), uint16_t(si.SampleBits), 0);
    // The library's bytes per sample frame must equal the block_align SetFormat derived, because
    // Decode sizes and trims pcm by block_align.
    if (si.BlockSize != int32_t(block_align)) return false;
    frame_samples_ = si.FrameSizeInSamples;
    frame_bytes_ = size_t(frame_samples_) * block_align;
    // Negative sample counts become 0, and counts past 32 bits are capped.
    total_frames = uint32_t(std::clamp<int64_t>(si.SampleNum, 0, UINT32_MAX));
    if (info) {
      info->SetName(u"TAK");
      info->sample_rate = si.SampleRate;
      // Any channel count above one is reported as stereo.
      info->channel_mode = si.ChannelNum == 1 ? kMono : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    size_t start = pcm.size();
    pcm.resize(start + frame_bytes_);
    int32_t read = 0;
    TtakResult r = lib_->ReadAudio(decoder_, pcm.data() + start, frame_samples_, &read);
    // A damaged frame is accepted and whatever samples it produced are kept. Any other error, or a
    // count outside 0..frame_samples_, removes the appended space and ends decoding.
    if ((r != TAK_RES_OK && r != TAK_RES_FRAME_DAMAGED) || read < 0 || read > frame_samples_) {
      pcm.resize(start);
      return false;
    }
    pcm.resize(start + size_t(read) * block_align);
    int32_t bitrate = lib_->GetCurFrameBitRate(decoder_);
    if (info_ && bitrate > 0) info_->bitrate = bitrate / 1000;
    // Zero samples ends the stream unless the frame was damaged, so decoding continues past a
    // damaged frame that yielded nothing.
    return read > 0 || r == TAK_RES_FRAME_DAMAGED;
  }

  bool SeekFrame(uint64_t frame) override { return lib_->Seek(decoder_, int64_t(frame)) == TAK_RES_OK; }

 private:
  std::unique_ptr<TakLibrary> lib_;
  TtakSeekableStreamDecoder decoder_ = nullptr;
  StreamInfo* info_ = nullptr;
  int32_t frame_samples_ = 0;
  size_t frame_bytes_ = 0;
};

}  // namespace

// No library check here: Open loads the library itself and fails without it.
std::unique_ptr<Decoder> OpenTakDecoder(TextFileReader& reader, StreamInfo* info) {
  auto d = std::make_unique<TakDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
