/*
 * Both functions move pixels with CopyPixelRows between a Surface and a DecodedImage. The image's
 * rows are packed at width * 4 bytes, while the surface's rows are RowStep apart.
 */
#include "gfx/image_file.h"

#include "gfx/surface.h"
#include "platform/ui/image_codec.h"

namespace lyravox {

std::optional<std::string> SurfaceToPng(const Surface& surface, bool premultiplied) {
  // An empty surface gives no PNG.
  if (surface.Empty()) return std::nullopt;
  DecodedImage image;
  image.width = surface.Width();
  image.height = surface.Height();
  image.premultiplied = premultiplied;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  CopyPixelRows(image.pixels.data(), static_cast<size_t>(image.width) * 4, surface.Row(0), surface.RowStep(),
                image.width, image.height);
  return EncodePng(image);
}

bool SurfaceFromImageFile(std::span<const uint8_t> bytes, Surface& out) {
  auto image = DecodeImageBytes(bytes, Surface::kMaxPixels);
  // On any failure out is released, so it never keeps a partly made picture or an earlier one.
  if (!image || !out.Create(image->width, image->height, true)) {
    out.Release();
    return false;
  }
  CopyPixelRows(out.Row(0), out.RowStep(), image->pixels.data(), static_cast<size_t>(image->width) * 4, image->width,
                image->height);
  return true;
}

}  // namespace lyravox
