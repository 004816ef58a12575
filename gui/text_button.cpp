#include "gui/text_button.h"

#include <algorithm>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/shading.h"

namespace lyravox {

namespace {

void PeakLine(Surface& s, int x, int y, int w, uint32_t rgb, uint32_t peak) { PeakBand(s, x, y, w, 1, rgb, peak); }

}  // namespace

TextButton::TextButton(GuiObject* owner, int x, int y, int w, int h, std::u16string caption)
    : ThreeStateWidget(FocusPolicy::kTab), caption_(std::move(caption)) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

void TextButton::SetCaption(std::u16string caption) {
  caption_ = std::move(caption);
  if (owner()) owner()->SetDirty();
}

namespace {
constexpr int kSheenRows = 10;
}  // namespace

void TextButton::Paint(Surface& canvas, int x, int y) {
  const Options& o = TheOptions();
  const int w = width, h = height;
  const uint32_t pen = canvas.Pen();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  // The frame: the body colour lowered by 8 per channel.
  uint32_t frame = 0;
  for (int shift = 0; shift < 24; shift += 8) frame |= static_cast<uint32_t>(std::max(0, static_cast<int>((body >> shift) & 0xFF) - 8)) << shift;
  canvas.SetPen(0xFF000000u | frame);
  canvas.FrameRoundRect(x, y, w, h);

  uint32_t text;
  int drop = 0;
  if (!IsEnabled()) text = AddRgb(body, 0x20);
  else if (state == kPressed || checked) text = o.color_click & 0xFFFFFFu, drop = 1;
  else if (state == kHovered) text = o.color_hover & 0xFFFFFFu;
  else text = AddRgb(body, 0x80);
  canvas.SetPen(0xFF000000u | text);
  canvas.DrawText(UiFont(), caption_, x, y + 1 + drop, w, h - 1, kTextCentre | kTextVCentre | kTextSingleLine);

  const int ix = x + 1, iy = y + 1, iw = w - 2, ih = h - 2;
  if (IsEnabled()) {
    // Raised edges: light just inside the top and bottom, shadow just outside.
    PeakLine(canvas, ix, iy, iw, 0xFFFFFF, 0x20);
    PeakLine(canvas, ix, iy + 1, iw, 0xFFFFFF, 0x08);
    PeakLine(canvas, ix, iy - 1, iw, 0, 0x20);
    PeakLine(canvas, ix, iy - 2, iw, 0, 0x10);
    PeakLine(canvas, ix, iy - 3, iw, 0, 0x08);
    PeakLine(canvas, ix, iy + ih - 1, iw, 0xFFFFFF, 0x20);
    PeakLine(canvas, ix, iy + ih - 2, iw, 0xFFFFFF, 0x08);
    PeakLine(canvas, ix, iy + ih, iw, 0, 0x20);
    PeakLine(canvas, ix, iy + ih + 1, iw, 0, 0x10);
    PeakLine(canvas, ix, iy + ih + 2, iw, 0, 0x08);
    const int third = iw / 3;
    canvas.GradientFill(ix, iy, third, ih, 0x20000000u, 0, false);
    canvas.GradientFill(ix + iw - third, iy, third, ih, 0, 0x20000000u, false);
  }
  if (checked) canvas.GradientFill(ix, iy, iw, ih, 0x38000000u, 0x10000000u, true);  // sunk while on
  // The sheen: the upper half of a one-line button; a taller one keeps it at
  // its top (over half of it, the caption would look sunk below the middle).
  canvas.GradientFill(ix, iy, iw, std::min(ih / 2, kSheenRows), 0x50000000u | text, 0x30000000u | text, true);
  canvas.SetPen(0x20000000u);
  canvas.Plot(ix, iy);
  canvas.Plot(ix + iw - 1, iy);
  canvas.Plot(ix, iy + ih - 1);
  canvas.Plot(ix + iw - 1, iy + ih - 1);
  canvas.SetPen(pen);
}

}  // namespace lyravox
