/*
 * Holds at most one resampler, opened through the FFmpeg module, and hands conversion and draining
 * to it. Without a resampler, both calls leave out untouched.
 */
#include "platform/audio/sample_converter.h"

#include "platform/audio/ffmpeg_module.h"

namespace lyravox {

SampleConverter::SampleConverter() = default;
SampleConverter::~SampleConverter() = default;

bool SampleConverter::Init(const PcmFormat& in, const PcmFormat& out) {
  // The old resampler is dropped first, so a failed Init leaves none and later Convert and Drain
  // do nothing.
  resampler_.reset();
  const FfmpegModule* ffmpeg = Ffmpeg();
  if (ffmpeg) resampler_.reset(ffmpeg->open_resampler(in, out));
  return resampler_ != nullptr;
}

void SampleConverter::Convert(const uint8_t* in, int64_t frames, std::vector<uint8_t>* out) {
  if (resampler_) resampler_->Convert(in, frames, out);
}

void SampleConverter::Drain(std::vector<uint8_t>* out) {
  if (resampler_) resampler_->Drain(out);
}

}  // namespace lyravox
