#include "engine/decoder_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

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
  if (!reader_.Open(path, package)) return kEFail;
  uint8_t head[4] = {};
  if (reader_.Read(head, 4) == 4 && std::memcmp(head, kAsfMagic, 4) == 0) {
    if (info_) {
      info_->SetName(u"WMA");
      info_->code = kStreamCodeAsf;
    }
    return kEFail;
  }
  if (!reader_.Seek(0)) return kEFail;
  DecoderType type = DecoderTypeForExtension(FileExtension(path));
  if (type == kDecoderNone) return kEFail;
  // A decoder that gives up half way may have filled in some fields already.
  StreamInfo before;
  if (info_) before = *info_;
  decoder_ = CreateDecoder(type, reader_, info_);
  if (!decoder_ || decoder_->block_align == 0 || decoder_->format.samples_per_sec == 0) {
    decoder_.reset();
    if (info_) *info_ = before;
    return kEFail;
  }
  type_ = type;
  format_ = decoder_->format;
  decoder_->seek_pending = true;
  decoder_->SeekBytes(0);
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
  auto size = uint32_t(std::min<uint64_t>(uint64_t(std::max(sample->Size(), 0)), left));
  uint32_t count = 0;
  if (size == 0 || decoder_->Read(sample->Pointer(), size, &count) != 0 || count == 0) return kEAbort;
  sample->SetActualDataLength(int32_t(count));
  sample->SetSyncPoint(true);
  uint32_t align = decoder_->BlockAlign();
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
  uint64_t frame = uint64_t(double(format_.samples_per_sec) * double(start) / 1e7);
  decoder_->seek_pending = true;
  if (decoder_->SeekBytes(frame * decoder_->BlockAlign()) != 0) {
    if (type_ != kDecoderMpeg) return kEFail;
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
  if (!reader_.Seek(0)) return;
  decoder_ = CreateDecoder(type_, reader_, info_);
  if (decoder_) {
    decoder_->seek_pending = true;
    decoder_->SeekBytes(0);
  }
}

namespace {

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A RIFF/WAVE header for data_bytes of PCM: the plain 16-byte format for up to
// two channels of 8 or 16 bits, the extensible 40-byte one otherwise.
std::string WavHeader(const WaveFormat& f, uint64_t data_bytes) {
  bool extensible = f.channels > 2 || f.bits_per_sample > 16;
  uint32_t fmt_size = extensible ? 40 : 16;
  uint32_t data = uint32_t(std::min<uint64_t>(data_bytes, 0xFFFFFFFFu - 64));
  std::string h = "RIFF";
  PutLe(h, 4 + (8 + fmt_size) + 8 + data, 4);
  h += "WAVEfmt ";
  PutLe(h, fmt_size, 4);
  PutLe(h, extensible ? 0xFFFE : kWaveFormatPcm, 2);
  PutLe(h, f.channels, 2);
  PutLe(h, f.samples_per_sec, 4);
  PutLe(h, f.avg_bytes_per_sec, 4);
  PutLe(h, f.block_align, 2);
  PutLe(h, f.bits_per_sample, 2);
  if (extensible) {
    PutLe(h, 22, 2);
    PutLe(h, f.valid_bits_per_sample, 2);
    PutLe(h, f.channel_mask, 4);
    h.append(reinterpret_cast<const char*>(kPcmSubFormat.data()), kPcmSubFormat.size());
  }
  h += "data";
  PutLe(h, data, 4);
  return h;
}

}  // namespace

bool DecodeFileToWav(std::u16string_view path, std::u16string_view package, const std::filesystem::path& out,
                     int32_t seek_ms, StreamInfo* info, uint64_t* frames) {
  StreamInfo local;
  if (!info) info = &local;
  if (frames) *frames = 0;
  HRESULT hr = kEFail;
  DecoderSource source(&hr, info, path, package);
  if (Failed(hr)) return false;
  const WaveFormat format = source.format();
  info->sample_rate = info->sample_rate ? info->sample_rate : int32_t(format.samples_per_sec);
  if (info->channel_mode == kChannelUnknown && format.channels <= 2)
    info->channel_mode = format.channels == 1 ? kMono : kStereo;
  if (seek_ms > 0) source.ChangeStart(int64_t(seek_ms) * 10000);

  // Written beside the target and renamed over it at the end.
  std::filesystem::path tmp;
  FILE* file = nullptr;
  if (!out.empty()) {
    tmp = out;
    tmp += ".part" + std::to_string(getpid());
    file = std::fopen(tmp.c_str(), "wb");
    if (!file) return false;
  }
  std::string header = WavHeader(format, 0);
  bool ok = !file || std::fwrite(header.data(), 1, header.size(), file) == header.size();
  MediaSample sample(kSourceBufferSize);
  uint64_t bytes = 0;
  source.OnThreadStartPlay();
  while (ok) {
    sample.Reset();
    if (source.FillBuffer(&sample) != kSOk) break;
    auto n = size_t(sample.ActualDataLength());
    bytes += n;
    if (file) ok = std::fwrite(sample.Pointer(), 1, n, file) == n;
  }
  if (frames) *frames = bytes / format.block_align;
  if (!file) return ok;
  header = WavHeader(format, bytes);
  ok = ok && std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file) == header.size();
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, out, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace lyravox
