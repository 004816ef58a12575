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
// The PNG signature, then the IHDR chunk's 32-bit width and height (1 to 2^31-1).
std::optional<PictureSize> ProbePngSize(std::span<const uint8_t> bytes);

// Whether the file holds all of its picture data. The platform decoders fill what
// a cut file lacks with grey or black; a truncated picture must fail instead.
// BMP: the pixel rows (or the compressed size) lie inside the file. GIF: the
// blocks chain up to the trailer. JPEG: an end-of-image marker follows the scan.
// PNG: the chunks chain, each inside the file, up to IEND.
bool BmpDataComplete(std::span<const uint8_t> bytes);
bool GifDataComplete(std::span<const uint8_t> bytes);
bool JpegDataComplete(std::span<const uint8_t> bytes);
bool PngDataComplete(std::span<const uint8_t> bytes);

}  // namespace lyravox
