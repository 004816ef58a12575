/*
 * Geometry for snapping and docking. It converts between a window's rectangle and its visible,
 * inclusive edges. SnapPass shifts the dragged edges by the nearest target edge within
 * kSnapThreshold. Snap chains passes over the taskbar, the monitor and the other windows, each
 * pass starting from the last result. DockGroup gathers every rectangle connected to the leader
 * through touching edges.
 */
#include "gui/snapping.h"

#include <cstdlib>

namespace lyravox {

EdgeRect VisibleRect(const ScreenRect& w, bool frame) {
  // For example, a frame window at x = 0 with w = 100 has visible columns 4 to 95, and
  // WindowRectOf turns those back into width 95 - 4 + 9 = 100.
  if (frame) return {w.x + 4, w.y + 4, w.x + w.w - 5, w.y + w.h - 5};
  return {w.x + 2, w.y + 3, w.x + w.w - 3, w.y + w.h - 4};
}

ScreenRect WindowRectOf(const EdgeRect& v, bool frame) {
  if (frame) return {v.left - 4, v.top - 4, v.right - v.left + 9, v.bottom - v.top + 9};
  // The other windows have margins of 2, 3, 3 and 4. A window at y = 0 with h = 20 has visible
  // rows 3 to 16, which map back to 16 - 3 + 7 = 20.
  return {v.left - 2, v.top - 3, v.right - v.left + 5, v.bottom - v.top + 7};
}

namespace {

struct Edges {
  bool left, right, top, bottom;
};

// The numbering matches the sizing zones. Any other mode, move included, drags every edge.
Edges DraggedEdges(int mode) {
  switch (mode) {
    case 1: return {true, false, false, false};
    case 2: return {false, true, false, false};
    case 3: return {false, false, true, false};
    case 4: return {false, false, false, true};
    case 5: return {true, false, true, false};
    case 6: return {false, true, true, false};
    case 7: return {true, false, false, true};
    case 8: return {false, true, false, true};
    default: return {true, true, true, true};
  }
}

// Keeps the candidate of smallest magnitude; equal edges and far ones are none.
void Consider(int from, int to, int* best) {
  const int shift = to - from;
  // Strict < keeps the first candidate found among equals.
  if (shift != 0 && std::abs(shift) <= kSnapThreshold && std::abs(shift) < std::abs(*best)) *best = shift;
}

}  // namespace

EdgeRect SnapPass(const EdgeRect& m, const std::vector<EdgeRect>& targets, int mode) {
  const bool moving = mode == 0 || mode == kDragMove;
  const Edges drag = DraggedEdges(mode);
  // Per coordinate and edge: the best shift of the left/right (top/bottom) edge.
  int left = kNoSnap, right = kNoSnap, top = kNoSnap, bottom = kNoSnap;
  for (const EdgeRect& t : targets) {
    // Targets more than the threshold away on either axis are skipped, so a window only snaps to
    // targets it is near in both directions.
    if (m.left > t.right + kSnapThreshold || m.right < t.left - kSnapThreshold ||
        m.top > t.bottom + kSnapThreshold || m.bottom < t.top - kSnapThreshold)
      continue;
    // An edge can snap to the target's matching edge, to align, or to its opposite edge, to abut.
    Consider(m.left, t.left, &left), Consider(m.left, t.right, &left);
    Consider(m.right, t.left, &right), Consider(m.right, t.right, &right);
    Consider(m.top, t.top, &top), Consider(m.top, t.bottom, &top);
    Consider(m.bottom, t.top, &bottom), Consider(m.bottom, t.bottom, &bottom);
  }
  EdgeRect out = m;
  if (moving) {
    // A move shifts the whole rectangle by the smaller of the two shifts, so its size is kept.
    // Ties favour left and top.
    const int dx = std::abs(left) <= std::abs(right) ? left : right;
    const int dy = std::abs(top) <= std::abs(bottom) ? top : bottom;
    return out.Moved(dx == kNoSnap ? 0 : dx, dy == kNoSnap ? 0 : dy);
  }
  // When sizing, only the dragged edges snap, each one on its own.
  if (drag.left && left != kNoSnap) out.left += left;
  if (drag.right && right != kNoSnap) out.right += right;
  if (drag.top && top != kNoSnap) out.top += top;
  if (drag.bottom && bottom != kNoSnap) out.bottom += bottom;
  return out;
}

EdgeRect KeepInside(const EdgeRect& m, const EdgeRect& monitor) {
  EdgeRect r = m;
  if (r.left < monitor.left) r = r.Moved(monitor.left - r.left, 0);
  if (r.top < monitor.top) r = r.Moved(0, monitor.top - r.top);
  // Right and bottom are checked last, so a rectangle larger than the monitor ends with its right
  // or bottom edge inside.
  if (r.right > monitor.right) r = r.Moved(monitor.right - r.right, 0);
  if (r.bottom > monitor.bottom) r = r.Moved(0, monitor.bottom - r.bottom);
  return r;
}

EdgeRect Snap(const EdgeRect& m, const SnapTargets& targets, int mode) {
  EdgeRect r = m;
  if (targets.taskbar) r = SnapPass(r, {*targets.taskbar}, mode);
  if (targets.monitor) {
    const EdgeRect monitor = targets.monitor(r);
    // Only a move is kept on the monitor: a sizing drag keeps its fixed edges.
    if (targets.keep_on_monitor && (mode == 0 || mode == kDragMove)) r = KeepInside(r, monitor);
    // The monitor pass runs after KeepInside, so the rectangle can still snap to a monitor edge
    // from inside it.
    r = SnapPass(r, {monitor}, mode);
  }
  // The window pass comes last and can pull the rectangle off an edge chosen by an earlier pass.
  return SnapPass(r, targets.windows, mode);
}

bool Touching(const EdgeRect& a, const EdgeRect& b) {
  // Overlapping or meeting: snapped inclusive edges share their line.
  if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom) return false;
  // Rectangles that overlap without sharing an edge line do not count. For example, a.right = 100
  // and b.left = 100 is a touch.
  const bool vertical = a.left == b.left || a.left == b.right || a.right == b.left || a.right == b.right;
  const bool horizontal = a.top == b.top || a.top == b.bottom || a.bottom == b.top || a.bottom == b.bottom;
  return vertical || horizontal;
}

std::vector<bool> DockGroup(size_t leader, const std::vector<EdgeRect>& visible) {
  std::vector<bool> docked(visible.size(), false);
  if (leader >= visible.size()) return docked;
  // Each sweep can add windows that touch one docked in the sweep before, and the loop stops once
  // a sweep adds none.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < visible.size(); ++i) {
      if (i == leader || docked[i]) continue;
      bool touches = Touching(visible[i], visible[leader]);
      for (size_t j = 0; !touches && j < visible.size(); ++j) touches = docked[j] && Touching(visible[i], visible[j]);
      if (touches) docked[i] = changed = true;
    }
  }
  return docked;
}

}  // namespace lyravox
