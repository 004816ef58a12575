#pragma once
// Decoding a picture for the info view: the type is recognised from the data,
// and the result is normalised to 256 pixels on its longer side.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "gfx/surface.h"

namespace lyravox {

// A file on disk, or a member of archive when that is given.
std::optional<Surface> DecodePictureFile(std::u16string_view path, std::u16string_view archive = {});
// Picture bytes held in memory (from a tag or an archive), decoded through the
// in-memory file "LYRAVOX.PIC".
std::optional<Surface> DecodePictureBytes(std::span<const uint8_t> bytes);

// Scales so that the longer side is 1024 pixels (aspect kept) and halves twice,
// which leaves 256 on the longer side with smooth edges.
void NormalisePicture(Surface& picture);

}  // namespace lyravox
