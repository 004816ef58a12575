#pragma once
// GuiObject: everything that owns a platform window. It keeps the window's
// rectangles, the dirty flag, the press state and the widget list, routes
// mouse input to its widgets and takes part in the toolkit's tick.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/native_window.h"
#include "platform/ui/screen_rect.h"

namespace lyravox {

class Surface;
class Widget;

// A named part of a window, as tests and tools find it: its rectangle in
// window coordinates and, for buttons, rows and labels, 0 idle, 1 hovered or
// 2 pressed (-1: a part without that hover model).
struct WindowPart {
  std::string name;
  ScreenRect rect;
  int state = -1;
  bool enabled = true;
  bool focused = false;
};

enum class WindowKind : int {
  kPopup = 0,     // hint, menus, drag images
  kFrame = 1,     // GuiWindow: glass frame, carries the reflection band below it
  kPopupBar = 2,  // a thin popup with its own small frame
};

class GuiObject : public NativeWindowListener {
 public:
  static constexpr uint32_t kValidityTag = 0xF1CD0000u;

  explicit GuiObject(WindowKind kind);
  ~GuiObject() override;
  GuiObject(const GuiObject&) = delete;
  GuiObject& operator=(const GuiObject&) = delete;

  bool Valid() const { return validity_tag_ == kValidityTag; }
  WindowKind kind() const { return kind_; }
  NativeWindow* native() const { return native_.get(); }
  // Creates the platform window, hidden; owner: the window this one belongs to.
  // click_through: a popup that input passes through (the hint).
  void CreateNative(GuiObject* owner, bool click_through = false);
  // Destroys the platform window and drops the shared canvas entry.
  virtual void Destroy();

  bool IsVisible() const { return native_ && native_->Visible(); }
  void Show(bool activate);
  void Hide();
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const ScreenRect& screen_rect() const { return screen_rect_; }
  const ScreenRect& client_rect() const { return client_rect_; }
  bool dirty() const { return dirty_; }
  void SetDirty() { dirty_ = true; }
  bool left_pressed() const { return left_pressed_; }
  bool right_pressed() const { return right_pressed_; }
  int mouse_x() const { return mouse_x_; }
  int mouse_y() const { return mouse_y_; }

  // --- widgets ---------------------------------------------------------------
  // on_top: first in the list (painted last, offered input first).
  void AddWidget(Widget* widget, bool on_top = false);
  void RemoveWidget(Widget* widget);
  const std::vector<Widget*>& widgets() const { return widgets_; }
  Widget* focused_widget() const { return focused_widget_; }
  Widget* pressed_widget() const { return pressed_widget_; }
  // Moves the keyboard focus; the widget that had it gets OnFocusLost.
  void SetFocusWidget(Widget* widget);
  // The focused widget's caret moved: the input method asks for it again.
  void InputMethodChanged() {
    if (native_) native_->UpdateInputMethod();
  }

  // --- handlers: a true result asks for a repaint ------------------------------
  virtual bool OnMouseMove(int x, int y);
  virtual bool OnLeftDown();
  virtual bool OnLeftUp();
  virtual bool OnRightDown() { return false; }
  virtual bool OnRightUp() { return false; }
  virtual void OnWheel(int delta);
  virtual void OnMouseLeave() {}
  virtual void OnKeyDown(uint32_t key, uint32_t flags) { (void)key, (void)flags; }
  virtual void OnChar(char16_t code) { (void)code; }
  // The window manager's close (Alt+F4, a task bar's close): a window with a
  // close button of its own does what that button does.
  virtual void OnCloseRequest() {}
  // Every tick; visible: the platform window is shown.
  virtual void Tick(bool visible);
  // Paints and hands the picture to the screen.
  virtual void Present() = 0;
  // How far the hover highlight has faded in (0..255); widgets dim with it.
  virtual int FadeLevel() const { return 255; }
  // Keeps the tick running while hidden (a closing animation, a pending timer).
  virtual bool Animating() const { return false; }
  // When this object's tick next has something to show, on the toolkit's
  // clock in us (gui/gui_tick.h: GuiTickAfter(1) for the next tick,
  // kNoChangeUs for nothing until an event). The default ticks every period
  // while the window shows or animates; a window that knows better says so.
  virtual int64_t NextChangeUs() const;

