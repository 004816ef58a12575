#pragma once
// Photoshop pictures (8-bit RGB, three or four channels, raw or PackBits).
#include <cstdint>
#include <span>

namespace lyravox {

class Surface;

// On failure out is left empty. With a fourth channel the alpha flag is set only
// when some pixel is not opaque, and colours matted on white are un-matted.
bool DecodePsd(std::span<const uint8_t> bytes, Surface& out);

}  // namespace lyravox
