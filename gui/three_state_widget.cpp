#include "gui/three_state_widget.h"

#include <cstdint>

#include "gui/gui_object.h"
#include "gui/hint_popup.h"

namespace lyravox {

bool InsideEllipse(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  // Measured from the middle in half pixels, so odd sizes stay symmetric:
  // (dx / rx)^2 + (dy / ry)^2 < 1, multiplied out.
  const int64_t rx = w, ry = h, dx = 2 * int64_t{x} - w, dy = 2 * int64_t{y} - h;
  return dx * dx * ry * ry + dy * dy * rx * rx < rx * rx * ry * ry;
}

bool ThreeStateWidget::Hit(int x, int y) const {
  switch (hit_shape) {
    case HitShape::kEllipse: return InsideEllipse(x, y, width, height);
    case HitShape::kAlpha: return Inside(x, y) && Covered(x, y);
    case HitShape::kRect: break;
  }
  return Inside(x, y);
}

void ThreeStateWidget::SetState(int s) {
  if (s == state) return;
  const int old = state;
  state = s;
  if (!tool_tip.empty() && owner()) {
    if (s == kHovered && old == kIdle) ShowHint(owner(), tool_tip, 1000);
    else if (old == kHovered && s == kIdle) HideHint();
  }
}

bool ThreeStateWidget::OnMouseMove(int x, int y) {
  mouse_x = x, mouse_y = y;
  if (state == kPressed) return false;
  const int before = state;
  SetState(Hit(x, y) ? kHovered : kIdle);
  return state != before;
}

bool ThreeStateWidget::OnLeftDown() {
  if (state != kHovered) return false;
  state = kPressed;
  return true;
}

bool ThreeStateWidget::OnLeftUp() {
  if (state != kPressed) return false;
  state = kIdle;
  // Back where it was pressed: the action; the hover comes back with it.
  if (Hit(mouse_x, mouse_y)) {
    SetState(kHovered);
    if (on_click) on_click();
  }
  return true;
}

}  // namespace lyravox
