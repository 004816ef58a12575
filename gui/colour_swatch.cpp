#include "gui/colour_swatch.h"

#include "config/options.h"
#include "gfx/surface.h"
#include "gui/shading.h"

namespace lyravox {

ColourSwatch::ColourSwatch(GuiObject* owner, int x, int y, int w, int h, uint32_t colour) : colour_(colour) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

void ColourSwatch::Paint(Surface& canvas, int x, int y) {
  const Options& o = TheOptions();
  // Lit from the press until the release, wherever the cursor goes meanwhile.
  const bool hovered = state != kIdle;
  auto frame = [&](uint32_t pen) {
    canvas.SetPen(pen);
    canvas.FrameRect(x - 2, y - 2, width + 4, height + 4);
  };
  if (IsCurrent()) frame(0xFF000000u | (o.color_hover & 0xFFFFFFu));
  else if (hovered) frame(0xFF000000u | AddRgb(o.color_body & 0xFFFFFFu, 0x50));
  canvas.SetPen(0xFF000000u | (hovered ? AddRgb(colour_, 0x30) : colour_ & 0xFFFFFFu));
  canvas.FillRect(x, y, width, height);
  // A light upper edge, as on the buttons.
  canvas.GradientFill(x, y, width, height / 2, 0x30FFFFFFu, 0x08FFFFFFu, true);
}

}  // namespace lyravox
