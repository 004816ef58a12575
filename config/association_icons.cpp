#include "config/association_icons.h"

#include <algorithm>
#include <cstring>

#include "gui/rle_image.h"
#include "gui/surface.h"
#include "platform/ui/image_codec.h"
#include "resources/resource.h"

namespace lyravox {

namespace {

constexpr std::string_view kIconResources[] = {"APPICON", "AUDIO", "PLAYLIST"};

}  // namespace

std::string IconThemeName(std::string_view resource) {
  if (resource == "APPICON") return "lyravox";
  if (resource == "AUDIO") return "lyravox-audio";
  if (resource == "PLAYLIST") return "lyravox-playlist";
  return {};
}

std::optional<std::string> IconPng(std::string_view resource, int size) {
  int x = 0;  // the cells lie side by side in the order of kIconSizes
  const int* found = std::find(std::begin(kIconSizes), std::end(kIconSizes), size);
  if (found == std::end(kIconSizes)) return std::nullopt;
  for (const int* s = std::begin(kIconSizes); s != found; ++s) x += *s;
  auto bytes = FindResource(resource);
  Surface sheet;
  if (!bytes || !DecodeRle(*bytes, sheet) || sheet.Width() < x + size || sheet.Height() < size) return std::nullopt;
  DecodedImage image;
  image.width = image.height = size;
  image.pixels.resize(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * size, sheet.Row(y) + x, static_cast<size_t>(size) * 4);
  }
  return EncodePng(image);
}

fs::path IconPath(const fs::path& data_home, std::string_view resource, int size) {
  const std::string dims = std::to_string(size) + "x" + std::to_string(size);
  return data_home / "icons" / "hicolor" / dims / (resource == "APPICON" ? "apps" : "mimetypes") /
         (IconThemeName(resource) + ".png");
}

bool InstallIcons(const fs::path& data_home) {
  bool ok = true;
  for (std::string_view resource : kIconResources) {
    for (int size : kIconSizes) {
      auto png = IconPng(resource, size);
      const fs::path path = IconPath(data_home, resource, size);
      if (!png) {
        ok = false;
        continue;
      }
      if (auto old = ReadWholeFile(path, png->size() + 1); old && *old == *png) continue;
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      ok = WriteFileAtomically(path, *png) && ok;
    }
  }
  return ok;
}

}  // namespace lyravox
