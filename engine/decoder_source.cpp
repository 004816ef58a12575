/*
 * Opens a file or archive member through reader_ and turns it into a PCM source for the graph. It
 * first rejects ASF by its leading bytes, then picks a decoder from the file extension, and
 * afterwards serves that decoder's bytes through FillBuffer and moves it through ChangeStart.
 * FillBuffer, ChangeStart and OnThreadStartPlay share decoder_ and discontinuity_ under
 * FilterLock. The constructor never throws; it reports its outcome only through result.
 */
#include "engine/decoder_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/source_route.h"

namespace lyravox {

namespace {
// The first bytes of the ASF header object's identifier.
constexpr uint8_t kAsfMagic[4] = {0x30, 0x26, 0xB2, 0x75};
}  // namespace

DecoderSource::DecoderSource(HRESULT* result, StreamInfo* info, std::u16string_view path, std::u16string_view package)
    : info_(info) {
  HRESULT hr;
  try {
    hr = Open(path, package);
  } catch (const std::bad_alloc&) {
    decoder_.reset();
    hr = kEOutOfMemory;
  }
  if (result) *result = hr;
}

DecoderSource::~DecoderSource() {
  decoder_.reset();  // before the reader it reads from
}

HRESULT DecoderSource::Open(std::u16string_view path, std::u16string_view package) {
  if (!reader_.Open(path, package, ExtractProgressReported())) return kEFail;
  uint8_t head[4] = {};
  // An ASF file still fails here, but the name and code written to info are kept so that the
  // caller can send the file down another route.
  if (reader_.Read(head, 4) == 4 && std::memcmp(head, kAsfMagic, 4) == 0) {
    if (info_) {
      info_->SetName(u"WMA");
      info_->code = kStreamCodeAsf;
    }
    return kEFail;
  }
  // The header check consumed four bytes, and the decoders expect the reader at the start of the
  // file.
  if (!reader_.Seek(0)) return kEFail;
  DecoderType type = DecoderTypeForExtension(FileExtension(path));
  if (type == kDecoderNone) return kEFail;
  // A decoder that gives up half way may have filled in some fields already.
  StreamInfo before;
  if (info_) before = *info_;
  decoder_ = CreateDecoder(type, reader_, info_);
  // A zero block_align or sample rate would divide by zero in the duration below and in the media
  // times that FillBuffer computes.
  if (!decoder_ || decoder_->block_align == 0 || decoder_->format.samples_per_sec == 0) {
    decoder_.reset();
    if (info_) *info_ = before;
    return kEFail;
  }
  type_ = type;
  format_ = decoder_->format;
  decoder_->seek_pending = true;
  decoder_->SeekBytes(0);
  // Duration is in 100 ns units: 441000 frames at 44100 Hz gives 441000 * 10000000 / 44100 =
  // 100000000, which is 10 s. The 64-bit product cannot overflow even when total_frames reaches
  // UINT32_MAX.
  duration_ = int64_t(uint64_t(decoder_->total_frames) * 10000000 / format_.samples_per_sec);
  start_ = 0;
  stop_ = duration_;
  return kSOk;
}

HRESULT DecoderSource::GetMediaType(int position, MediaType* type) {
  if (position > 0) return kEInvalidArg;
  if (!type) return kEInvalidArg;
  *type = PcmMediaType(format_);
  return kSOk;
}

HRESULT DecoderSource::CheckMediaType(const MediaType& type) {
  if (type.major != MajorType::kAudio || type.sub != SubType::kPcm) return kEFail;
  if (type.has_format) {
    const WaveFormat& f = type.format;
    if (f.format_tag != format_.format_tag || f.channels != format_.channels ||
        f.samples_per_sec != format_.samples_per_sec || f.bits_per_sample != format_.bits_per_sample)
      return kEFail;
  }
  return kSOk;
}

void DecoderSource::OnThreadStartPlay() {
  std::lock_guard lock(FilterLock());
  discontinuity_ = true;
}

HRESULT DecoderSource::FillBuffer(MediaSample* sample) {
  std::lock_guard lock(FilterLock());
  if (!decoder_ || !sample) return kEAbort;
  uint64_t total = decoder_->TotalBytes();
  uint64_t position = decoder_->position;
  uint64_t left = total > position ? total - position : 0;
  // A negative sample size counts as 0, and the read is clipped to the bytes that remain; for
  // example a 65536-byte sample with 1000 bytes left reads 1000.
  auto size = uint32_t(std::min<uint64_t>(uint64_t(std::max(sample->Size(), 0)), left));
  uint32_t count = 0;
  // No room, no bytes left, a decoder error or an empty read all end the stream with kEAbort.
  if (size == 0 || decoder_->Read(sample->Pointer(), size, &count) != 0 || count == 0) return kEAbort;
  sample->SetActualDataLength(int32_t(count));
  sample->SetSyncPoint(true);
  uint32_t align = decoder_->BlockAlign();
  // Media times are in frames: with align 4, position 4000 and count 1000, the sample covers
  // frames 1000 to 1250.
  sample->SetMediaTime(int64_t(position / align), int64_t((position + count) / align));
  if (discontinuity_) {
    sample->SetDiscontinuity(true);
    discontinuity_ = false;
  }
  return kSOk;
}

int64_t DecoderSource::Duration() { return duration_; }

HRESULT DecoderSource::ChangeStart(int64_t start) {
  std::lock_guard lock(FilterLock());
  if (!decoder_) return kEFail;
  if (start < 0) start = 0;
  // Converts 100 ns units to frames: at 44100 Hz a start of 20000000 (2 s) gives frame 88200,
  // which becomes a byte offset through BlockAlign.
  uint64_t frame = uint64_t(format_.samples_per_sec) * uint64_t(start) / 10000000;
  decoder_->seek_pending = true;
  if (decoder_->SeekBytes(frame * decoder_->BlockAlign()) != 0) {
    if (type_ != kDecoderMpeg) return kEFail;
    // Reopen starts again from the beginning, so start_ becomes 0 and kSFalse tells the caller
    // that the position is not the one it asked for.
    Reopen();
    start_ = 0;
    discontinuity_ = true;
    return kSFalse;
  }
  start_ = start;
  discontinuity_ = true;
  return kSOk;
}

// A fresh MPEG decoder on the same reader; it starts at the beginning.
void DecoderSource::Reopen() {
  decoder_.reset();
  // If the rewind fails, decoder_ stays null; FillBuffer then returns kEAbort and ChangeStart
  // returns kEFail.
  if (!reader_.Seek(0)) return;
  decoder_ = CreateDecoder(type_, reader_, info_);
  if (decoder_) {
    decoder_->seek_pending = true;
    decoder_->SeekBytes(0);
  }
}

}  // namespace lyravox
