/*
 * Draws one cell of a skin sheet as a clickable button. The constructor takes the cell's size and
 * registers the widget with its owner. Covered hit-tests a point against the cell's pixel alpha.
 * Paint chooses disabled, pressed, hovered or idle drawing from the three-state widget's state.
 */
#include "gui/icon_button.h"

#include "config/options.h"
#include "gui/gui_object.h"

namespace lyravox {

IconButton::IconButton(GuiObject* owner, int x, int y, Surface* sheet, SurfaceRect cell, std::u16string tip)
    : ThreeStateWidget() {
  this->x = x, this->y = y;
  tool_tip = std::move(tip);
  SetImage(sheet, cell);
  Register(owner);
}

void IconButton::SetImage(Surface* sheet, SurfaceRect cell) {
  sheet_ = sheet;
  cell_ = cell;
  width = cell.w, height = cell.h;
  if (owner()) owner()->SetDirty();
}

bool IconButton::Covered(int x, int y) const {
  if (!sheet_ || sheet_->Empty()) return false;
  const int sx = cell_.x + x, sy = cell_.y + y;
  if (sx < 0 || sy < 0 || sx >= sheet_->Width() || sy >= sheet_->Height()) return false;
  // The pixel's top byte is its alpha; with the default hit_alpha of 128, a pixel of alpha 127
  // misses.
  return static_cast<int>(sheet_->Row(sy)[sx] >> 24) >= hit_alpha;
}

void IconButton::Paint(Surface& canvas, int x, int y) {
  if (!sheet_) return;
  const Options& o = TheOptions();
  sheet_->SelectRegion(cell_.x, cell_.y, cell_.w, cell_.h);
  const uint32_t pen = canvas.Pen();
  if (!IsEnabled()) {
    canvas.BlitAlpha(*sheet_, x, y, 32);
  } else if (state == kPressed) {
    canvas.SetPen(o.color_click);
    canvas.BlitTint(*sheet_, x, y, 0);
  } else if (state == kHovered) {
    canvas.SetPen(o.color_hover);
    canvas.BlitTint(*sheet_, x, y, 64);
  } else {
    const int fade = owner() ? owner()->FadeLevel() : 255;
    const IdleOpacity& i = idle_opacity;
    // With the default opacity, fade 255 gives 32 + 96 = 128 and fade 0 gives 32.
    canvas.BlitAlpha(*sheet_, x, y, i.base + fade * i.scale / i.divisor);
  }
  // The canvas pen is restored, because the tinted draws change it.
  canvas.SetPen(pen);
  sheet_->SelectAll();
}

}  // namespace lyravox
