/*
 * Keeps the embedded skin pictures as lazily decoded surfaces in three groups (main, menu, window
 * frame). Each getter checks whether its surface is still empty and, if so, decodes its whole
 * group again. Decoding goes through LoadResourceImage, which briefly exposes the resource bytes
 * under a registry name so that LoadPicture can read them as a file. The small busy animation is
 * derived from the main group's PACKHINT image each time that group loads.
 */
#include "gfx/skin_images.h"

#include <string>

#include "io/memory_file_registry.h"
#include "gfx/picture_loader.h"
#include "gfx/surface.h"
#include "resources/resource.h"

namespace lyravox {

bool LoadResourceImage(Surface& surface, std::string_view resource_name, std::u16string_view registry_name) {
  auto block = FindResource(resource_name);
  if (!block) {
    surface.Release();
    return false;
  }
  // The name must stay registered for the whole LoadPicture call, because the picture is read
  // through that name; it is removed right after.
  MemoryFileRegistry::Register(registry_name, block->data(), block->size());
  LoadPicture(surface, registry_name);
  MemoryFileRegistry::Unregister(registry_name);
  return true;
}

namespace {

struct SkinImage {
  const char* name;
  Surface surface;
};

void LoadGroup(SkinImage* images, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::string name = images[i].name;
    // Each char is widened to char16_t and ".RLE" is appended, so "RATING" becomes u"RATING.RLE"
    // and the extension selects the RLE decoder.
    LoadResourceImage(images[i].surface, name, std::u16string(name.begin(), name.end()) + u".RLE");
  }
}

enum MainIndex { kMainControl, kMiniControl, kIconButton, kMiniFont, kQuadFont, kTimeFont, kHintGlass, kPackHint, kRating };

SkinImage g_main[] = {{"MAINCONTROL", {}}, {"MINICONTROL", {}}, {"ICONBUTTON", {}},
                      {"MINIFONT", {}},    {"QUADFONT", {}},    {"TIMEFONT", {}},
                      {"HINTGLASS", {}},   {"PACKHINT", {}},    {"RATING", {}}};
Surface g_small_pack_hint;
SkinImage g_menu[] = {{"MENUGLASS", {}}, {"MENUICON", {}}};
SkinImage g_frame[] = {{"WINDOWBUTTON", {}}, {"WINDOWGLASSFOCUS", {}}, {"WINDOWGLASS", {}}};

void LoadMainGroup() {
  LoadGroup(g_main, std::size(g_main));
  // The small busy animation: the big one reduced twice by 2 x 2 averaging.
  g_small_pack_hint = g_main[kPackHint].surface;
  g_small_pack_hint.Halve();
  g_small_pack_hint.Halve();
}

Surface& Main(MainIndex i) {
  // A failed decode leaves the surface empty, so every later call retries the whole group and
  // overwrites members that had loaded.
  if (g_main[i].surface.Empty()) LoadMainGroup();
  return g_main[i].surface;
}

Surface& Menu(size_t i) {
  if (g_menu[i].surface.Empty()) LoadGroup(g_menu, std::size(g_menu));
  return g_menu[i].surface;
}

Surface& Frame(size_t i) {
  if (g_frame[i].surface.Empty()) LoadGroup(g_frame, std::size(g_frame));
  return g_frame[i].surface;
}

}  // namespace

Surface& MainControlImage() { return Main(kMainControl); }
Surface& MiniControlImage() { return Main(kMiniControl); }
Surface& IconButtonImage() { return Main(kIconButton); }
Surface& MiniFontImage() { return Main(kMiniFont); }
Surface& QuadFontImage() { return Main(kQuadFont); }
Surface& TimeFontImage() { return Main(kTimeFont); }
Surface& HintGlassImage() { return Main(kHintGlass); }
Surface& PackHintImage() { return Main(kPackHint); }
Surface& RatingImage() { return Main(kRating); }
Surface& SmallPackHintImage() {
  if (g_small_pack_hint.Empty()) LoadMainGroup();
  return g_small_pack_hint;
}
Surface& MenuGlassImage() { return Menu(0); }
Surface& MenuIconImage() { return Menu(1); }
Surface& WindowButtonImage() { return Frame(0); }
Surface& WindowGlassFocusImage() { return Frame(1); }
Surface& WindowGlassImage() { return Frame(2); }

}  // namespace lyravox
