#pragma once
// Interleaved integer PCM as the sound output takes it: 8-bit unsigned, or 16-,
// 24- (packed) or 32-bit signed little-endian samples.
#include <cstdint>

namespace lyravox {

struct PcmFormat {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bits = 0;

  int32_t BlockAlign() const { return channels * (bits / 8); }
  bool IsValid() const {
    return rate >= 1000 && rate <= 768000 && channels >= 1 && channels <= 8 &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  }
  bool operator==(const PcmFormat&) const = default;
};

}  // namespace lyravox
