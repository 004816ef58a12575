#pragma once
// Picture sizes read from file headers without decoding: they decide the size of
// the surface a BMP, GIF or JPEG file is decoded into.
#include <cstdint>
#include <optional>
#include <span>

namespace lyravox {

struct PictureSize {
  int64_t width = 0, height = 0;
};

// "BM", then a 12-byte core header (16-bit sizes) or a 40-byte info header
// (32-bit signed sizes); other headers are refused.
std::optional<PictureSize> ProbeBmpSize(std::span<const uint8_t> bytes);
// "GIF87a" or "GIF89a", then the 16-bit logical screen size.
std::optional<PictureSize> ProbeGifSize(std::span<const uint8_t> bytes);
// FF D8, then markers up to the first start-of-frame, whose height and width it reads.
std::optional<PictureSize> ProbeJpegSize(std::span<const uint8_t> bytes);

}  // namespace lyravox
