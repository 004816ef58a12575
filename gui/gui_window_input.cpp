// GuiWindow's input: routing, frame buttons, press and release rules, and our
// own move and sizing loops with snapping and docking.
#include <algorithm>

#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/hint_popup.h"
#include "gui/widget.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"

namespace lyravox {

void GuiWindow::OnNativeMouse(const MouseInput& in) {
  mouse_x_ = in.x, mouse_y_ = in.y;
  const ScreenPoint screen{in.screen_x, in.screen_y};
  bool repaint = false;
  switch (in.action) {
    case MouseAction::kMove:
      if (drag_mode_) {
        DragTo(screen.x, screen.y);
        return;
      }
      if (open_state_ != 0) return;
      resize_zone_ = maximised_ ? 0 : ZoneAt(in.x, in.y);
      if (native_) native_->SetCursorShape(resize_zone_);
      repaint = OnMouseMove(in.x, in.y);
      break;
    case MouseAction::kPress:
      if (in.button == MouseButton::kLeft) {
        if (open_state_ != 0) return;
        left_pressed_ = true;
        drag_cursor_ = screen;
        if (!maximised_) ComputeDockGroup();
        if (resize_zone_ != 0 && enabled_) {
          StartDrag(resize_zone_, screen.x, screen.y);
          return;
        }
        if (enabled_) repaint = OnLeftDown();
      } else if (in.button == MouseButton::kRight) {
        right_pressed_ = true;
        if (enabled_) repaint = OnRightDown();
      }
      break;
    case MouseAction::kRelease:
      if (in.button == MouseButton::kLeft) {
        left_pressed_ = false;
        if (drag_mode_) {
          EndDrag();
          return;
        }
        if (enabled_) repaint = OnLeftUp();
      } else if (in.button == MouseButton::kRight) {
        right_pressed_ = false;
        if (enabled_) repaint = OnRightUp();
      }
      break;
    case MouseAction::kWheel:
      if (enabled_) OnWheel(in.wheel);
      break;
    case MouseAction::kLeave:
      OnMouseLeave();
      resize_zone_ = 0;
      repaint = true;
      break;
  }
  if (repaint) dirty_ = true;
  if (dirty_) WakeGuiTick();
}

void GuiWindow::OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool) {
  if (const KeyInterceptor& intercept = CurrentKeyInterceptor(); intercept && intercept(key)) return;
  if (focused_widget_) focused_widget_->OnKeyDown(key, modifiers);
  OnKeyDown(key, modifiers);
}

void GuiWindow::OnNativeChar(char16_t code) {
  if (CurrentKeyInterceptor()) return;  // an open menu takes the keyboard
  if (focused_widget_) focused_widget_->OnChar(code);
}

void GuiWindow::OnNativeActivate(bool active) {
  active_ = active;
  if (!active) {
    SetFocusWidget(nullptr);
    CompletePendingPress();
  }
  dirty_ = true;
  WakeGuiTick();
}

// A press whose release will never come here (the window lost the activation
// meanwhile) is completed now, even on a disabled window.
void GuiWindow::CompletePendingPress() {
  if (!left_pressed_ && !right_pressed_) return;
  OnMouseLeave();
  const bool was_enabled = enabled_;
  enabled_ = true;
  if (left_pressed_) {
    if (drag_mode_) EndDrag();
    else OnLeftUp();
  }
  if (right_pressed_) OnRightUp();
  enabled_ = was_enabled;
  left_pressed_ = right_pressed_ = false;
  dirty_ = true;
}

bool GuiWindow::OnMouseMove(int x, int y) {
  bool repaint = false;
  if (!enabled_) {
    repaint = hovered_button_ != -1 || hovered_custom_ != -1 || cursor_inside_;
    hovered_button_ = hovered_custom_ = -1;
    cursor_inside_ = false;
    return repaint;
  }
  const int button = ButtonAt(x, y);
  if (button != hovered_button_) {
    hovered_button_ = button;
    if (button >= 0) ShowButtonHint(button);
    else HideHint();
    repaint = true;
  }
  const int custom = CustomButtonAt(x, y);
  if (custom != hovered_custom_) {
    hovered_custom_ = custom;
    if (custom >= 0) ShowHint(this, custom_buttons_[custom].tool_tip, 1000);
    else if (button < 0) HideHint();
    repaint = true;
  }
  const bool inside = x >= 5 && y >= 5 && x < screen_rect_.w - 5 && y < screen_rect_.h - 5;
  if (inside != cursor_inside_) cursor_inside_ = inside, repaint = true;
  if (hovered_button_ < 0 && hovered_custom_ < 0) repaint |= RouteMouseMove(x, y);
  return repaint;
}

void GuiWindow::OnMouseLeave() {
  if (hovered_button_ >= 0 || hovered_custom_ >= 0) HideHint();
  hovered_button_ = hovered_custom_ = -1;
  cursor_inside_ = false;
  // Widgets hear a position outside of all of them, so hovers end.
  for (Widget* w : widgets_) {
    if (w->IsEnabled() && w->IsVisible() && !w->mouse_transparent) w->OnMouseMove(-1 - w->x - 100000, -1);
  }
}

