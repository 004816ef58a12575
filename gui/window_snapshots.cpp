/*
 * Saves pictures and descriptions of windows to disk. WriteWindowPicture repaints a window and
 * writes it as a PNG, and DescribeWindow builds a JSON text of its geometry, visibility, state
 * values and parts. WriteWindowSnapshots does both for each named visible window.
 * EnableWindowSnapshots hands that pass to HandleSignalInUiLoop for SIGUSR1 when
 * LYRAVOX_SNAPSHOT_DIR names a directory.
 */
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
  // Without a native window there is no geometry to size the canvas, so nothing is written.
  if (!object.native()) return false;
  const ScreenRect size = object.native()->Geometry();
  // Presenting first leaves the window's current paint on the canvas fetched next.
  object.Present();
  Surface& canvas = WindowCanvas(&object, size.w, size.h);
  Surface shot;
  if (!shot.Create(size.w, size.h, true)) return false;
  // Blit copies only the selected region; SelectAll afterwards gives the canvas its full region
  // back for later painting.
  canvas.SelectRegion(0, 0, size.w, size.h);
  shot.Blit(canvas, 0, 0, true);
  canvas.SelectAll();
  auto png = SurfaceToPng(shot, true);
  return png && WriteFileAtomically(file, *png);
}

namespace {

// Names are ours (ASCII), but a quote or a backslash must not break the file.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // For example a"b comes out as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    // Control characters below 0x20 are dropped rather than escaped, so a tab or newline in a name
    // vanishes.
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

std::string RectJson(const ScreenRect& r) {
  return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h) + "]";
}

}  // namespace

std::string DescribeWindow(const GuiObject& object) {
  std::string json = "{\"name\":" + Quoted(object.snapshot_name);
  json += ",\"screen\":" + RectJson(object.screen_rect());
  json += ",\"client\":" + RectJson(object.client_rect());
  json += std::string(",\"visible\":") + (object.IsVisible() ? "true" : "false");
  std::vector<std::pair<std::string, int64_t>> values;
  object.DescribeState(values);
  json += ",\"state\":{";
  for (size_t i = 0; i < values.size(); ++i) {
    // Keys keep the order DescribeState filled them in, and values are written as bare JSON
    // integers.
    json += (i ? "," : "") + Quoted(values[i].first) + ":" + std::to_string(values[i].second);
  }
  json += "},\"parts\":{";
  std::vector<WindowPart> parts;
  object.DescribeParts(parts);
  for (size_t i = 0; i < parts.size(); ++i) {
    const WindowPart& p = parts[i];
    json += (i ? "," : "") + Quoted(p.name) + ":{\"rect\":" + RectJson(p.rect) + ",\"state\":" + std::to_string(p.state) +
            ",\"enabled\":" + (p.enabled ? "true" : "false") + ",\"focused\":" + (p.focused ? "true" : "false") + "}";
  }
  // Closes the parts object and the outer object, ending with a newline.
  return json + "}}\n";
}

std::vector<std::string> WriteWindowSnapshots(const std::filesystem::path& dir) {
  std::vector<std::string> written;
  // A copy: painting may not add or remove windows, but the list is not ours.
  const std::vector<GuiObject*> objects = GuiObjects();
  for (GuiObject* o : objects) {
    if (o->snapshot_name.empty() || !o->IsVisible()) continue;
    // A failed picture skips the JSON as well, so a description is only ever written after its
    // PNG.
    if (!WriteWindowPicture(*o, dir / (o->snapshot_name + ".png"))) continue;
    const std::string json = DescribeWindow(*o);
    // A name is reported only when both files were written.
    if (WriteFileAtomically(dir / (o->snapshot_name + ".json"), json))
      written.push_back(o->snapshot_name);
  }
  return written;
}

bool EnableWindowSnapshots() {
  const char* dir = std::getenv("LYRAVOX_SNAPSHOT_DIR");
  // An unset or empty variable leaves the signal unhandled.
  if (!dir || !*dir) return false;
  // The path is copied into the handler, so it does not depend on the string getenv returned.
  const std::filesystem::path target = dir;
  HandleSignalInUiLoop(SIGUSR1, [target] { WriteWindowSnapshots(target); });
  return true;
}

}  // namespace lyravox
