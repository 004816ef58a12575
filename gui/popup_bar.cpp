/*
 * Keeps a topmost popup window sized around its client area by fixed margins, sends native input
 * to its drag loop, widgets and the concrete bar, and runs a hover fade and a grow-open width on
 * the GUI tick. Every geometry change goes through ApplyRect, which keeps the client rectangle,
 * the shown width and the native solid region in step and then calls OnMove or OnSize. Tick steps
 * the animations and repaints only when something changed. Present paints into the window's shared
 * canvas and hands it over premultiplied.
 */
#include "gui/popup_bar.h"

#include <algorithm>

#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/widget.h"
#include "gui/window_canvas.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"

namespace lyravox {

PopupBar::PopupBar() : SnapWindow(WindowKind::kPopupBar) {}

PopupBar::~PopupBar() = default;

void PopupBar::Create(GuiObject* owner, int client_x, int client_y, int client_w, int client_h) {
  // The width is clamped only once a maximum has been set; with the default maximum of 0, client_w
  // is used as given.
  if (max_client_w_ > 0) client_w = std::clamp(client_w, min_client_w_, max_client_w_);
  fade_level_ = 0;
  cursor_inside_ = false;
  CreateNative(owner);
  native_->SetTopmost(true);  // a popup bar floats above the other windows
  SetSnapping(true);
  const ScreenRect window{client_x - kMarginLeft, client_y - kMarginTop, client_w + kExtraW, client_h + kExtraH};
  // The window rectangle is turned into its visible part, pushed inside its monitor's edges and
  // turned back before it is applied.
  ApplyRect(WindowRectOf(KeepInside(VisibleRect(window, false), ToEdges(MonitorRect(window))), false));
  shown_w_ = client_rect_.w;
}

void PopupBar::Destroy() {
  SetSnapping(false);
  // The leader is reset only when it is this bar, so another bar's leadership is left alone.
  if (Leader() == this) SetLeader(nullptr);
  GuiObject::Destroy();
}

void PopupBar::Open(bool grow, bool activate) {
  shown_w_ = grow ? 0 : client_rect_.w;
  Show(activate);
}

void PopupBar::SetWidthLimits(int min_client_w, int max_client_w) {
  min_client_w_ = min_client_w;
  // The maximum never falls below the minimum. Equal limits make ZoneAt report no sizing zones.
  max_client_w_ = std::max(min_client_w, max_client_w);
}

void PopupBar::SetClientScreenRect(const ScreenRect& c) {
  int w = c.w;
  if (max_client_w_ > 0) w = std::clamp(w, min_client_w_, max_client_w_);
  ApplyRect({c.x - kMarginLeft, c.y - kMarginTop, w + kExtraW, c.h + kExtraH});
}

ScreenRect PopupBar::ClientScreenRect() const {
  return {screen_rect_.x + client_rect_.x, screen_rect_.y + client_rect_.y, client_rect_.w, client_rect_.h};
}

void PopupBar::ApplyRect(const ScreenRect& rect) {
  const bool sized = rect.w != screen_rect_.w || rect.h != screen_rect_.h;
  const bool moved = rect.x != screen_rect_.x || rect.y != screen_rect_.y;
  if (!sized && !moved) return;
  // An open bar shows its whole new width; a growing one goes on growing.
  const bool open = shown_w_ >= client_rect_.w;
  screen_rect_ = rect;
  client_rect_ = {kMarginLeft, kMarginTop, rect.w - kExtraW, rect.h - kExtraH};
  // A growing bar keeps its progress but never shows more than the new width. For example, showing
  // 40 of 200 and resized to 30, it shows 30, counts as open, and grows no further.
  shown_w_ = open ? client_rect_.w : std::min(shown_w_, client_rect_.w);
  if (native_) {
    native_->SetGeometry(rect);
    // Without a compositor the nearly clear bar would be cut down to its
    // text and buttons: its client area stays whole (and clickable).
    native_->SetSolidRect(client_rect_);
  }
  if (moved) OnMove();
  if (sized) {
    OnSize();
    dirty_ = true;
    if (IsVisible()) Present();
  }
}

int PopupBar::ZoneAt(int x, int y) const {
  // For a window 208 wide, the left zone is x 1 to 5 and the right zone is x 202 to 206. Any other
  // point gives 0.
  if (max_client_w_ <= min_client_w_ || y < 0 || y >= screen_rect_.h) return 0;
  const int w = screen_rect_.w;
  if (x >= 1 && x <= 5) return 1;
  if (x >= w - 6 && x <= w - 2) return 2;
  return 0;
}

// --- input ------------------------------------------------------------------------------

void PopupBar::OnNativeMouse(const MouseInput& in) {
  mouse_x_ = in.x, mouse_y_ = in.y;
  const ScreenPoint screen{in.screen_x, in.screen_y};
  bool repaint = false;
  switch (in.action) {
    case MouseAction::kMove: {
      if (drag_mode_) {
        DragTo(screen.x, screen.y);
        return;
      }
      resize_zone_ = ZoneAt(in.x, in.y);
      if (native_) native_->SetCursorShape(resize_zone_);
      const bool inside = in.x >= 0 && in.y >= 0 && in.x < screen_rect_.w && in.y < screen_rect_.h;
      if (inside != cursor_inside_) cursor_inside_ = inside, repaint = true;
      repaint |= OnMouseMove(in.x, in.y);
      break;
    }
    case MouseAction::kPress:
    case MouseAction::kRelease:
    case MouseAction::kWheel: {
      bool taken = false;
      repaint = RouteButtons(in, screen, true, taken);
      // A press, release or wheel that was taken ends here, with no repaint and no tick wake.
      if (taken) return;
      break;
    }
    case MouseAction::kLeave:
      cursor_inside_ = false;
      resize_zone_ = 0;
      OnMouseLeave();
      repaint = true;
      break;
  }
  if (repaint) dirty_ = true;
  WakeGuiTick();  // the hover fade runs on the tick
}

void PopupBar::OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool) {
  // A menu the bar opened takes the keyboard first.
  if (const KeyInterceptor& intercept = CurrentKeyInterceptor(); intercept && intercept(key)) return;
  if (focused_widget_) focused_widget_->OnKeyDown(key, modifiers);
  OnKeyDown(key, modifiers);
}

