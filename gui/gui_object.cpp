#include "gui/gui_object.h"

#include <algorithm>

#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/three_state_widget.h"
#include "gui/widget.h"
#include "gui/window_canvas.h"
#include "platform/ui/x11_desktop.h"

namespace lyravox {

namespace {

struct Ring {
  std::vector<GuiObject*> objects;
  uint64_t generation = 0;
};

Ring& TheRing() {
  static Ring ring;
  return ring;
}

KeyInterceptor& Interceptor() {
  static KeyInterceptor interceptor;
  return interceptor;
}

}  // namespace

void SetKeyInterceptor(KeyInterceptor interceptor) { Interceptor() = std::move(interceptor); }
const KeyInterceptor& CurrentKeyInterceptor() { return Interceptor(); }

const std::vector<GuiObject*>& GuiObjects() { return TheRing().objects; }
uint64_t GuiObjectsGeneration() { return TheRing().generation; }

GuiObject::GuiObject(WindowKind kind) : kind_(kind) {
  TheRing().objects.push_back(this);
  ++TheRing().generation;
}

GuiObject::~GuiObject() {
  validity_tag_ = 0;
  // The platform window goes first: whatever it still reports reaches this
  // base part only, never a derived part that is already gone.
  native_.reset();
  for (Widget* w : std::vector<Widget*>(widgets_)) w->Unregister();
  std::erase(TheRing().objects, this);
  ++TheRing().generation;
  ReleaseWindowCanvas(this);
}

void GuiObject::CreateNative(GuiObject* owner, bool click_through) {
  NativeWindowKind kind = click_through ? NativeWindowKind::kHint : NativeWindowKind::kPopup;
  // Popup bars take the focus like tool windows do.
  if (kind_ == WindowKind::kFrame || kind_ == WindowKind::kPopupBar) kind = NativeWindowKind::kFrame;
  native_ = std::make_unique<NativeWindow>(kind, owner ? owner->native() : nullptr, this);
  native_->SetAcceptDrops(accept_drops_);
  static const bool watching = [] {
    // A compositor came or went: every shown window presents again in the other way.
    SetCompositorChangedHandler([] {
      for (GuiObject* o : GuiObjects()) {
        if (o->IsVisible()) o->Present();
      }
    });
    return true;
  }();
  (void)watching;
}

void GuiObject::SetAcceptDrops(bool accept) {
  accept_drops_ = accept;
  if (native_) native_->SetAcceptDrops(accept);
}

ImState GuiObject::NativeImState() {
  ImState state;
  Widget* w = focused_widget_;
  if (!w || !w->IsEnabled() || !w->IsVisible() || !w->InputMethodState(&state)) return {};
  state.enabled = true;
  state.caret.x += ClientOriginX() + w->x;
  state.caret.y += ClientOriginY() + w->y;
  return state;
}

void GuiObject::OnNativeImCommit(const std::u16string& text) {
  // Composed text arrives as characters, as typed ones do.
  for (char16_t c : text) {
    if (focused_widget_) focused_widget_->OnChar(c);
  }
}

void GuiObject::Destroy() {
  native_.reset();
  ReleaseWindowCanvas(this);
}

void GuiObject::Show(bool activate) {
  if (!native_) return;
  dirty_ = true;
  Present();  // the first picture is there before the window maps
  native_->Show(activate);
  WakeGuiTick();
}

void GuiObject::Hide() {
  if (native_) native_->Hide();
}

void GuiObject::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  dirty_ = true;
}

void GuiObject::AddWidget(Widget* widget, bool on_top) {
  if (std::find(widgets_.begin(), widgets_.end(), widget) == widgets_.end()) {
    if (on_top) widgets_.insert(widgets_.begin(), widget);
    else widgets_.push_back(widget);
  }
  dirty_ = true;
}

void GuiObject::RemoveWidget(Widget* widget) {
  std::erase(widgets_, widget);
  if (focused_widget_ == widget) focused_widget_ = nullptr;
  if (pressed_widget_ == widget) pressed_widget_ = nullptr;
  if (widget->owner() == this) widget->Unregister();
  dirty_ = true;
}

void GuiObject::SetFocusWidget(Widget* widget) {
  if (focused_widget_ == widget) return;
  Widget* old = focused_widget_;
  focused_widget_ = widget;
  if (old) old->OnFocusLost();
  if (widget) widget->has_focus = true;
  dirty_ = true;
}

bool GuiObject::RouteMouseMove(int x, int y) {
  bool repaint = false;
  const int cx = x - ClientOriginX(), cy = y - ClientOriginY();
  // Every widget hears the move, not only the one under the cursor, so that
  // the one the cursor left can drop its hover.
  for (Widget* w : widgets_) {
    if (w->IsEnabled() && w->IsVisible() && !w->mouse_transparent) repaint |= w->OnMouseMove(cx - w->x, cy - w->y);
  }
  return repaint;
}

bool GuiObject::RouteLeftDown() {
  // The press happens where it is: a button hovers there even when no move
  // came before it.
  RouteMouseMove(mouse_x_, mouse_y_);
  for (Widget* w : widgets_) {
    if (!w->IsEnabled() || !w->IsVisible() || !w->OnLeftDown()) continue;
    pressed_widget_ = w;
    if (focused_widget_ && focused_widget_ != w) SetFocusWidget(nullptr);
    return true;
  }
  return false;
}

