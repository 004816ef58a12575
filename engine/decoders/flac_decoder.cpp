// FLAC through libFLAC's stream decoder, reading through our reader. Output is
// always 16-bit: 24-bit samples are shifted right by 8, other widths scaled.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdint>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

class FlacDecoder final : public Decoder {
 public:
  ~FlacDecoder() override {
    if (decoder_) {
      Flac()->FLAC__stream_decoder_finish(decoder_);
      Flac()->FLAC__stream_decoder_delete(decoder_);
    }
  }

  // Registers the static callbacks with this as client data, then reads every metadata block. Open
  // fails unless MetadataCb has recorded a STREAMINFO block.
  bool Open(TextFileReader& reader, StreamInfo* info) {
    reader_ = &reader;
    decoder_ = Flac()->FLAC__stream_decoder_new();
    if (!decoder_) return false;
    if (Flac()->FLAC__stream_decoder_init_stream(decoder_, ReadCb, SeekCb, TellCb, LengthCb, EofCb, WriteCb,
                                                 MetadataCb, ErrorCb, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      return false;
    if (!Flac()->FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !have_info_) return false;
    if (channels_ < 1 || channels_ > 8 || rate_ == 0) return false;
    // Always 16 bits, because WriteCb converts every sample width to 16.
    SetFormat(rate_, uint16_t(channels_), 16, 0);
    if (info) info->SetName(u"FLAC");
    // Streamed encodes may leave the total at 0.
    if (total_samples_ == 0) SetLengthUnknown(info);
    else total_frames = uint32_t(std::min<uint64_t>(total_samples_, UINT32_MAX));
    return true;
  }

 protected:
  // sink_ tells WriteCb where to append. Samples kept from a seek are handed out first, on their
  // own.
  bool Decode(PcmBuffer& pcm) override {
    sink_ = &pcm;
    if (!pending_.empty()) {
      pcm.insert(pcm.end(), pending_.begin(), pending_.end());
      pending_.clear();
      return true;
    }
    size_t start = pcm.size();
    // process_single can finish without writing anything, for example on a frame whose channel
    // count differs from STREAMINFO, so the loop runs until some PCM arrives, the stream ends or
    // decoding fails.
    while (pcm.size() == start) {
      if (Flac()->FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM) return false;
      if (!Flac()->FLAC__stream_decoder_process_single(decoder_)) return false;
    }
    return true;
  }

  bool SeekFrame(uint64_t frame) override {
    // The decoder delivers the frame holding the target from the target on
    // while it seeks; keep it for the next Decode.
    pending_.clear();
    // seek_absolute decodes the target frame and writes it through WriteCb. sink_ stays on
    // pending_ until the next Decode points it back at the caller's buffer.
    sink_ = &pending_;
    bool ok = Flac()->FLAC__stream_decoder_seek_absolute(decoder_, frame);
    if (!ok) {
      pending_.clear();
      // A decoder left in SEEK_ERROR cannot decode again until it is flushed; a failed seek
      // returns false and keeps no samples.
      if (Flac()->FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR)
        Flac()->FLAC__stream_decoder_flush(decoder_);
    }
    return ok;
  }

 private:
  static FLAC__StreamDecoderReadStatus ReadCb(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    auto* self = static_cast<FlacDecoder*>(data);
    // A request for zero bytes aborts decoding.
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = self->reader_->Read(buffer, *bytes);
    // A read that returns nothing is reported as the end of the stream.
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderSeekStatus SeekCb(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    auto* self = static_cast<FlacDecoder*>(data);
    return self->reader_->Seek(int64_t(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  static FLAC__StreamDecoderTellStatus TellCb(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = FLAC__uint64(static_cast<FlacDecoder*>(data)->reader_->Tell());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus LengthCb(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = FLAC__uint64(static_cast<FlacDecoder*>(data)->reader_->Size());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool EofCb(const FLAC__StreamDecoder*, void* data) {
    auto* r = static_cast<FlacDecoder*>(data)->reader_;
    // Reports the end once the read position reaches the reader's size.
    return r->Tell() >= r->Size();
  }
  static void MetadataCb(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
    auto* self = static_cast<FlacDecoder*>(data);
    // Only the first STREAMINFO block counts; later ones are ignored.
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO || self->have_info_) return;
    self->have_info_ = true;
    self->rate_ = m->data.stream_info.sample_rate;
    self->channels_ = m->data.stream_info.channels;
    self->bits_ = m->data.stream_info.bits_per_sample;
    self->total_samples_ = m->data.stream_info.total_samples;
  }
  // Decoding errors are ignored, and libFLAC carries on with the following data.
  static void ErrorCb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

  static FLAC__StreamDecoderWriteStatus WriteCb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data) {
    auto* self = static_cast<FlacDecoder*>(data);
    unsigned channels = frame->header.channels;
    unsigned bits = frame->header.bits_per_sample;
    // A frame that disagrees with STREAMINFO is not ours to play.
    if (channels != self->channels_ || !self->sink_) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    unsigned n = frame->header.blocksize;
    PcmBuffer& out = *self->sink_;
    size_t start = out.size();
    // Appends n interleaved 16-bit frames: sample i of every channel, in channel order, then
    // sample i + 1.
    out.resize(start + size_t(n) * channels * 2);
    auto* o = reinterpret_cast<int16_t*>(out.data() + start);
    // 24-bit input gives shift 8, so 0x123456 becomes 0x1234. 8-bit input gives shift -8, so 100
    // becomes 25600.
    int shift = int(bits) - 16;
    for (unsigned i = 0; i < n; ++i) {
      for (unsigned c = 0; c < channels; ++c) {
        FLAC__int32 v = buffer[c][i];
        *o++ = int16_t(shift >= 0 ? v >> shift : v * (1 << -shift));
      }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  TextFileReader* reader_ = nullptr;
  FLAC__StreamDecoder* decoder_ = nullptr;
  // Points to the caller's buffer during Decode, or to pending_ during a seek.
  PcmBuffer* sink_ = nullptr;
  PcmBuffer pending_;
  bool have_info_ = false;
  uint32_t rate_ = 0;
  unsigned channels_ = 0;
  unsigned bits_ = 16;
  uint64_t total_samples_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> OpenFlacDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!Flac()) return nullptr;  // the library is missing here
  auto d = std::make_unique<FlacDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
