#pragma once
// The program's icons in the user's freedesktop icon theme: the application
// icon that the desktop entry names and the file-type icons that associated
// MIME types show. The embedded resources "APPICON", "AUDIO" and "PLAYLIST" are
// RLE sheets of 304 x 256 pixels holding each icon drawn for 256 x 256 at (0, 0)
// and for 48 x 48 at (256, 0) (tools/skin_art/draw_icons.py).
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/paths.h"

namespace lyravox {

inline constexpr int kIconSizes[] = {256, 48};

// The theme name of an icon resource: "lyravox" for "APPICON", "lyravox-audio"
// and "lyravox-playlist" for the file types; empty for another name.
std::string IconThemeName(std::string_view resource);

// Makes one size of an icon resource as a PNG file (nothing when the resource
// is missing or damaged or the size is not one of kIconSizes). Decoding the
// sheets is drawing work, which sits above this layer: start-up registers it.
using IconPngMaker = std::optional<std::string> (*)(std::string_view resource, int size);
void SetIconPngMaker(IconPngMaker maker);

// Where an icon of that size goes under data_home:
// icons/hicolor/<size>x<size>/apps (APPICON) or mimetypes (the others).
fs::path IconPath(const fs::path& data_home, std::string_view resource, int size);

// Writes every size of the three icons where IconPath says, replacing only files
// that differ; false when one could not be made or written.
bool InstallIcons(const fs::path& data_home);

}  // namespace lyravox
