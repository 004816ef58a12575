/*
 * Builds the PCM format and media type values the filters exchange, keeps a sample's length and
 * media-time state, and negotiates the source's buffer with the graph's allocator.
 */
#include "engine/media_types.h"

#include "engine/source_filter.h"

namespace lyravox {

WaveFormat PcmWaveFormat(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t block_align) {
  WaveFormat f;
  f.format_tag = kWaveFormatPcm;
  f.channels = channels;
  f.samples_per_sec = rate;
  // channels * bits is computed as int before the cast, so no 16-bit overflow; e.g. 2 channels of
  // 16 bits give 4 bytes, and at 44100 Hz avg_bytes_per_sec is 176400.
  f.block_align = block_align ? block_align : static_cast<uint16_t>(channels * bits / 8);
  f.avg_bytes_per_sec = rate * f.block_align;
  f.bits_per_sample = bits;
  f.cb_size = 22;
  f.valid_bits_per_sample = bits;
  f.channel_mask = kDefaultChannelMask;
  f.sub_format = kPcmSubFormat;
  return f;
}

MediaType PcmMediaType(const WaveFormat& format) {
  MediaType t;
  t.major = MajorType::kAudio;
  t.sub = SubType::kPcm;
  t.has_format = true;
  t.format = format;
  return t;
}

HRESULT MediaSample::SetActualDataLength(int32_t length) {
  if (length < 0) return kEInvalidArg;
  // A length equal to Size() is accepted; the buffer itself is never resized.
  if (length > Size()) return kEBufferOverflow;
  length_ = length;
  return kSOk;
}

HRESULT MediaSample::GetMediaTime(int64_t* start, int64_t* end) const {
  // The outputs are left untouched when no time has been set.
  if (!has_media_time_) return kEMediaTimeNotSet;
  if (start) *start = media_start_;
  if (end) *end = media_end_;
  return kSOk;
}

void MediaSample::SetMediaTime(int64_t start, int64_t end) {
  has_media_time_ = true;
  media_start_ = start;
  media_end_ = end;
}

// Only the bookkeeping is cleared; the bytes and the buffer's size stay.
void MediaSample::Reset() {
  length_ = 0;
  sync_point_ = false;
  discontinuity_ = false;
  has_media_time_ = false;
}

HRESULT SourceFilter::DecideBufferSize(SampleAllocator* allocator, AllocatorProperties* request) {
  if (!allocator || !request) return kEInvalidArg;
  request->buffers = 1;
  request->buffer_size = kSourceBufferSize;
  // The request's buffer count and size are overwritten above; only align keeps the caller's
  // value, raised to at least 1.
  if (request->align < 1) request->align = 1;
  AllocatorProperties actual;
  const HRESULT hr = allocator->SetProperties(*request, &actual);
  if (Failed(hr)) return hr;
  // A larger grant passes; a smaller buffer or no buffer fails even when SetProperties succeeded.
  if (actual.buffer_size < request->buffer_size || actual.buffers < 1) return kEFail;
  return kSOk;
}

}  // namespace lyravox
