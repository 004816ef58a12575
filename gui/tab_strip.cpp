#include "gui/tab_strip.h"

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/shading.h"

namespace lyravox {

TabStrip::TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_width, std::vector<std::u16string> captions)
    : Widget(0), tab_width_(tab_width), captions_(std::move(captions)) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

void TabStrip::Select(int index) {
  if (index < 0 || index >= static_cast<int>(captions_.size()) || index == selected_) return;
  selected_ = index;
  if (owner()) owner()->SetDirty();
}

int TabStrip::TabAt(int lx, int ly) const {
  if (ly < 0 || ly >= height) return -1;
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    if (lx >= TabLeft(i) && lx < TabLeft(i) + tab_width_) return i;
  }
  return -1;
}

bool TabStrip::OnMouseMove(int lx, int ly) {
  mouse_x = lx, mouse_y = ly;
  const int tab = TabAt(lx, ly);
  if (tab == hovered_) return false;
  hovered_ = tab;
  return true;
}

bool TabStrip::OnLeftDown() {
  const int tab = TabAt(mouse_x, mouse_y);
  if (tab < 0) return false;
  if (tab != selected_) {
    Select(tab);
    if (on_select) on_select(tab);
  }
  return true;
}

void TabStrip::Paint(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const uint32_t pen = canvas.Pen();
  const int fade = owner() ? owner()->FadeLevel() : 255;
  const int bottom = py + height - 1;
  // The bottom line, open under the selected tab.
  const int gap0 = px + TabLeft(selected_), gap1 = gap0 + tab_width_ - 1;
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(px, gap0 - 1, bottom);
  canvas.HLine(gap1 + 1, px + width - 1, bottom);
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    const int left = px + TabLeft(i), right = left + tab_width_ - 1;
    const bool selected = i == selected_;
    const uint32_t top = selected ? 0x10FFFFFFu : 0x00FFFFFFu, low = selected ? 0x40FFFFFFu : 0x20FFFFFFu;
    canvas.GradientFill(left, py, 1, height, top, low, true);
    canvas.GradientFill(right, py, 1, height, top, low, true);
    if (selected) {
      // Inside the open tab a soft light that comes up with the window's fade.
      const uint32_t glow = static_cast<uint32_t>(0x08 + fade / 16) << 24 | 0xFFFFFFu;
      canvas.GradientFill(left + 1, py, tab_width_ - 2, height, 0x00FFFFFFu, glow, true);
    }
    canvas.SetPen(0xFF000000u | AddRgb(o.color_body, selected || i == hovered_ ? 0x80 : 0x40));
    canvas.DrawText(UiFont(), captions_[static_cast<size_t>(i)], left, py, tab_width_, height,
                    kTextCentre | kTextVCentre | kTextSingleLine);
  }
  canvas.SetPen(pen);
}

}  // namespace lyravox