bool GuiObject::RouteDoubleClick() {
  for (Widget* w : widgets_) {
    if (w->IsEnabled() && w->IsVisible() && w->OnDoubleClick()) return true;
  }
  return RouteLeftDown();
}

bool GuiObject::RouteLeftUp() {
  Widget* w = pressed_widget_;
  pressed_widget_ = nullptr;
  if (!w || !w->IsEnabled() || !w->IsVisible()) return false;
  // A button acts where the release happens, even without a move there first.
  if (auto* button = dynamic_cast<ThreeStateWidget*>(w)) {
    button->mouse_x = mouse_x_ - ClientOriginX() - w->x;
    button->mouse_y = mouse_y_ - ClientOriginY() - w->y;
  }
  w->OnLeftUp();
  return true;
}

bool GuiObject::RouteWheel(int delta) {
  for (Widget* w : widgets_) {
    if (w->IsEnabled() && w->IsVisible() && w->OnWheel(delta)) return true;
  }
  return false;
}

void GuiObject::DescribeParts(std::vector<WindowPart>& parts) const {
  for (const Widget* w : widgets_) {
    if (w->name.empty() || !w->IsVisible()) continue;
    const auto* button = dynamic_cast<const ThreeStateWidget*>(w);
    parts.push_back({w->name, {ClientOriginX() + w->x, ClientOriginY() + w->y, w->width, w->height},
                     button ? button->state : -1, w->IsEnabled(), w == focused_widget_});
    w->DescribeInside(ClientOriginX() + w->x, ClientOriginY() + w->y, parts);
  }
}

void GuiObject::DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const {
  values.emplace_back("enabled", enabled_ ? 1 : 0);
  // Where the window last heard the mouse, in window coordinates.
  values.emplace_back("mouse_x", mouse_x_);
  values.emplace_back("mouse_y", mouse_y_);
}

bool GuiObject::OnMouseMove(int x, int y) { return RouteMouseMove(x, y); }
bool GuiObject::OnLeftDown() { return RouteLeftDown(); }
bool GuiObject::OnLeftUp() { return RouteLeftUp(); }
void GuiObject::OnWheel(int delta) {
  if (RouteWheel(delta)) dirty_ = true;
}

void GuiObject::Tick(bool visible) {
  if (!visible) return;
  if (TickWidgets()) dirty_ = true;
  if (dirty_) Present();
}

bool GuiObject::TickWidgets() {
  bool repaint = false;
  for (Widget* w : widgets_) {
    if (w->IsVisible()) repaint |= w->Tick();
  }
  return repaint;
}

int64_t GuiObject::WidgetsNextChangeUs() const {
  int64_t next = kNoChangeUs;
  for (const Widget* w : widgets_) {
    if (w->IsVisible()) next = std::min(next, w->NextChangeUs());
  }
  return next;
}

int64_t GuiObject::NextChangeUs() const {
  return IsVisible() || Animating() ? GuiTickAfter(1) : kNoChangeUs;
}

void GuiObject::PaintWidgets(Surface& canvas) {
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
    Widget* w = *it;
    if (w->IsVisible()) w->Paint(canvas, ClientOriginX() + w->x, ClientOriginY() + w->y);
  }
}

void GuiObject::PresentCanvas(Surface& canvas, int w, int h) {
  if (!native_) return;
  native_->Present(canvas.Row(0), canvas.Width(), std::min(w, canvas.Width()), std::min(h, canvas.Height()), true);
}

// Popup objects: the same mouse handling as frame windows, without frame,
// resizing or keyboard.
void GuiObject::OnNativeMouse(const MouseInput& in) {
  bool repaint = false;
  switch (in.action) {
    case MouseAction::kMove:
      mouse_x_ = in.x, mouse_y_ = in.y;
      repaint = OnMouseMove(in.x, in.y);
      break;
    case MouseAction::kPress:
      mouse_x_ = in.x, mouse_y_ = in.y;
      if (in.button == MouseButton::kLeft) {
        left_pressed_ = true;
        repaint = OnLeftDown();
      } else if (in.button == MouseButton::kRight) {
        right_pressed_ = true;
        repaint = OnRightDown();
      }
      break;
    case MouseAction::kRelease:
      mouse_x_ = in.x, mouse_y_ = in.y;
      if (in.button == MouseButton::kLeft) {
        left_pressed_ = false;
        repaint = OnLeftUp();
      } else if (in.button == MouseButton::kRight) {
        right_pressed_ = false;
        repaint = OnRightUp();
      }
      break;
    case MouseAction::kWheel: OnWheel(in.wheel); break;
    case MouseAction::kLeave:
      OnMouseLeave();
      repaint = true;
      break;
  }
  if (repaint) dirty_ = true;
}

void GuiObject::OnNativeKeyDown(uint32_t key, uint32_t, bool) {
  // Where the keyboard follows the pointer, an open menu's keys may arrive at
  // the menu itself (or a hint under the pointer): they still drive the menu.
  if (const KeyInterceptor& intercept = CurrentKeyInterceptor()) intercept(key);
}
void GuiObject::OnNativeChar(char16_t) {}
void GuiObject::OnNativeActivate(bool) {}

}  // namespace lyravox
