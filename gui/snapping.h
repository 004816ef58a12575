#pragma once
// Magnetic edges: a window moved or sized near the taskbar, its monitor's edges
// or another window lands exactly on them, and windows docked to the leader
// move with it. Plain functions over rectangles; the windows feed them.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/screen_rect.h"

namespace lyravox {

// A rectangle with inclusive right and bottom coordinates.
struct EdgeRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool operator==(const EdgeRect&) const = default;
  EdgeRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

inline EdgeRect ToEdges(const ScreenRect& r) { return {r.x, r.y, r.x + r.w - 1, r.y + r.h - 1}; }

constexpr int kSnapThreshold = 10;
constexpr int kNoSnap = 30000;  // "no candidate" for a coordinate
constexpr int kDragMove = 9;    // drag mode of moving; 1..8 are the sizing zones

// The part of a window that is seen, its shadow margin left out. frame: a frame
// window's rectangle without the reflection band (else a popup bar's).
EdgeRect VisibleRect(const ScreenRect& window, bool frame);
// The rectangle of a window whose visible part is v (the inverse of VisibleRect).
ScreenRect WindowRectOf(const EdgeRect& v, bool frame);

// One pass against the targets: every candidate edge shift within the
// threshold (and not zero) counts, the smallest per coordinate wins. mode:
// kDragMove or 0 moves the rectangle; a sizing zone 1..8 moves only the
// dragged edges.
EdgeRect SnapPass(const EdgeRect& m, const std::vector<EdgeRect>& targets, int mode);

// Moves m onto the monitor: its left and top not left of or above the
// monitor's, then its right and bottom not past them (the second rule wins
// for a rectangle larger than the monitor).
EdgeRect KeepInside(const EdgeRect& m, const EdgeRect& monitor);

struct SnapTargets {
  std::optional<EdgeRect> taskbar;
  std::function<EdgeRect(const EdgeRect&)> monitor;  // the monitor of a proposal
  std::vector<EdgeRect> windows;                     // other visible windows
  // A popup bar never leaves its monitor: the monitor pass first keeps a
  // moving bar on it.
  bool keep_on_monitor = false;
};
// The three passes in order: taskbar, monitor, other windows.
EdgeRect Snap(const EdgeRect& m, const SnapTargets& targets, int mode);

// Two windows touch when their visible rectangles overlap or meet and an edge
// of one lies on the same line as an edge of the other.
bool Touching(const EdgeRect& a, const EdgeRect& b);
// Dock bits: the windows that touch the leader, and then those that touch a
// docked one, until nothing changes. The leader's own bit stays clear.
std::vector<bool> DockGroup(size_t leader, const std::vector<EdgeRect>& visible);

}  // namespace lyravox
