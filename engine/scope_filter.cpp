/*
 * Fades PCM buffers in place under the lock that SetMediaType and SetStopTime also take. The
 * connected type gives the frame layout, a discontinuity restarts the fade-in, and the stop time
 * places the fade-out on the media-time axis.
 */
#include "engine/scope_filter.h"

#include <algorithm>
#include <cstring>

namespace lyravox {
namespace {

// Scales one frame by num/kFadeFrames, truncating toward zero. 8-bit PCM is
// unsigned around 128; 16-bit is signed little-endian.
inline void ScaleFrame(uint8_t* frame, int channels, int bits, int32_t num) {
  // 8-bit samples are centred on 128, scaled and re-centred; e.g. 255 at num 1323 gives
  // 127*1323/2646 = 63, stored as 191.
  if (bits == 8) {
    for (int c = 0; c < channels; ++c) {
      const int32_t s = static_cast<int32_t>(frame[c]) - 128;
      frame[c] = static_cast<uint8_t>(128 + s * num / kFadeFrames);
    }
    return;
  }
  for (int c = 0; c < channels; ++c) {
    int16_t s;
    std::memcpy(&s, frame + 2 * c, 2);
    s = static_cast<int16_t>(int32_t{s} * num / kFadeFrames);
    std::memcpy(frame + 2 * c, &s, 2);
  }
}

}  // namespace

HRESULT ScopeFilter::CheckInputType(const MediaType& type) const {
  // Without a format block only the major and sub type are checked.
  if (type.major != MajorType::kAudio || type.sub != SubType::kPcm) return kEInvalidArg;
  if (type.has_format) {
    if (type.format.format_tag != kWaveFormatPcm) return kEInvalidArg;
    if (type.format.bits_per_sample != 8 && type.format.bits_per_sample != 16) return kEInvalidArg;
    if (type.format.channels == 0) return kEInvalidArg;
  }
  return kSOk;
}

HRESULT ScopeFilter::SetMediaType(const MediaType& type) {
  const HRESULT hr = CheckInputType(type);
  if (Failed(hr)) return hr;
  std::lock_guard lock(lock_);
  type_ = type;
  // Only values the source left unknown are filled; a channel count other than 1 or 2 leaves the
  // mode unknown.
  if (info_ && type.has_format) {
    if (info_->sample_rate == 0) info_->sample_rate = static_cast<int32_t>(type.format.samples_per_sec);
    if (info_->channel_mode == kChannelUnknown) {
      if (type.format.channels == 1) info_->channel_mode = kMono;
      else if (type.format.channels == 2) info_->channel_mode = kStereo;
    }
  }
  return kSOk;
}

void ScopeFilter::SetStopTime(int64_t stop_time) {
  std::lock_guard lock(lock_);
  stop_time_ = stop_time;
}

HRESULT ScopeFilter::Transform(MediaSample* sample) {
  std::lock_guard lock(lock_);
  if (!type_.has_format || type_.format.channels == 0) return kSOk;
  const int channels = type_.format.channels;
  const int bits = type_.format.bits_per_sample;
  const int frame_bytes = channels * (bits / 8);
  uint8_t* data = sample->Pointer();

  if (sample->IsDiscontinuity()) fade_in_ = kFadeFrames;
  // Whole frames only; the bytes of a trailing partial frame are never scaled.
  const int32_t frames = sample->ActualDataLength() / frame_bytes;

  if (fade_in_ > 0) {
    const int32_t n = std::min(fade_in_, frames);
    for (int32_t i = 0; i < n; ++i) {
      --fade_in_;
      // The gain rises one step per frame: the first frame after a discontinuity gets 1/2646 and
      // the 2646th gets full gain; a shorter buffer leaves fade_in_ for the next one.
      ScaleFrame(data + i * frame_bytes, channels, bits, kFadeFrames - fade_in_);
    }
  }

  int64_t media_start = 0, media_end = 0;
  if (fade_out_ > 0 && stop_time_ > 0 && Succeeded(sample->GetMediaTime(&media_start, &media_end))) {
    // The fade start is in frames: at 44100 Hz a stop of 100,000,000 (10 s in 100 ns) gives 441000
    // - 2646 = 438354, compared with the sample's media times as frame numbers.
    const int64_t fade_start = int64_t{type_.format.samples_per_sec} * stop_time_ / 10000000 - kFadeFrames;
    if (media_end >= fade_start) {
      // k counts frames back from the buffer's end, at most the whole buffer, and each gets a
      // falling gain.
      const int32_t k = static_cast<int32_t>(std::min<int64_t>(media_end - fade_start, frames));
      for (int32_t i = frames - k; i < frames; ++i) {
        ScaleFrame(data + i * frame_bytes, channels, bits, fade_out_);
        if (--fade_out_ <= 0) {
          // Past the fade, the rest of the buffer is silent.
          for (int32_t j = i + 1; j < frames; ++j) ScaleFrame(data + j * frame_bytes, channels, bits, 0);
          break;
        }
      }
    }
  }

  // Raising the streaming thread's priority is left to the scheduler here.
  raise_priority_ = false;
  return kSOk;
}

}  // namespace lyravox
