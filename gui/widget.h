#pragma once
// A control inside a window object's client area: the base of every widget.
// The owner routes mouse and keys to it and paints it in its paint pipeline.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/native_window.h"

namespace lyravox {

class GuiObject;
class Surface;
struct WindowPart;

// Whether the Tab key stops at a widget: text buttons and the edit boxes of a
// dialog do; icons, sliders, labels and the search box do not.
enum class FocusPolicy { kNone, kTab };

class Widget {
 public:
  explicit Widget(FocusPolicy focus = FocusPolicy::kNone) : focus_policy(focus) {}
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // Puts the widget into owner's list (at the end, i.e. below the earlier ones).
  void Register(GuiObject* owner);
  // Puts it first: painted over every other widget and offered input first.
  void RegisterOnTop(GuiObject* owner);
  // Leaves the list; the owner forgets it as focused or pressed widget.
  void Unregister();
  GuiObject* owner() const { return owner_; }

  virtual bool IsEnabled() const { return enabled; }
  virtual bool IsVisible() const { return visible; }
  // Local coordinates (relative to the widget). Returns whether to repaint.
  virtual bool OnMouseMove(int x, int y) {
    mouse_x = x, mouse_y = y;
    return false;
  }
  // The press, release, double click and wheel handlers return whether the
  // widget took the event.
  virtual bool OnLeftDown() { return false; }
  virtual bool OnLeftUp() { return false; }
  virtual bool OnDoubleClick() { return false; }
  virtual bool OnWheel(int delta) { return (void)delta, false; }
  virtual void OnKeyDown(uint32_t key, uint32_t flags) { (void)key, (void)flags; }
  virtual void OnChar(char16_t code) { (void)code; }
  virtual void OnFocusLost() { has_focus = false; }
  // Every tick of the owner while the widget is visible; true asks for a repaint.
  virtual bool Tick() { return false; }
  // When Tick next has something to do, on the toolkit's clock in us
  // (gui/gui_tick.h: GuiTickAfter(1) for the next tick); the default, a
  // widget that changes only on input, never.
  virtual int64_t NextChangeUs() const { return std::numeric_limits<int64_t>::max(); }
  // A widget that edits text fills in the input method's state while it has
  // the focus: its line, the caret index, and the caret rectangle in local
  // coordinates. False: no composed text goes here.
  virtual bool InputMethodState(ImState* state) { return (void)state, false; }
  // Draws onto the owner's canvas with the widget's corner at (x, y).
  virtual void Paint(Surface& canvas, int x, int y) { (void)canvas, (void)x, (void)y; }
  // The parts inside a named widget (its tabs, its rows shown) as "<name>.<i>",
  // with the widget's corner at (x, y) of the window.
  virtual void DescribeInside(int x, int y, std::vector<WindowPart>& parts) const {
    (void)x, (void)y, (void)parts;
  }

  bool Inside(int lx, int ly) const { return lx >= 0 && ly >= 0 && lx < width && ly < height; }

  // Geometry and visibility that change only when they differ; a change marks
  // the owner for a repaint, so a layout moves its widgets instead of making
  // new ones.
  void Move(int x, int y);
  void Resize(int w, int h);
  void SetGeometry(int x, int y, int w, int h);
  void SetVisible(bool visible);

  FocusPolicy focus_policy = FocusPolicy::kNone;
  bool enabled = true;
  bool visible = true;
  int x = 0, y = 0, width = 0, height = 0;  // in the owner's client coordinates
  int mouse_x = -1, mouse_y = -1;           // last position, local
  bool has_focus = false;
  bool mouse_transparent = false;
  // Names the widget among its window's rectangles (tests find it by this name).
  std::string name;

 protected:
  // The place or the size changed through Move, Resize or SetGeometry.
  virtual void Moved() {}
  virtual void Resized() {}
  void MarkOwnerDirty();

 private:
  GuiObject* owner_ = nullptr;
};

}  // namespace lyravox
