#include "gui/three_state_widget.h"

#include "gui/gui_object.h"
#include "gui/hint_popup.h"

namespace lyravox {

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
