#pragma once
// Converts interleaved PCM between formats (rate, channels, sample width) with
// libswresample, from the FFmpeg module. The sound output uses it only when a
// stream's format differs from the device stream it continues.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/pcm_format.h"

namespace lyravox {

class Resampler;

class SampleConverter {
 public:
  SampleConverter();
  ~SampleConverter();
  SampleConverter(const SampleConverter&) = delete;
  SampleConverter& operator=(const SampleConverter&) = delete;

  // out must have 16 or 32 bits; in may have 8, 16, 24 or 32. False as well
  // when FFmpeg support is not available.
  bool Init(const PcmFormat& in, const PcmFormat& out);
  // Appends the converted frames of in (whole frames of the input format) to out.
  void Convert(const uint8_t* in, int64_t frames, std::vector<uint8_t>* out);
  // Appends what the resampler still holds at the end of a stream.
  void Drain(std::vector<uint8_t>* out);

 private:
  std::unique_ptr<Resampler> resampler_;
};

}  // namespace lyravox
