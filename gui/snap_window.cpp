/*
 * Magnetic moving and sizing for top-level windows. A process-wide list holds every window that
 * takes part, and a single leader. A left press by the leader marks the visible windows touching
 * it, directly or through one another, as docked. StartDrag records the cursor and the starting
 * rectangles, and must come before DragTo. DragTo snaps the proposed rectangle to the taskbar, the
 * monitor and the other windows, then moves the docked windows by the leader's actual offset.
 * RouteButtons feeds presses and releases into this loop or into the handlers, and EndDrag or
 * CompletePendingPress closes any drag left open.
 */
#include "gui/snap_window.h"

#include <algorithm>

#include "platform/ui/desktop.h"

namespace lyravox {

namespace {

// There is one list for all windows. windows keeps the order in which they joined snapping.
struct SnapList {
  std::vector<SnapWindow*> windows;
  SnapWindow* leader = nullptr;
};

SnapList& Snapping() {
  // The list is a function-local static, created on first use.
  static SnapList list;
  return list;
}

}  // namespace

SnapWindow::~SnapWindow() {
  // This window is removed from every other window's starting dock list, so that a drag still in
  // progress never moves a destroyed window.
  for (SnapWindow* w : Snapping().windows) std::erase_if(w->dock_start_, [this](const auto& e) { return e.first == this; });
  SetSnapping(false);
  if (Snapping().leader == this) Snapping().leader = nullptr;
}

void SnapWindow::SetSnapping(bool snapping) {
  // Repeated calls with the same state do nothing, so a window is never listed twice.
  if (snapping == snapping_) return;
  snapping_ = snapping;
  auto& list = Snapping().windows;
  if (snapping) {
    list.push_back(this);
  } else {
    std::erase(list, this);
    // A window leaving snapping also leaves any dock group.
    docked_ = false;
  }
}

void SnapWindow::SetLeader(SnapWindow* leader) { Snapping().leader = leader; }
SnapWindow* SnapWindow::Leader() { return Snapping().leader; }
const std::vector<SnapWindow*>& SnapWindow::SnappingWindows() { return Snapping().windows; }

void SnapWindow::ComputeDockGroup() {
  auto& list = Snapping().windows;
  // Every bit is cleared first, so a press by a window other than the leader leaves nothing
  // docked.
  for (SnapWindow* w : list) w->docked_ = false;
  if (Snapping().leader != this) return;
  std::vector<EdgeRect> rects;
  std::vector<SnapWindow*> shown;
  size_t leader = 0;
  // Only visible windows take part. shown and rects stay parallel, and leader indexes both.
  for (SnapWindow* w : list) {
    if (!w->IsVisible()) continue;
    if (w == this) leader = shown.size();
    shown.push_back(w);
    rects.push_back(w->VisibleEdges());
  }
  std::vector<bool> bits = DockGroup(leader, rects);
  for (size_t i = 0; i < shown.size(); ++i) shown[i]->docked_ = bits[i];
}

SnapTargets SnapWindow::TargetsFor(const SnapWindow* moving) const {
  SnapTargets t;
  const ScreenRect taskbar = TaskbarRect(moving->screen_rect_);
  if (taskbar.w > 0 && taskbar.h > 0) t.taskbar = ToEdges(taskbar);
  const bool frame = moving->kind_ == WindowKind::kFrame;
  // The monitor is looked up from the rectangle as it stands when Snap calls this, converted back
  // to a window rectangle, after the taskbar pass.
  t.monitor = [frame](const EdgeRect& v) { return ToEdges(MonitorRect(WindowRectOf(v, frame))); };
  t.keep_on_monitor = moving->kind_ == WindowKind::kPopupBar;
  // While the leader moves its group, its docked windows move with it, so they must not attract it
  // or one another.
  const bool leader_moving = Leader() == this && drag_mode_ == kDragMove;
  for (SnapWindow* w : Snapping().windows) {
    // When the leader asks for a docked window's targets, both that window and the leader are
    // skipped.
    if (w == moving || w == this || !w->IsVisible()) continue;
    if (leader_moving && w->docked_) continue;
    t.windows.push_back(w->VisibleEdges());
  }
  return t;
}

void SnapWindow::StartDrag(int mode, int screen_x, int screen_y) {
  drag_mode_ = mode;
  drag_cursor_ = {screen_x, screen_y};
  drag_rect_ = screen_rect_;
  dock_start_.clear();
  // Only a move by the leader carries docked windows along. Sizing and moves by other windows
  // leave dock_start_ empty.
  if (mode == kDragMove && Leader() == this) {
    for (SnapWindow* w : Snapping().windows) {
      if (w != this && w->docked_ && w->IsVisible()) dock_start_.emplace_back(w, w->screen_rect_);
    }
  }
}

ScreenRect SnapWindow::ProposedRect(int screen_x, int screen_y) const {
  // Offsets are measured from the press, so every DragTo is computed from the start rather than
  // adding up small steps.
  const int dx = screen_x - drag_cursor_.x, dy = screen_y - drag_cursor_.y;
  ScreenRect r = drag_rect_;
  if (drag_mode_ == kDragMove) {
    r.x += dx, r.y += dy;
    return r;
  }
  // Sizing: the dragged edges follow the cursor within the tracking limits.
  const ScreenPoint lo = MinWindowSize(), hi = MaxWindowSize();
  // A limit of 0 means no limit, so it is replaced with 1 << 20.
  const int max_w = hi.x > 0 ? hi.x : 1 << 20, max_h = hi.y > 0 ? hi.y : 1 << 20;
  const int right = r.x + r.w, bottom = r.y + r.h;
  const int m = drag_mode_;
  // Modes 1, 5 and 7 drag the left edge, so the right edge stays fixed. For example, x = 100, w =
  // 300 and dx = 50 give w = 250 and x = 150.
  if (m == 1 || m == 5 || m == 7) r.w = std::clamp(r.w - dx, lo.x, max_w), r.x = right - r.w;
  if (m == 2 || m == 6 || m == 8) r.w = std::clamp(r.w + dx, lo.x, max_w);
  if (m == 3 || m == 5 || m == 6) r.h = std::clamp(r.h - dy, lo.y, max_h), r.y = bottom - r.h;
  if (m == 4 || m == 7 || m == 8) r.h = std::clamp(r.h + dy, lo.y, max_h);
  return r;
}

void SnapWindow::DragTo(int screen_x, int screen_y) {
  ScreenRect proposal = ProposedRect(screen_x, screen_y);
  const bool frame = kind_ == WindowKind::kFrame;
  // A popup bar alone still keeps to its monitor's edges.
  if (proposal.w > 0 && (Snapping().windows.size() >= 2 || kind_ == WindowKind::kPopupBar)) {
    const EdgeRect start = VisibleRect(drag_rect_, frame);
    EdgeRect v = Snap(VisibleRect(proposal, frame), TargetsFor(this), drag_mode_);
    // Docked windows snap as well; one that snaps pulls the leader along.
    for (auto& [w, rect] : dock_start_) {
      // This is how far the leader's snapped visible rectangle has moved from its start, and each
      // earlier docked window may already have adjusted it.
      const int dx = v.left - start.left, dy = v.top - start.top;
      const EdgeRect moved = VisibleRect(rect, w->kind_ == WindowKind::kFrame).Moved(dx, dy);
      const EdgeRect snapped = Snap(moved, TargetsFor(w), kDragMove);
      // Each docked window's own snap shift is applied back to the leader, and through it to the
      // whole group.
      v = v.Moved(snapped.left - moved.left, snapped.top - moved.top);
    }
    proposal = WindowRectOf(v, frame);
  }
  ApplyRect(proposal);
  // The offset is read from screen_rect_ after ApplyRect, and docked windows keep their starting
  // rectangles shifted by that offset.
  const int dx = screen_rect_.x - drag_rect_.x, dy = screen_rect_.y - drag_rect_.y;
  for (auto& [w, rect] : dock_start_) w->ApplyRect({rect.x + dx, rect.y + dy, rect.w, rect.h});
}

void SnapWindow::CompletePendingPress() {
  if (!left_pressed_ && !right_pressed_) return;
  const bool was_enabled = enabled_;
  // enabled_ is forced on for the moment so that the release handlers run even on a disabled
  // window. It is restored afterwards.
  enabled_ = true;
  if (left_pressed_) {
    if (drag_mode_) EndDrag();
    else OnLeftUp();
  }
  if (right_pressed_) OnRightUp();
  enabled_ = was_enabled;
  left_pressed_ = right_pressed_ = false;
  // The window is marked for a repaint, since the handlers may have changed its look.
  dirty_ = true;
}

bool SnapWindow::RouteButtons(const MouseInput& in, ScreenPoint screen, bool dock, bool& taken) {
  taken = false;
  switch (in.action) {
    case MouseAction::kPress:
      if (in.button == MouseButton::kLeft) {
        left_pressed_ = true;
        // The press position is kept even when no drag starts yet, so that a later StartDrag
        // measures from it.
        drag_cursor_ = screen;
        if (dock) ComputeDockGroup();
        // In a resize zone the press starts sizing and never reaches the handlers, and it asks for
        // no repaint.
        if (resize_zone_ != 0 && enabled_) {
          StartDrag(resize_zone_, screen.x, screen.y);
          taken = true;
          return false;
        }
        return enabled_ && OnLeftDown();
      }
      if (in.button == MouseButton::kRight) {
        // A menu opened by the right button would take the left release and
        // leave the window following the cursor: the drag ends here.
        if (drag_mode_) {
          EndDrag();
          left_pressed_ = false;
        }
        right_pressed_ = true;
        return enabled_ && OnRightDown();
      }
      return false;
    case MouseAction::kRelease:
      if (in.button == MouseButton::kLeft) {
        left_pressed_ = false;
        // A release that ends a drag is consumed by the loop, and OnLeftUp does not see it.
        if (drag_mode_) {
          EndDrag();
          taken = true;
          return false;
        }
        return enabled_ && OnLeftUp();
      }
      if (in.button == MouseButton::kRight) {
        right_pressed_ = false;
        return enabled_ && OnRightUp();
      }
      return false;
    case MouseAction::kWheel:
      // The wheel never asks for a repaint through the return value.
      if (enabled_) OnWheel(in.wheel);
      return false;
    default:
      return false;
  }
}

void SnapWindow::EndDrag() {
  // A drag_mode_ of 0 is what the other code tests for when it checks for no drag.
  drag_mode_ = 0;
  dock_start_.clear();
}

}  // namespace lyravox
