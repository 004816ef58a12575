/*
 * IconPng finds the requested size in kIconSizes, decodes the resource's RLE sheet, and copies
 * that size's square cell out into a PNG.
 */
#include "gfx/icon_png.h"

#include <algorithm>
#include <cstring>

#include "config/association_icons.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"
#include "platform/ui/image_codec.h"
#include "resources/resource.h"

namespace lyravox {

std::optional<std::string> IconPng(std::string_view resource, int size) {
  int x = 0;  // the cells lie side by side in the order of kIconSizes
  const int* found = std::find(std::begin(kIconSizes), std::end(kIconSizes), size);
  if (found == std::end(kIconSizes)) return std::nullopt;
  // A cell's left edge is the sum of the sizes before it in kIconSizes. For example, if the list
  // began 16, 32, 48, the size-48 cell would start at x = 48.
  for (const int* s = std::begin(kIconSizes); s != found; ++s) x += *s;
  auto bytes = FindResource(resource);
  Surface sheet;
  // The sheet must be wide and tall enough to hold the whole cell, so the row copies below stay
  // within it.
  if (!bytes || !DecodeRle(*bytes, sheet) || sheet.Width() < x + size || sheet.Height() < size) return std::nullopt;
  DecodedImage image;
  image.width = image.height = size;
  image.pixels.resize(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    // Each row copies size pixels at 4 bytes per pixel.
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * size, sheet.Row(y) + x, static_cast<size_t>(size) * 4);
  }
  return EncodePng(image);
}

}  // namespace lyravox
