/*
 * Holds the shared Options object and the rule that darkens a body colour too bright for white
 * text.
 */
#include "config/options.h"

#include <algorithm>

namespace lyravox {

uint32_t Options::CapBodyColor(uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  const uint32_t largest = std::max({r, g, b});
  if (largest < 128) return argb;
  // Example: 0xFFC08040 has channels 192, 128 and 64, so cut is 64 and the result is 0xFF804000;
  // alpha is kept.
  const uint32_t cut = largest - 128;
  auto lower = [cut](uint32_t c) { return c > cut ? c - cut : 0u; };
  return (argb & 0xFF000000u) | (lower(r) << 16) | (lower(g) << 8) | lower(b);
}

Options& TheOptions() {
  // A function-local static, built on first call; every caller edits this same object.
  static Options options;
  return options;
}

}  // namespace lyravox
