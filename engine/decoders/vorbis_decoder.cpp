// Ogg Vorbis through libvorbisfile, reading through our reader; 16-bit signed
// little-endian output.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>

#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Decodes Ogg Vorbis with libvorbisfile, whose callbacks read through the TextFileReader passed to
// Open. Open opens the file, checks the channel count and rate, advertises 16-bit output and fills
// StreamInfo. Decode appends up to kBlockBytes of interleaved PCM gathered from ov_read calls of
// at most kReadBytes each. SeekFrame seeks by PCM sample. open_ records that ov_open_callbacks
// succeeded, which is the only case in which the destructor calls ov_clear.
constexpr int kReadBytes = 4096;
constexpr size_t kBlockBytes = 8192;

// Converts the byte count back to whole items, as fread does; a size of 0 returns 0 before the
// division.
size_t ReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
  if (size == 0) return 0;
  return static_cast<TextFileReader*>(source)->Read(ptr, size * nmemb) / size;
}
// Returns 0 on success and -1 on refusal; unknown whence values seek from the beginning.
int SeekCb(void* source, ogg_int64_t offset, int whence) {
  SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::kCurrent : whence == SEEK_END ? SeekOrigin::kEnd : SeekOrigin::kBegin;
  return static_cast<TextFileReader*>(source)->Seek(offset, origin) ? 0 : -1;
}
long TellCb(void* source) { return long(static_cast<TextFileReader*>(source)->Tell()); }

class VorbisDecoder final : public Decoder {
 public:
  ~VorbisDecoder() override {
    if (open_) VorbisFile()->ov_clear(&file_);
  }

  bool Open(TextFileReader& reader, StreamInfo* info) {
    info_ = info;
    // With a null close callback the library never closes the reader.
    ov_callbacks callbacks{ReadCb, SeekCb, nullptr, TellCb};
    if (VorbisFile()->ov_open_callbacks(&reader, &file_, nullptr, 0, callbacks) != 0) return false;
    open_ = true;
    vorbis_info* vi = VorbisFile()->ov_info(&file_, -1);
    if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate <= 0) return false;
    channels_ = vi->channels;
    SetFormat(uint32_t(vi->rate), uint16_t(vi->channels), 16, 0);
    ogg_int64_t total = VorbisFile()->ov_pcm_total(&file_, -1);
    // An unknown or negative total becomes 0, and totals past 32 bits are capped.
    total_frames = total > 0 ? uint32_t(std::min<int64_t>(total, UINT32_MAX)) : 0;
    if (info) {
      info->SetName(u"OGG");
      info->bitrate = int32_t(vi->bitrate_nominal / 1000);
      info->sample_rate = int32_t(vi->rate);
      // CBR is reported only when the upper, lower and nominal bitrates are all equal.
      bool cbr = vi->bitrate_upper == vi->bitrate_nominal && vi->bitrate_lower == vi->bitrate_nominal;
      info->bitrate_mode = cbr ? kCbr : kVbr;
      info->channel_mode = vi->channels == 1 ? kMono : kStereo;
    }
    return true;
  }

 protected:
  bool Decode(PcmBuffer& pcm) override {
    size_t start = pcm.size();
    pcm.resize(start + kBlockBytes);
    size_t got = 0;
    bool more = true;
    // Runs while another full kReadBytes still fits. With 8192 and 4096 that means two reads when
    // each returns a full 4096 bytes, or more when ov_read returns less.
    while (got + kReadBytes <= kBlockBytes) {
      int section = 0;
      char* into = reinterpret_cast<char*>(pcm.data() + start + got);
      // The arguments ask for little-endian (0), 2-byte words (2) and signed (1) samples.
      long n = VorbisFile()->ov_read(&file_, into, kReadBytes, 0, 2, 1, &section);
      // A hole (a gap or corruption in the data) is skipped and the read is tried again.
      if (n == OV_HOLE) continue;
      // Zero means end of stream and a negative value means an error; both end decoding, keeping
      // what this call already read.
      if (n <= 0) {
        more = false;
        break;
      }
      // A chained stream whose next link has another channel count ends here.
      vorbis_info* vi = VorbisFile()->ov_info(&file_, section);
      if (!vi || vi->channels != channels_) {
        more = false;
        break;
      }
      got += size_t(n);
    }
    pcm.resize(start + got);
    // Updated only when the library reports a positive instant bitrate.
    long bitrate = VorbisFile()->ov_bitrate_instant(&file_);
    if (info_ && bitrate > 0) info_->bitrate = int32_t(bitrate / 1000);
    // Returns false once the end, an error or a channel change was hit, even if bytes were
    // appended in this call.
    return more;
  }

  bool SeekFrame(uint64_t frame) override { return VorbisFile()->ov_pcm_seek(&file_, ogg_int64_t(frame)) == 0; }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
  int channels_ = 2;
  StreamInfo* info_ = nullptr;
};

}  // namespace

std::unique_ptr<Decoder> OpenVorbisDecoder(TextFileReader& reader, StreamInfo* info) {
  if (!VorbisFile()) return nullptr;  // the library is missing here
  auto d = std::make_unique<VorbisDecoder>();
  if (!d->Open(reader, info)) return nullptr;
  return d;
}

}  // namespace lyravox
