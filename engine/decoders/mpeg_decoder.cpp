// MPEG audio layers 1-3 through libmpg123, reading through our reader.
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Wraps an mpg123 handle as a Decoder whose input comes from a TextFileReader through the two
// callbacks below. OpenMpegDecoder checks that the library is loaded. Open then creates the
// handle, installs the callbacks, opens the stream, pins the output to the detected rate and
// channel count as signed 16-bit, and fills StreamInfo. Decode appends up to kReadBytes of PCM per
// call and refreshes the layer name and bitrate from the current frame. SeekFrame seeks by sample.
// The reader given to Open becomes the callback handle, so it must outlive the decoder.
constexpr size_t kReadBytes = 65536;

// Hands the reader's byte count to mpg123 as ssize_t; a short or zero count is how the end of the
// input reaches the library.
ssize_t ReadCallback(void* handle, void* buffer, size_t count) {
  return ssize_t(static_cast<TextFileReader*>(handle)->Read(buffer, count));
}

// Any whence other than SEEK_CUR or SEEK_END seeks from the beginning. The result is the new
// absolute position, or -1 when the reader refuses, which mpg123 treats as a failed seek.
off_t SeekCallback(void* handle, off_t offset, int whence) {
  auto* reader = static_cast<TextFileReader*>(handle);
  SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::kCurrent : whence == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
  if (!reader->Seek(offset, origin)) return -1;
  return off_t(reader->Tell());
}

class MpegDecoder final : public Decoder {
 public:
  // handle_ stays null when mpg123_new failed, so a decoder whose Open failed that early skips
  // both calls.
  ~MpegDecoder() override {
    if (handle_) {
      Mpg123()->mpg123_close(handle_);
      Mpg123()->mpg123_delete(handle_);
    }
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    // mpg123_init must run once before any handle is created; call_once keeps concurrent first
    // Opens from repeating it.
    static std::once_flag init;
    std::call_once(init, [] { Mpg123()->mpg123_init(); });
    info_ = info;
    int err = MPG123_OK;
    handle_ = Mpg123()->mpg123_new(nullptr, &err);
    if (!handle_) return false;
    // A resync limit of -1 lets the library search the whole stream for a frame header rather than
    // give up after a fixed count. MPG123_QUIET stops it printing messages.
    Mpg123()->mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0);
    Mpg123()->mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Swaps the library's descriptor I/O for the callbacks; with a null cleanup callback mpg123
    // never closes the reader.
    if (Mpg123()->mpg123_replace_reader_handle(handle_, ReadCallback, SeekCallback, nullptr) != MPG123_OK) return false;
    if (Mpg123()->mpg123_open_handle(handle_, &reader) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    // Reports the first frame's native rate, channel count and encoding.
    if (Mpg123()->mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (rate <= 0 || channels < 1 || channels > 2) return false;
    // Clearing every format and then allowing exactly one makes all later reads deliver signed
    // 16-bit samples at the rate and channel count SetFormat advertises.
    Mpg123()->mpg123_format_none(handle_);
    if (Mpg123()->mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
    Mpg123()->mpg123_scan(handle_);
    off_t length = Mpg123()->mpg123_length(handle_);
    SetFormat(uint32_t(rate), uint16_t(channels), 16, 0);
    // An unknown (negative) length becomes 0, and lengths past 32 bits are capped; for example,
    // 5,000,000,000 samples becomes 4294967295.
    total_frames = length > 0 ? uint32_t(std::min<int64_t>(length, UINT32_MAX)) : 0;
    UpdateInfo(true);
    return true;
  }

 protected:
  // Grows pcm by the full kReadBytes, lets mpg123 fill what it can, then trims back to start +
  // done, so a short read or an error leaves no unused bytes appended.
  bool Decode(PcmBuffer& pcm) override {
    size_t start = pcm.size();
    pcm.resize(start + kReadBytes);
    size_t done = 0;
    int r = Mpg123()->mpg123_read(handle_, pcm.data() + start, kReadBytes, &done);
    pcm.resize(start + done);
    UpdateInfo(false);
    // A format change cannot happen (one format is allowed); errors and the
    // end both end the stream.
    return r == MPG123_OK || r == MPG123_NEW_FORMAT;
  }

  bool SeekFrame(uint64_t frame) override {
    // mpg123 counts positions in samples per channel, the same unit as the frame numbers here; a
    // negative return is an error.
    return Mpg123()->mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0;
  }

 private:
  // Name by layer and bitrate follow the frames as they are decoded.
  void UpdateInfo(bool all) {
    if (!info_) return;
    mpg123_frameinfo fi{};
    if (Mpg123()->mpg123_info(handle_, &fi) != MPG123_OK) return;
    static const char16_t* const kNames[] = {u"MP1", u"MP2", u"MP3"};
    // Layers outside 1..3 keep the previous name; for example, layer 3 indexes kNames[2], "MP3".
    if (fi.layer >= 1 && fi.layer <= 3) info_->SetName(kNames[fi.layer - 1]);
    if (fi.bitrate > 0) info_->bitrate = fi.bitrate;
    // Calls from Decode stop here: only the name and bitrate follow the frames, while rate, mode
    // and bitrate mode are set once from Open. Unrecognised mode values leave the field unchanged.
    if (!all) return;
    info_->sample_rate = int32_t(fi.rate);
    switch (fi.mode) {
      case MPG123_M_STEREO: info_->channel_mode = kStereo; break;
      case MPG123_M_JOINT: info_->channel_mode = kJointStereo; break;
      case MPG123_M_DUAL: info_->channel_mode = kDual; break;
      case MPG123_M_MONO: info_->channel_mode = kMono; break;
    }
    switch (fi.vbr) {
      case MPG123_CBR: info_->bitrate_mode = kCbr; break;
      case MPG123_VBR: info_->bitrate_mode = kVbr; break;
      case MPG123_ABR: info_->bitrate_mode = kAbr; break;
    }
  }

  mpg123_handle* handle_ = nullptr;
  StreamInfo* info_ = nullptr;
};

}  // namespace

// Returns null when the library is absent or the stream does not open; the decoder keeps using
// reader afterwards.
std::unique_ptr<Decoder> OpenMpegDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!Mpg123()) return nullptr;  // the library is missing here
  auto d = std::make_unique<MpegDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
