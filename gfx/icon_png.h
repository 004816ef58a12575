#pragma once
// The program's icons as PNG files, cut from the embedded RLE sheets (see
// config/association_icons.h for where they are installed).
#include <optional>
#include <string>
#include <string_view>

namespace lyravox {

// One size of an icon resource as a PNG file; nothing when the resource is
// missing or damaged or the size is not one of kIconSizes.
std::optional<std::string> IconPng(std::string_view resource, int size);

}  // namespace lyravox
