#include "gui/window_snapshots.h"

#include <csignal>
#include <cstdlib>

#include "gfx/image_file.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/window_canvas.h"
#include "platform/fs/paths.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

bool WriteWindowPicture(GuiObject& object, const std::filesystem::path& file) {
  if (!object.native()) return false;
  const ScreenRect size = object.native()->Geometry();
  object.Present();
  Surface& canvas = WindowCanvas(&object, size.w, size.h);
  Surface shot;
  if (!shot.Create(size.w, size.h, true)) return false;
  canvas.SelectRegion(0, 0, size.w, size.h);
  shot.Blit(canvas, 0, 0, true);
  canvas.SelectAll();
  auto png = SurfaceToPng(shot, true);
  return png && WriteFileAtomically(file, *png);
}

std::vector<std::string> WriteWindowSnapshots(const std::filesystem::path& dir) {
  std::vector<std::string> written;
  // A copy: painting may not add or remove windows, but the list is not ours.
  const std::vector<GuiObject*> objects = GuiObjects();
  for (GuiObject* o : objects) {
    if (o->snapshot_name.empty() || !o->IsVisible()) continue;
    if (WriteWindowPicture(*o, dir / (o->snapshot_name + ".png"))) written.push_back(o->snapshot_name);
  }
  return written;
}

bool EnableWindowSnapshots() {
  const char* dir = std::getenv("LYRAVOX_SNAPSHOT_DIR");
  if (!dir || !*dir) return false;
  const std::filesystem::path target = dir;
  HandleSignalInUiLoop(SIGUSR1, [target] { WriteWindowSnapshots(target); });
  return true;
}

}  // namespace lyravox
