#pragma once
// Surfaces to and from ordinary image files (PNG and whatever the platform reads),
// for the artwork tools and lyravox-cli; the program itself loads pictures through
// gfx/picture_loader.h.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lyravox {

class Surface;

// The PNG file of the whole surface; premultiplied: the colours are multiplied
// by their alpha (a presented window canvas), else straight.
std::optional<std::string> SurfaceToPng(const Surface& surface, bool premultiplied = false);
// Decodes an image file into a surface with the alpha flag set.
bool SurfaceFromImageFile(std::span<const uint8_t> bytes, Surface& out);

}  // namespace lyravox