bool GuiWindow::OnLeftDown() {
  if (const int b = ButtonAt(mouse_x_, mouse_y_); b >= 0) {
    pressed_button_ = b;
    return true;
  }
  if (const int c = CustomButtonAt(mouse_x_, mouse_y_); c >= 0) {
    pressed_custom_ = c;
    return true;
  }
  const int64_t now = GuiClock().NowMs();
  if (last_press_ms_ >= 0 && mouse_x_ == last_press_x_ && mouse_y_ == last_press_y_ &&
      now - last_press_ms_ <= DoubleClickTimeMs()) {
    last_press_ms_ = -1;
    for (Widget* w : widgets_) {
      if (w->IsEnabled() && w->IsVisible() && w->OnDoubleClick()) return true;
    }
    OnDoubleClick();
    return true;
  }
  last_press_x_ = mouse_x_, last_press_y_ = mouse_y_, last_press_ms_ = now;
  if (RouteLeftDown()) return true;
  if (!maximised_ && !right_pressed_) StartDrag(kDragMove, drag_cursor_.x, drag_cursor_.y);
  return false;
}

bool GuiWindow::OnLeftUp() {
  if (pressed_custom_ >= 0) {
    const int index = pressed_custom_;
    pressed_custom_ = -1;
    OnCustomButton(index);
    return true;
  }
  if (pressed_widget_) {
    RouteLeftUp();
    return true;
  }
  if (pressed_button_ >= 0) {
    const int id = pressed_button_;
    pressed_button_ = -1;
    // A release elsewhere than on the pressed button does nothing.
    if (ButtonAt(mouse_x_, mouse_y_) == id) PressFrameButton(id);
    return true;
  }
  return false;
}

// --- our move and sizing loops -----------------------------------------------------------

void GuiWindow::StartDrag(int mode, int screen_x, int screen_y) {
  drag_mode_ = mode;
  drag_cursor_ = {screen_x, screen_y};
  drag_rect_ = screen_rect_;
  dock_start_.clear();
  if (mode == kDragMove && Leader() == this) {
    for (GuiWindow* w : SnappingWindows()) {
      if (w != this && w->docked_ && w->IsVisible()) dock_start_.emplace_back(w, w->screen_rect_);
    }
  }
}

}  // namespace lyravox

namespace lyravox {

ScreenRect GuiWindow::ProposedRect(int screen_x, int screen_y) const {
  const int dx = screen_x - drag_cursor_.x, dy = screen_y - drag_cursor_.y;
  ScreenRect r = drag_rect_;
  if (drag_mode_ == kDragMove) {
    r.x += dx, r.y += dy;
    return r;
  }
  // Sizing: the dragged edges follow the cursor within the tracking limits.
  const int min_w = min_client_w_ + 2 * kMarginX, min_h = min_client_h_ + 2 * kMarginY;
  const int max_w = max_client_w_ > 0 ? max_client_w_ + 2 * kMarginX : 1 << 20;
  const int max_h = max_client_h_ > 0 ? max_client_h_ + 2 * kMarginY : 1 << 20;
  const int right = r.x + r.w, bottom = r.y + r.h;
  const int m = drag_mode_;
  if (m == 1 || m == 5 || m == 7) r.w = std::clamp(r.w - dx, min_w, max_w), r.x = right - r.w;
  if (m == 2 || m == 6 || m == 8) r.w = std::clamp(r.w + dx, min_w, max_w);
  if (m == 3 || m == 5 || m == 6) r.h = std::clamp(r.h - dy, min_h, max_h), r.y = bottom - r.h;
  if (m == 4 || m == 7 || m == 8) r.h = std::clamp(r.h + dy, min_h, max_h);
  return r;
}

void GuiWindow::DragTo(int screen_x, int screen_y) {
  ScreenRect proposal = ProposedRect(screen_x, screen_y);
  if (proposal.w > 0 && SnappingWindows().size() >= 2) {
    const EdgeRect start = VisibleRect(drag_rect_, true);
    EdgeRect v = Snap(VisibleRect(proposal, true), TargetsFor(this), drag_mode_);
    // Docked windows snap as well; one that snaps pulls the leader along.
    for (auto& [w, rect] : dock_start_) {
      const int dx = v.left - start.left, dy = v.top - start.top;
      const EdgeRect moved = VisibleRect(rect, true).Moved(dx, dy);
      const EdgeRect snapped = Snap(moved, TargetsFor(w), kDragMove);
      v = v.Moved(snapped.left - moved.left, snapped.top - moved.top);
    }
    proposal = WindowRectOf(v, true);
  }
  ApplyRect(proposal);
  const int dx = screen_rect_.x - drag_rect_.x, dy = screen_rect_.y - drag_rect_.y;
  for (auto& [w, rect] : dock_start_) w->ApplyRect({rect.x + dx, rect.y + dy, rect.w, rect.h});
}

void GuiWindow::EndDrag() {
  drag_mode_ = 0;
  dock_start_.clear();
}

}  // namespace lyravox
