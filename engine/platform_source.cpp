/*
 * Wraps a PcmReader as a source filter: the reader's format becomes a fixed PCM WaveFormat,
 * FillBuffer reads whole frames into each sample, and positions convert between 100-ns units and
 * frames. FilterLock serializes fills, seeks and queries on the reader. The discontinuity flag
 * starts set, is set again at each start of play and after each seek, and marks the next filled
 * sample only.
 */
#include "engine/platform_source.h"

#include <mutex>

#include "platform/text/encoding.h"

namespace lyravox {

PlatformSource::PlatformSource(std::unique_ptr<PcmReader> reader, StreamInfo*) : reader_(std::move(reader)) {
  const PcmFormat f = reader_->Format();
  format_ = PcmWaveFormat(static_cast<uint32_t>(f.rate), static_cast<uint16_t>(f.channels), static_cast<uint16_t>(f.bits));
}

HRESULT PlatformSource::GetMediaType(int position, MediaType* type) {
  if (!type) return kEInvalidArg;
  // Only one type is offered; positions above 0 are refused.
  if (position > 0) return kEInvalidArg;
  *type = PcmMediaType(format_);
  return kSOk;
}

HRESULT PlatformSource::CheckMediaType(const MediaType& type) {
  if (type.major != MajorType::kAudio || type.sub != SubType::kPcm) return kEInvalidArg;
  // A type without a format block passes on major and sub type alone; block_align and the
  // extension are not compared.
  if (type.has_format) {
    const WaveFormat& f = type.format;
    if (f.format_tag != format_.format_tag || f.channels != format_.channels ||
        f.samples_per_sec != format_.samples_per_sec || f.bits_per_sample != format_.bits_per_sample) {
      return kEInvalidArg;
    }
  }
  return kSOk;
}

void PlatformSource::OnThreadStartPlay() {
  std::lock_guard lock(FilterLock());
  discontinuity_ = true;
}

HRESULT PlatformSource::FillBuffer(MediaSample* sample) {
  std::lock_guard lock(FilterLock());
  const int64_t block = format_.block_align;
  // Whole frames only: a 4096-byte sample at 4 bytes per frame takes up to 1024 frames, and
  // leftover bytes stay unused.
  const int64_t frames = reader_->Read(sample->Pointer(), sample->Size() / block);
  // A read of zero or fewer frames ends the stream with kEAbort.
  if (frames <= 0) return kEAbort;
  sample->SetActualDataLength(static_cast<int32_t>(frames * block));
  sample->SetSyncPoint(true);
  if (discontinuity_) {
    sample->SetDiscontinuity(true);
    discontinuity_ = false;
  }
  return kSOk;
}

int64_t PlatformSource::Duration() {
  std::lock_guard lock(FilterLock());
  // Multiplying first keeps precision: 441000 frames at 44100 Hz give 100000000 (10 s).
  return reader_->TotalFrames() * 10000000 / format_.samples_per_sec;
}

uint32_t PlatformSource::SeekingCapabilities() {
  std::lock_guard lock(FilterLock());
  const uint32_t always = kCanGetDuration | kCanGetStopPos | kCanGetCurrentPos;
  return reader_->CanSeek() ? always | kFullSeeking : always;
}

HRESULT PlatformSource::ChangeStart(int64_t start) {
  std::lock_guard lock(FilterLock());
  if (start < 0) return kEInvalidArg;
  // Truncates to a frame: 15000000 (1.5 s) at 44100 Hz is frame 66150.
  const int64_t frame = start * format_.samples_per_sec / 10000000;
  if (!reader_->Seek(frame)) return kEFail;
  discontinuity_ = true;
  return kSOk;
}

std::u16string MediaExtension(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string ext(path.substr(dot + 1));
  // A dot inside a directory name, as in "dir.v2/file", yields no extension.
  if (ext.find_first_of(u"/:\\") != std::u16string::npos) return {};
  for (char16_t& c : ext) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return ext;
}

std::unique_ptr<SourceFilter> CreatePlatformSource(HRESULT* result, StreamInfo* info, const std::u16string& path) {
  const std::u16string ext = MediaExtension(path);
  const std::string file = Utf16ToUtf8(path);
  std::unique_ptr<PcmReader> reader;
  // MIDI names try the MIDI reader first and fall back to FFmpeg when it fails.
  if (ext == u"MID" || ext == u"MIDI" || ext == u"RMI") reader = OpenMidiReader(file);
  if (!reader) reader = OpenFfmpegReader(file);
  if (!reader) {
    if (result) *result = kEFail;
    return nullptr;
  }
  if (result) *result = kSOk;
  // The flag is only ever cleared here, never set.
  if (info && !reader->CanSeek()) info->seekable = false;
  return std::make_unique<PlatformSource>(std::move(reader), info);
}

}  // namespace lyravox