  // File drops: only a window that accepts them hears of them.
  void SetAcceptDrops(bool accept);
  virtual bool OnDragOver(int x, int y) { return (void)x, (void)y, true; }
  virtual void OnDropFiles(std::vector<std::u16string> paths, int x, int y) { (void)paths, (void)x, (void)y; }

  // --- the platform window's input ------------------------------------------------
  ImState NativeImState() override;
  void OnNativeImCommit(const std::u16string& text) override;
  bool OnNativeDragOver(int x, int y) override { return OnDragOver(x, y); }
  void OnNativeDrop(std::vector<std::u16string> paths, int x, int y) override { OnDropFiles(std::move(paths), x, y); }
  void OnNativeMouse(const MouseInput& input) override;
  void OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) override;
  void OnNativeChar(char16_t code) override;
  void OnNativeActivate(bool active) override;
  void OnNativeClose() override { OnCloseRequest(); }

 protected:
  // Widget routing shared by every kind, in client coordinates of the widgets.
  bool RouteMouseMove(int x, int y);
  // Offers the press to the widgets in list order; true when one took it.
  bool RouteLeftDown();
  // The second press of a double click: a widget with a double-click action
  // takes it as such, any other widget as a press of its own (a control
  // clicked twice quickly acts twice); false when no widget took it.
  bool RouteDoubleClick();
  bool RouteLeftUp();
  bool RouteWheel(int delta);
  // Where widget coordinates start inside the window.
  virtual int ClientOriginX() const { return client_rect_.x; }
  virtual int ClientOriginY() const { return client_rect_.y; }
  // Runs the visible widgets' ticks; true when one of them needs a repaint.
  bool TickWidgets();
  // The earliest next change of the visible widgets.
  int64_t WidgetsNextChangeUs() const;
  // Paints the visible widgets in reverse list order, so index 0 ends on top.
  void PaintWidgets(Surface& canvas);
  // Hands rows of the shared canvas to the platform window (premultiplied).
  void PresentCanvas(Surface& canvas, int w, int h);

  // Names the window's picture in snapshots ("main" writes main.png); empty: none.
 public:
  std::string snapshot_name;
  // The window's named parts: every visible widget with a name, and what a
  // window draws as parts of its own.
  virtual void DescribeParts(std::vector<WindowPart>& parts) const;
  // Numbers that tell where the window stands (a page shown, an animation
  // running), by name, for tests that wait for them.
  virtual void DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const;

 protected:
  uint32_t validity_tag_ = kValidityTag;
  WindowKind kind_;
  std::unique_ptr<NativeWindow> native_;
  ScreenRect screen_rect_;  // on screen; a frame window's without the band
  ScreenRect client_rect_;  // inside the window
  bool dirty_ = false;
  bool enabled_ = true;
  bool left_pressed_ = false, right_pressed_ = false;
  int resize_zone_ = 0;
  int drag_mode_ = 0;
  int mouse_x_ = -1, mouse_y_ = -1;  // window coordinates
  Widget* focused_widget_ = nullptr;
  Widget* pressed_widget_ = nullptr;
  std::vector<Widget*> widgets_;
  bool accept_drops_ = false;
};

// While a menu is open the keyboard belongs to it, whichever window has the
// focus: the interceptor sees every key first and swallows those it returns
// true for (and all typed characters). Null: none.
using KeyInterceptor = std::function<bool(uint32_t key)>;
void SetKeyInterceptor(KeyInterceptor interceptor);
const KeyInterceptor& CurrentKeyInterceptor();

// The live window objects, in creation order; the tick walks them.
const std::vector<GuiObject*>& GuiObjects();
// Changes whenever an object comes or goes, so a walk can tell it must stop.
uint64_t GuiObjectsGeneration();

}  // namespace lyravox
