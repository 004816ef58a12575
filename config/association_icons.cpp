/*
 * Places the program's icons in the user's hicolor theme. Each of three resources at each size in
 * kIconSizes is rendered to PNG by the maker registered through SetIconPngMaker and written at
 * IconPath. The maker is held in an atomic pointer, so it may be registered and used from
 * different threads.
 */
#include "config/association_icons.h"

#include <atomic>

#include "platform/fs/paths.h"

namespace lyravox {

namespace {

constexpr std::string_view kIconResources[] = {"APPICON", "AUDIO", "PLAYLIST"};
std::atomic<IconPngMaker> icon_png_maker{nullptr};

}  // namespace

std::string IconThemeName(std::string_view resource) {
  if (resource == "APPICON") return "lyravox";
  if (resource == "AUDIO") return "lyravox-audio";
  if (resource == "PLAYLIST") return "lyravox-playlist";
  return {};
}

void SetIconPngMaker(IconPngMaker maker) { icon_png_maker.store(maker); }

fs::path IconPath(const fs::path& data_home, std::string_view resource, int size) {
  const std::string dims = std::to_string(size) + "x" + std::to_string(size);
  // Example: AUDIO at 48 gives icons/hicolor/48x48/mimetypes/lyravox-audio.png under data_home.
  return data_home / "icons" / "hicolor" / dims / (resource == "APPICON" ? "apps" : "mimetypes") /
         (IconThemeName(resource) + ".png");
}

bool InstallIcons(const fs::path& data_home) {
  bool ok = true;
  for (std::string_view resource : kIconResources) {
    for (int size : kIconSizes) {
      const IconPngMaker maker = icon_png_maker.load();
      auto png = maker ? maker(resource, size) : std::nullopt;
      const fs::path path = IconPath(data_home, resource, size);
      if (!png) {
        ok = false;
        continue;
      }
      // Reading one byte beyond the new size is enough to see that a longer old file differs; an
      // equal file is left untouched.
      if (auto old = ReadWholeFile(path, png->size() + 1); old && *old == *png) continue;
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      // The write runs before ok is tested, so one failed icon does not stop the others from being
      // written.
      ok = WriteFileAtomically(path, *png) && ok;
    }
  }
  return ok;
}

}  // namespace lyravox
