/*
 * One shared surface serves every window. The last size each owner asked for is recorded, and Fit
 * sizes the surface to the largest width and the largest height among them, recreating it only
 * when that maximum changes.
 */
#include "gui/window_canvas.h"

#include <algorithm>
#include <vector>

#include "gfx/surface.h"

namespace lyravox {

namespace {

struct Entry {
  const void* owner;
  int w, h;
};

struct Canvas {
  Surface surface;
  std::vector<Entry> entries;
  int w = 0, h = 0;
};

Canvas& TheCanvas() {
  static Canvas canvas;
  return canvas;
}

void Fit(Canvas& c) {
  int w = 0, h = 0;
  // Width and height are maximised separately: owners asking for 300x200 and 500x100 get a 500x200
  // surface.
  for (const Entry& e : c.entries) w = std::max(w, e.w), h = std::max(h, e.h);
  if (w == c.w && h == c.h) return;
  c.w = w, c.h = h;
  if (w > 0 && h > 0) {
    c.surface.SetGdiBacked(true);
    c.surface.Create(w, h, false);
  } else {
    c.surface.Release();
  }
}

}  // namespace

Surface& WindowCanvas(const void* owner, int w, int h) {
  Canvas& c = TheCanvas();
  auto it = std::find_if(c.entries.begin(), c.entries.end(), [&](const Entry& e) { return e.owner == owner; });
  if (it == c.entries.end()) {
    c.entries.push_back({owner, w, h});
  } else {
    it->w = w, it->h = h;
  }
  Fit(c);
  // Every owner gets the same surface, so the alpha flag and selection left by a previous painter
  // are reset here.
  c.surface.SetAlphaFlag(false);
  c.surface.SelectAll();
  return c.surface;
}

void ReleaseWindowCanvas(const void* owner) {
  Canvas& c = TheCanvas();
  std::erase_if(c.entries, [&](const Entry& e) { return e.owner == owner; });
  Fit(c);
}

}  // namespace lyravox
