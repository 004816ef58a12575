#include "gui/check_row.h"

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/shading.h"

namespace lyravox {

namespace {

constexpr int kMark = 11;          // the box and the ring are 11 x 11
constexpr int kCaptionOffset = 17;  // the caption starts after the mark and a gap

// A ring of 11 x 11, and a dot inside it when selected.
void PaintRadio(Surface& canvas, int rx, int ry, bool selected, bool hovered) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  canvas.SetPen(0xFF000000u | (hovered ? o.color_hover & 0xFFFFFFu : AddRgb(body, 0x60)));
  canvas.HLine(rx + 3, rx + 7, ry);
  canvas.HLine(rx + 3, rx + 7, ry + 10);
  canvas.VLine(rx, ry + 3, ry + 7);
  canvas.VLine(rx + 10, ry + 3, ry + 7);
  canvas.Plot(rx + 1, ry + 2), canvas.Plot(rx + 2, ry + 1), canvas.Plot(rx + 8, ry + 1), canvas.Plot(rx + 9, ry + 2);
  canvas.Plot(rx + 1, ry + 8), canvas.Plot(rx + 2, ry + 9), canvas.Plot(rx + 8, ry + 9), canvas.Plot(rx + 9, ry + 8);
  if (selected) {
    canvas.SetPen(0xFF000000u | (o.color_click & 0xFFFFFFu));
    canvas.FillRect(rx + 3, ry + 4, 5, 3);
    canvas.FillRect(rx + 4, ry + 3, 3, 5);
  }
}

}  // namespace

CheckRow::CheckRow(GuiObject* owner, int x, int y, int w, int h, std::u16string caption, Mark mark)
    : caption_(std::move(caption)), mark_(mark) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

void CheckRow::SetCaption(std::u16string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  MarkOwnerDirty();
}

bool CheckRow::OnLeftDown() {
  if (greyed) return state == kHovered;
  return ThreeStateWidget::OnLeftDown();
}

bool CheckRow::OnLeftUp() {
  if (state != kPressed) return false;
  state = kIdle;
  if (Hit(mouse_x, mouse_y)) {
    SetState(kHovered);
    Clicked();
  }
  return true;
}

void CheckRow::Clicked() {
  // A check row without a binding keeps its own mark; a radio row is
  // selected by its owner, which knows the other rows.
  if (mark_ == Mark::kCheck && !bound) checked = !checked;
  MarkOwnerDirty();
  if (on_click) on_click();
}

void CheckRow::Paint(Surface& canvas, int x, int y) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const int text_w = caption_width >= 0 ? caption_width : width - kCaptionOffset;
  const int mark_y = y + (height - kMark) / 2;
  if (mark_ == Mark::kRadio) {
    // Lit while the cursor is over it, pressed or not.
    const bool hovered = state == kHovered || (state == kPressed && Hit(mouse_x, mouse_y));
    const bool selected = IsChecked();
    PaintRadio(canvas, x + 1, mark_y, selected, hovered);
    canvas.SetPen(0xFF000000u | (hovered ? o.color_hover & 0xFFFFFFu : selected ? AddRgb(body, 0xA0) : AddRgb(body, 0x70)));
    canvas.DrawText(UiFont(), caption_, x + kCaptionOffset, y, text_w, height,
                    kTextVCentre | kTextSingleLine | kTextNoPrefix | kTextEndEllipsis);
    return;
  }
  // Lit from the press until the release, wherever the cursor goes meanwhile.
  const bool active = !greyed;
  const bool hovered = active && state != kIdle, pressed = active && state == kPressed;
  PaintCheckBox(canvas, x, mark_y, IsChecked(), active, hovered, pressed);
  if (caption_.empty()) return;
  const uint32_t colour = !active ? AddRgb(body, 0x38) : hovered ? o.color_hover & 0xFFFFFFu : AddRgb(body, 0x90);
  canvas.SetPen(0xFF000000u | colour);
  canvas.DrawText(UiFont(), caption_, x + kCaptionOffset, y, text_w, height, kTextVCentre | kTextSingleLine | kTextNoPrefix);
}

}  // namespace lyravox
