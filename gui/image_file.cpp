/*
 * Converts between Surface and encoded images. SurfaceToPng copies each surface row into a
 * DecodedImage and encodes that as PNG. SurfaceFromImageFile decodes bytes, with the size capped
 * at Surface::kMaxPixels, into a new surface that has an alpha channel.
 */
#include "gui/image_file.h"

#include <cstring>

#include "gui/surface.h"
#include "platform/ui/image_codec.h"

namespace lyravox {

std::optional<std::string> SurfaceToPng(const Surface& surface) {
  if (surface.Empty()) return std::nullopt;
  DecodedImage image;
  image.width = surface.Width();
  image.height = surface.Height();
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.width, surface.Row(y),
                static_cast<size_t>(image.width) * 4);
  }
  return EncodePng(image);
}

bool SurfaceFromImageFile(std::span<const uint8_t> bytes, Surface& out) {
  auto image = DecodeImageBytes(bytes, Surface::kMaxPixels);
  if (!image || !out.Create(image->width, image->height, true)) {
    // On any failure out is released, so it never keeps an older or partly filled image.
    out.Release();
    return false;
  }
  for (int y = 0; y < image->height; ++y) {
    std::memcpy(out.Row(y), image->pixels.data() + static_cast<size_t>(y) * image->width,
                static_cast<size_t>(image->width) * 4);
  }
  return true;
}

}  // namespace lyravox
