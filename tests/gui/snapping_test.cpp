// Magnetic edges and dock groups, on plain rectangles.
#include "gui/snapping.h"

#include <gtest/gtest.h>

namespace lyravox {
namespace {

// A 200 x 100 visible rectangle with its left edge at x and top at y.
EdgeRect Box(int x, int y, int w = 200, int h = 100) { return {x, y, x + w - 1, y + h - 1}; }

TEST(Snapping, TenPixelsSnapElevenDoNotForEachTarget) {
  const EdgeRect monitor{0, 0, 1279, 1023};
  const EdgeRect taskbar{0, 984, 1279, 1023};  // 40 rows along the bottom
  const EdgeRect other = Box(600, 300);
  struct Case {
    const char* target;
    EdgeRect moving;  // gap of `gap` pixels from the target's edge
    int gap;
    EdgeRect landed;  // where it lands at 10 pixels
  } cases[] = {
      // Bottom edge above the taskbar's top row: lands sharing that row.
      {"taskbar", Box(400, 984 - 99 - 10), 10, Box(400, 984 - 99)},
      {"taskbar", Box(400, 984 - 99 - 11), 11, Box(400, 984 - 99 - 11)},
      // Left edge right of the monitor's left column.
      {"monitor", Box(10, 400), 10, Box(0, 400)},
      {"monitor", Box(11, 400), 11, Box(11, 400)},
      // Left edge right of the other window's right column.
      {"window", Box(799 + 10, 300), 10, Box(799, 300)},
      {"window", Box(799 + 11, 300), 11, Box(799 + 11, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " gap " + std::to_string(c.gap));
    SnapTargets t;
    if (std::string(c.target) == "taskbar") t.taskbar = taskbar;
    if (std::string(c.target) == "monitor") t.monitor = [&](const EdgeRect&) { return monitor; };
    if (std::string(c.target) == "window") t.windows = {other};
    EXPECT_EQ(Snap(c.moving, t, kDragMove), c.landed);
  }
}

TEST(Snapping, SmallestShiftWinsPerCoordinate) {
  // Two windows: the nearer edge wins within one pass.
  // Right edge 6 before one window, left edge 4 after another: the 4 wins.
  EXPECT_EQ(SnapPass(Box(100, 100), {Box(305, 100), Box(0, 150, 97, 50)}, kDragMove), Box(96, 100));
}

TEST(Snapping, SizingMovesOnlyTheDraggedEdges) {
  const std::vector<EdgeRect> target = {Box(400, 0, 100, 1000)};
  // Right edge 9 pixels before the target's left column.
  const EdgeRect m = Box(100, 100, 292, 100);
  EXPECT_EQ(SnapPass(m, target, 2), (EdgeRect{100, 100, 400, 199}));  // zone 2: the right edge
  EXPECT_EQ(SnapPass(m, target, 1), m);                                // zone 1 drags the left edge only
  EXPECT_EQ(SnapPass(m, target, kDragMove), m.Moved(9, 0));
}

TEST(Snapping, VisibleRectLeavesTheShadowOut) {
  EXPECT_EQ(VisibleRect({100, 50, 300, 200}, true), (EdgeRect{104, 54, 395, 245}));
  EXPECT_EQ(VisibleRect({100, 50, 300, 40}, false), (EdgeRect{102, 53, 397, 86}));
  for (bool frame : {true, false}) {
    const ScreenRect r{13, 17, 250, 90};
    EXPECT_EQ(WindowRectOf(VisibleRect(r, frame), frame), r);
  }
}

TEST(Snapping, PopupBarsAreKeptOnTheMonitorBeforeItsEdgesPull) {
  const EdgeRect monitor{0, 0, 1279, 1023};
  struct Case {
    EdgeRect moving, kept;
  } cases[] = {
      {Box(-30, 400), Box(0, 400)},                // past the left edge
      {Box(1200, -5), Box(1080, 0)},               // past the right and top edges
      {Box(500, 990), Box(500, 924)},              // past the bottom
      {Box(-10, -10, 1400, 60), Box(-120, 0, 1400, 60)},  // wider than the monitor: its right edge wins
      {Box(500, 500), Box(500, 500)},              // inside already
  };
  for (const Case& c : cases) EXPECT_EQ(KeepInside(c.moving, monitor), c.kept);
  // In the passes: a bar dragged 30 pixels past the left edge lands on it, a
  // frame window (no keeping) is 30 pixels off and out of the monitor's reach.
  SnapTargets t;
  t.monitor = [&](const EdgeRect&) { return monitor; };
  t.keep_on_monitor = true;
  EXPECT_EQ(Snap(Box(-30, 400), t, kDragMove), Box(0, 400));
  // Sizing keeps the fixed edges where they are.
  EXPECT_EQ(Snap(Box(-30, 400), t, 2), Box(-30, 400));
  t.keep_on_monitor = false;
  EXPECT_EQ(Snap(Box(-30, 400), t, kDragMove), Box(-30, 400));
}

TEST(DockGroup, ThroughAnIntermediateWindow) {
  // Leader at 0; A below it sharing its left edge; B right of A only; C apart.
  const std::vector<EdgeRect> rects = {Box(0, 0), Box(0, 99), Box(199, 150), Box(700, 700)};
  const std::vector<bool> docked = DockGroup(0, rects);
  EXPECT_EQ(docked, (std::vector<bool>{false, true, true, false}));
  // The same windows without A: B no longer reaches the leader.
  EXPECT_EQ(DockGroup(0, {Box(0, 0), Box(199, 150), Box(700, 700)}), (std::vector<bool>{false, false, false}));
}

TEST(DockGroup, TouchNeedsAnEdgeOnTheSameLine) {
  EXPECT_TRUE(Touching(Box(0, 0), Box(199, 0)));     // sharing a column, tops level
  EXPECT_FALSE(Touching(Box(0, 0), Box(201, 0)));    // a column apart
  EXPECT_FALSE(Touching(Box(0, 0), Box(50, 20, 50, 50)));  // inside, no edge in common
}

}  // namespace
}  // namespace lyravox