void PopupBar::OnNativeActivate(bool active) {
  if (!active) CompletePendingPress();
}


bool PopupBar::OnLeftDown() {
  const int64_t now = GuiClock().NowMs();
  const ScreenPoint at = drag_cursor_;
  // A double click needs the exact same screen point. Resetting the time to -1 makes a third press
  // start a new pair.
  if (last_press_ms_ >= 0 && at == last_press_ && now - last_press_ms_ <= DoubleClickTimeMs()) {
    last_press_ms_ = -1;
    if (!RouteDoubleClick()) OnDoubleClick();  // a control clicked twice acts twice
    return true;
  }
  last_press_ = at, last_press_ms_ = now;
  if (RouteLeftDown()) return true;
  // No move drag starts while the right button is held.
  if (!right_pressed_) StartDrag(kDragMove, at.x, at.y);
  return false;
}

// --- the tick and the picture ------------------------------------------------------------

bool PopupBar::StepAnimations() {
  bool changed = false;
  // Fading in from 0 goes 33, 62, 89 and so on, and the +2 makes it reach 255. Fading out from 255
  // goes 232, 210 and so on, down to 0.
  const int fade = cursor_inside_ && enabled_ ? std::min(255, fade_level_ + (255 - fade_level_) / 8 + 2)
                                              : std::max(0, fade_level_ - (fade_level_ / 16 + 8));
  if (fade != fade_level_) fade_level_ = fade, changed = true;
  if (shown_w_ < client_rect_.w) {
    // With a client 200 wide, the shown width grows from 0 to 52, then 91, then 120, and the +2
    // stops it stalling short of 200.
    shown_w_ = std::min(client_rect_.w, shown_w_ + (client_rect_.w - shown_w_) / 4 + 2);
    changed = true;
  }
  return changed;
}

bool PopupBar::AnimationsSettled() const {
  // Settled means both values sit at their current targets, so a change of cursor or enabled state
  // wakes the animations again.
  return fade_level_ == (cursor_inside_ && enabled_ ? 255 : 0) && shown_w_ >= client_rect_.w;
}

void PopupBar::Tick(bool visible) {
  // A hidden bar neither steps its animations nor paints.
  if (!visible) return;
  if (StepAnimations()) dirty_ = true;
  if (TickWidgets()) dirty_ = true;
  if (dirty_) Present();
}

void PopupBar::Paint(Surface& canvas) {
  const int w = screen_rect_.w, h = screen_rect_.h;
  canvas.SelectRegion(0, 0, w, h);
  canvas.FillRaw(0);
  PaintBar(canvas);
  PaintWidgets(canvas);
  // While growing open only the left part of the client shows.
  const int cut = client_rect_.x + shown_w_;
  // The part of the canvas right of the shown width is made fully transparent.
  if (shown_w_ < client_rect_.w && canvas.SelectRegion(cut, 0, w - cut, h)) canvas.SetAlphaRaw(0);
  // The region is reset so that premultiplying covers the whole canvas.
  canvas.SelectRegion(0, 0, w, h);
  canvas.Premultiply();
}

void PopupBar::Present() {
  // dirty_ is cleared even when there is nothing to present, such as no native window or an empty
  // rectangle.
  dirty_ = false;
  if (!native_ || screen_rect_.w < 1 || screen_rect_.h < 1) return;
  Surface& canvas = WindowCanvas(this, screen_rect_.w, screen_rect_.h);
  Paint(canvas);
  PresentCanvas(canvas, screen_rect_.w, screen_rect_.h);
}

}  // namespace lyravox
