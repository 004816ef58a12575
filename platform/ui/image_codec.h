#pragma once
// Image files through the platform's decoders (BMP, GIF, JPEG, PNG) and PNG
// writing. Pixels are 0xAARRGGBB words with straight alpha, row by row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lyravox {

struct DecodedImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool premultiplied = false;  // colours already multiplied by their alpha (window canvases)
};

// Copies height rows of width pixels (4 bytes each) from src to dst, whose rows
// lie src_row_bytes and dst_row_bytes apart.
void CopyPixelRows(void* dst, size_t dst_row_bytes, const void* src, size_t src_row_bytes, int width, int height);

// Nothing when the bytes do not decode or the picture has more than max_pixels.
std::optional<DecodedImage> DecodeImageBytes(std::span<const uint8_t> bytes, int64_t max_pixels);
// The PNG file of an image; nothing when it cannot be encoded.
std::optional<std::string> EncodePng(const DecodedImage& image);

}  // namespace lyravox
