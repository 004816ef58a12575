// GuiWindow's input: routing, frame buttons, press and release rules, and the
// presses that start our own move and sizing loops (SnapWindow).
#include <algorithm>

#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/hint_popup.h"
#include "gui/widget.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"

namespace lyravox {

// Client coordinates are stored before anything else, because OnLeftDown and OnLeftUp read
// mouse_x_ and mouse_y_ rather than the event.
void GuiWindow::OnNativeMouse(const MouseInput& in) {
  mouse_x_ = in.x, mouse_y_ = in.y;
  const ScreenPoint screen{in.screen_x, in.screen_y};
  bool repaint = false;
  switch (in.action) {
    case MouseAction::kMove:
      // While a drag is running, a move goes only to DragTo in screen coordinates; hover, cursor
      // shape and widget routing are skipped.
      if (drag_mode_) {
        DragTo(screen.x, screen.y);
        return;
      }
      // A nonzero open_state_ means the window is still opening, so the move is dropped before
      // hover or widgets see it.
      if (open_state_ != 0) {
        move_missed_ = true;  // heard once the window has opened
        return;
      }
      // A maximised window reports zone 0, so no sizing zone is offered and the cursor shape
      // follows that zone.
      resize_zone_ = maximised_ ? 0 : ZoneAt(in.x, in.y);
      if (native_) native_->SetCursorShape(resize_zone_);
      repaint = OnMouseMove(in.x, in.y);
      break;
    case MouseAction::kPress:
      // A left press is ignored while the window opens; any other press is routed like a release
      // or a wheel turn.
      if (in.button == MouseButton::kLeft && open_state_ != 0) return;
      [[fallthrough]];
    case MouseAction::kRelease:
    case MouseAction::kWheel: {
      bool taken = false;
      // When RouteButtons sets taken, the method returns without marking the window dirty or
      // waking the tick.
      repaint = RouteButtons(in, screen, !maximised_, taken);
      if (taken) return;
      break;
    }
    case MouseAction::kLeave:
      move_missed_ = false;
      OnMouseLeave();
      resize_zone_ = 0;
      repaint = true;
      break;
  }
  // dirty_ may already be set by earlier work, so the tick is woken whenever the window is dirty,
  // not only when this event caused a repaint.
  if (repaint) dirty_ = true;
  if (dirty_) WakeGuiTick();
}

void GuiWindow::OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool) {
  // An interceptor that accepts the key stops it; otherwise both the focused widget and the window
  // itself receive the same key.
  if (const KeyInterceptor& intercept = CurrentKeyInterceptor(); intercept && intercept(key)) return;
  if (focused_widget_) focused_widget_->OnKeyDown(key, modifiers);
  OnKeyDown(key, modifiers);
}

void GuiWindow::OnNativeChar(char16_t code) {
  // Unlike key downs, characters are dropped whenever any interceptor exists, even one that would
  // decline the key.
  if (CurrentKeyInterceptor()) return;  // an open menu takes the keyboard
  if (focused_widget_) focused_widget_->OnChar(code);
}

void GuiWindow::OnNativeActivate(bool active) {
  active_ = active;
  if (!active) {
    SetFocusWidget(nullptr);
    // The cursor counts as gone: hover states clear with the press.
    if (left_pressed_ || right_pressed_) OnMouseLeave();
    CompletePendingPress();
  }
  dirty_ = true;
  WakeGuiTick();
}

bool GuiWindow::OnMouseMove(int x, int y) {
  bool repaint = false;
  // A disabled window drops all hover state and asks for a repaint only if something had been
  // hovered or inside.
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
  // Inside means at least 5 pixels from every edge: for a width of 200, x runs from 5 to 194.
  const bool inside = x >= 5 && y >= 5 && x < screen_rect_.w - 5 && y < screen_rect_.h - 5;
  if (inside != cursor_inside_) cursor_inside_ = inside, repaint = true;
  // Widgets hear the move only when neither a frame button nor a custom button is under the
  // cursor.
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
  // The order of tests: frame button, custom button, double click, widgets, and last a move drag
  // from an empty place.
  if (const int b = ButtonAt(mouse_x_, mouse_y_); b >= 0) {
    pressed_button_ = b;
    return true;
  }
  if (const int c = CustomButtonAt(mouse_x_, mouse_y_); c >= 0) {
    pressed_custom_ = c;
    return true;
  }
  const int64_t now = GuiClock().NowMs();
  // A double click needs the exact same pixel and a gap within DoubleClickTimeMs; resetting
  // last_press_ms_ to -1 makes a third press start a new pair.
  if (last_press_ms_ >= 0 && mouse_x_ == last_press_x_ && mouse_y_ == last_press_y_ &&
      now - last_press_ms_ <= DoubleClickTimeMs()) {
    last_press_ms_ = -1;
    // Only the frame and empty places have the window's own double click.
    if (!RouteDoubleClick()) OnDoubleClick();
    return true;
  }
  last_press_x_ = mouse_x_, last_press_y_ = mouse_y_, last_press_ms_ = now;
  if (RouteLeftDown()) return true;
  // The empty-place drag starts even though false is returned; it is skipped when maximised or
  // while the right button is held.
  if (!maximised_ && !right_pressed_) StartDrag(kDragMove, drag_cursor_.x, drag_cursor_.y);
  return false;
}

bool GuiWindow::OnLeftUp() {
  // A custom button fires on any release, wherever the cursor is, unlike a frame button.
  if (pressed_custom_ >= 0) {
    const int index = pressed_custom_;
    // Cleared before the handler runs, so the handler sees no custom button pressed.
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

}  // namespace lyravox
