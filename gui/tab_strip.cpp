/*
 * A tab strip laid out as a row or a column. Both layouts place tabs through TabStart, so hit
 * testing, the parts list and painting agree on where each tab lies. A mouse move records the
 * position and the hovered tab, and a later press hit-tests that stored position, selects the tab
 * and reports it through on_select. Each painter draws a border line left open at the selected
 * tab.
 */
#include "gui/tab_strip.h"

#include <string>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/shading.h"

namespace lyravox {

// The row layout keeps the default lead of 20 and gap of 2: with tab_width 60, tab 2 starts at 20
// + 2 * 62 = 144.
TabStrip::TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_width, std::vector<std::u16string> captions)
    : Widget(), tab_extent_(tab_width), captions_(std::move(captions)) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

TabStrip::TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_extent, int lead,
                   std::vector<std::u16string> captions)
    : Widget(), layout_(Layout::kColumn), tab_extent_(tab_extent), lead_(lead), gap_(0), captions_(std::move(captions)) {
  this->x = x, this->y = y, width = w, height = h;
  Register(owner);
}

// Only OnLeftDown calls on_select, so selecting from code reports nothing. Out-of-range and
// unchanged indices are ignored, so the owner is marked dirty only on a real change.
void TabStrip::Select(int index) {
  if (index < 0 || index >= static_cast<int>(captions_.size()) || index == selected_) return;
  selected_ = index;
  if (owner()) owner()->SetDirty();
}

int TabStrip::TabAt(int lx, int ly) const {
  if (ly < 0 || ly >= height || lx < 0 || lx >= width) return -1;
  // Only the axis the tabs run along is tested here, because the check above already bounds the
  // other axis. A position in a gap between tabs matches no tab's range and gives -1.
  const int along = layout_ == Layout::kRow ? lx : ly;
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    if (along >= TabStart(i) && along < TabStart(i) + tab_extent_) return i;
  }
  return -1;
}

bool TabStrip::OnMouseMove(int lx, int ly) {
  mouse_x = lx, mouse_y = ly;
  const int tab = TabAt(lx, ly);
  // Returns true only when the hovered tab changes, so moves within one tab ask for no repaint.
  if (tab == hovered_) return false;
  hovered_ = tab;
  return true;
}

bool TabStrip::OnLeftDown() {
  // The press carries no position, so this uses the one stored by the last OnMouseMove. A press on
  // the already selected tab is still taken but calls nothing.
  const int tab = TabAt(mouse_x, mouse_y);
  if (tab < 0) return false;
  if (tab != selected_) {
    Select(tab);
    if (on_select) on_select(tab);
  }
  return true;
}

void TabStrip::DescribeInside(int px, int py, std::vector<WindowPart>& parts) const {
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    const ScreenRect r = layout_ == Layout::kRow ? ScreenRect{px + TabStart(i), py, tab_extent_, height}
                                                 : ScreenRect{px, py + TabStart(i), width, tab_extent_};
    parts.push_back({name + "." + std::to_string(i), r, i == hovered_ ? 1 : 0});
  }
}

void TabStrip::Paint(Surface& canvas, int px, int py) {
  if (layout_ == Layout::kColumn) PaintColumn(canvas, px, py);
  else PaintRow(canvas, px, py);
}

void TabStrip::PaintColumn(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  // The column's right edge, with a gap at the selected tab.
  const int edge = px + width;
  // The two vertical segments stop before the selected tab's first row and resume after its last,
  // which leaves the gap. They also stay 4 rows inside the strip's ends.
  const int top = py + TabStart(selected_);
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x28));
  canvas.VLine(edge, py + 4, top - 1);
  canvas.VLine(edge, top + tab_extent_, py + height - 5);
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    const int ty = py + TabStart(i);
    const bool selected = i == selected_;
    if (selected) {
      canvas.GradientFill(px + 4, ty, width - 4, tab_extent_, 0x00FFFFFFu, 0x20FFFFFFu, false);
      canvas.SetPen(0xFF000000u | AddRgb(body, 0x28));
      // These lines close the selected tab at its top and bottom and run to the edge column, where
      // they meet the open border.
      canvas.HLine(px + 4, edge, ty);
      canvas.HLine(px + 4, edge, ty + tab_extent_ - 1);
    } else if (i == hovered_) {
      PeakBand(canvas, px + 4, ty + 1, width - 8, tab_extent_ - 2, 0xFFFFFF, 0x18);
    }
    const uint32_t text = selected ? o.color_hover & 0xFFFFFFu : i == hovered_ ? AddRgb(body, 0xA0) : AddRgb(body, 0x70);
    canvas.SetPen(0xFF000000u | text);
    canvas.DrawText(UiFont(), captions_[static_cast<size_t>(i)], px + 18, ty, width - 18, tab_extent_,
                    kTextVCentre | kTextSingleLine);
  }
}

void TabStrip::PaintRow(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const uint32_t pen = canvas.Pen();
  const int fade = owner() ? owner()->FadeLevel() : 255;
  const int bottom = py + height - 1;
  // The bottom line, open under the selected tab.
  const int gap0 = px + TabStart(selected_), gap1 = gap0 + tab_extent_ - 1;
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(px, gap0 - 1, bottom);
  canvas.HLine(gap1 + 1, px + width - 1, bottom);
  for (int i = 0; i < static_cast<int>(captions_.size()); ++i) {
    const int left = px + TabStart(i), right = left + tab_extent_ - 1;
    const bool selected = i == selected_;
    const uint32_t top = selected ? 0x10FFFFFFu : 0x00FFFFFFu, low = selected ? 0x40FFFFFFu : 0x20FFFFFFu;
    canvas.GradientFill(left, py, 1, height, top, low, true);
    canvas.GradientFill(right, py, 1, height, top, low, true);
    if (selected) {
      // Inside the open tab a soft light that comes up with the window's fade.
      const uint32_t glow = static_cast<uint32_t>(0x08 + fade / 16) << 24 | 0xFFFFFFu;
      canvas.GradientFill(left + 1, py, tab_extent_ - 2, height, 0x00FFFFFFu, glow, true);
    }
    canvas.SetPen(0xFF000000u | AddRgb(o.color_body, selected || i == hovered_ ? 0x80 : 0x40));
    canvas.DrawText(UiFont(), captions_[static_cast<size_t>(i)], left, py, tab_extent_, height,
                    kTextCentre | kTextVCentre | kTextSingleLine);
  }
  canvas.SetPen(pen);
}

}  // namespace lyravox
