#pragma once
// SnapWindow: a top-level window that moves and sizes by our own drag loop and
// takes part in magnetic snapping and docking: the frame windows (GuiWindow)
// and the popup bars (PopupBar). One of them may be the leader, whose dock
// group (the windows touching it, directly or through one another) moves with it.
#include <utility>
#include <vector>

#include "gui/gui_object.h"
#include "gui/snapping.h"

namespace lyravox {

class SnapWindow : public GuiObject {
 public:
  explicit SnapWindow(WindowKind kind) : GuiObject(kind) {}
  ~SnapWindow() override;

  // The window takes part in snapping (frame windows and popup bars do once created).
  void SetSnapping(bool snapping);
  // The window others dock to (the main window, or the mini bar while it is shown).
  static void SetLeader(SnapWindow* leader);
  static SnapWindow* Leader();
  // Every window that takes part in snapping, hidden ones included.
  static const std::vector<SnapWindow*>& SnappingWindows();
  bool docked() const { return docked_; }
  int drag_mode() const { return drag_mode_; }

  // The part of the window that is seen on screen, its shadow margin left out.
  EdgeRect VisibleEdges() const { return VisibleRect(screen_rect_, kind_ == WindowKind::kFrame); }

 protected:
  // Moves and sizes the platform window: rect is the window's rectangle as
  // screen_rect_ keeps it (a frame window's without the reflection band).
  virtual void ApplyRect(const ScreenRect& rect) = 0;
  // The smallest and largest window size a sizing drag may reach (0: no limit).
  virtual ScreenPoint MinWindowSize() const { return {0, 0}; }
  virtual ScreenPoint MaxWindowSize() const { return {0, 0}; }

  // Recomputes the dock bits at a left press: only the leader's press docks.
  void ComputeDockGroup();
  // Our move and sizing loop. mode: kDragMove or a sizing zone 1..8; the
  // cursor's screen position when the press came.
  void StartDrag(int mode, int screen_x, int screen_y);
  void DragTo(int screen_x, int screen_y);
  void EndDrag();

  // Presses, releases and the wheel, alike for every window our drag loop
  // moves: a left press in a resize zone starts sizing, a left release ends a
  // drag, the rest goes to the handlers while the window is enabled.
  // dock: a left press recomputes the dock group. Returns whether to repaint;
  // taken is set when the drag loop took the input.
  bool RouteButtons(const MouseInput& in, ScreenPoint screen, bool dock, bool& taken);
  // A press whose release will never come here (the window lost the
  // activation meanwhile) is completed now, even on a disabled window: the
  // drag ends, or the release goes to the handlers.
  void CompletePendingPress();

  // Where the cursor went down (screen), for a drag that starts after the press.
  ScreenPoint drag_cursor_;

 private:
  ScreenRect ProposedRect(int screen_x, int screen_y) const;
  SnapTargets TargetsFor(const SnapWindow* moving) const;

  ScreenRect drag_rect_;
  bool snapping_ = false;
  bool docked_ = false;
  // Docked windows' rectangles when the leader's drag started.
  std::vector<std::pair<SnapWindow*, ScreenRect>> dock_start_;
};

}  // namespace lyravox
