// Popup bars on the offscreen platform and the simulated clock: their own move
// loop with magnetic edges, leading a dock group, edge sizing, double clicks,
// the hover fade and the growing open.
#include "gui/popup_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/text_button.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class TestBar : public PopupBar {
 public:
  void OnDoubleClick() override { ++double_clicks; }
  void PaintBar(Surface& canvas) override {
    canvas.SetPen(0x80204060u);
    canvas.FillRect(client_rect_.x, client_rect_.y, client_rect_.w, client_rect_.h);
  }
  int double_clicks = 0;
};

class PopupBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetGuiClock(&clock_);
  }
  void TearDown() override {
    SnapWindow::SetLeader(nullptr);
    SetGuiClock(nullptr);
  }
  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  // Input at a window position; the screen position follows the window.
  static void Mouse(GuiObject& w, MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
    in.x = x, in.y = y;
    in.screen_x = w.screen_rect().x + x, in.screen_y = w.screen_rect().y + y;
    in.left_down = action == MouseAction::kPress || (action == MouseAction::kMove && w.left_pressed());
    w.OnNativeMouse(in);
  }
  // A drag by (dx, dy) from a window position: press, one move, release.
  static void Drag(GuiObject& w, int x, int y, int dx, int dy) {
    Mouse(w, MouseAction::kMove, x, y);
    Mouse(w, MouseAction::kPress, x, y);
    MouseInput move;
    move.action = MouseAction::kMove;
    move.left_down = true;
    move.screen_x = w.screen_rect().x + x + dx, move.screen_y = w.screen_rect().y + y + dy;
    w.OnNativeMouse(move);
    MouseInput up = move;
    up.action = MouseAction::kRelease;
    up.button = MouseButton::kLeft;
    up.x = move.screen_x - w.screen_rect().x, up.y = move.screen_y - w.screen_rect().y;
    w.OnNativeMouse(up);
  }
  static void OpenBar(TestBar& bar, int x, int y, int w = 200) {
    bar.SetWidthLimits(180, 800);
    bar.Create(nullptr, x, y, w, 20);
    bar.Open(false);
  }

  SimulatedClock clock_{1'000'000'000};
};

TEST_F(PopupBarTest, WindowAroundTheClientAndItsVisibleEdges) {
  TestBar bar;
  OpenBar(bar, 200, 150);
  EXPECT_EQ(bar.screen_rect(), (ScreenRect{196, 145, 208, 30}));
  EXPECT_EQ(bar.client_rect(), (ScreenRect{4, 5, 200, 20}));
  EXPECT_EQ(bar.ClientScreenRect(), (ScreenRect{200, 150, 200, 20}));
  EXPECT_EQ(bar.VisibleEdges(), (EdgeRect{198, 148, 401, 171}));
  EXPECT_EQ(bar.kind(), WindowKind::kPopupBar);
}

TEST_F(PopupBarTest, SnapsToAFrameWindowAtTenPixelsButNotEleven) {
  // The bar's vertical edges stay far from the frame's, so only rows snap.
  GuiWindow frame;
  frame.Create(nullptr, 195, 280, 400, 100);
  frame.Open(false);
  const EdgeRect target = frame.VisibleEdges();
  struct Case {
    int gap;
    bool snaps;
  } cases[] = {{10, true}, {11, false}, {-10, true}, {-11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    TestBar bar;
    OpenBar(bar, 300, 150);
    // Drag the bar so that its visible bottom ends `gap` rows above the frame's
    // visible top (below it for a negative gap: its top under the frame's bottom).
    const EdgeRect v = bar.VisibleEdges();
    const int dy = c.gap > 0 ? target.top - c.gap - v.bottom : target.bottom - c.gap - v.top;
    Drag(bar, 100, 12, 3, dy);
    const EdgeRect after = bar.VisibleEdges();
    EXPECT_EQ(after.left, v.left + 3);  // no vertical edge near: x follows the cursor
    if (c.snaps && c.gap > 0) { EXPECT_EQ(after.bottom, target.top); }
    if (c.snaps && c.gap < 0) { EXPECT_EQ(after.top, target.bottom); }
    if (!c.snaps) { EXPECT_EQ(after.top, v.top + dy); }
  }
}

TEST_F(PopupBarTest, FrameWindowsDockedToTheBarMoveWithIt) {
  TestBar bar;
  OpenBar(bar, 150, 150, 200);
  // Below the bar: its visible top on the bar's visible bottom row, left edges
  // level (frame windows are placed by their window corner, inset 4).
  const EdgeRect b = bar.VisibleEdges();
  GuiWindow below, beside, apart;
  below.Create(nullptr, b.left - 4, b.bottom - 4, 200, 100);
  below.Open(false);
  ASSERT_EQ(below.VisibleEdges().top, b.bottom);
  ASSERT_EQ(below.VisibleEdges().left, b.left);
  // Beside the window below, lower than the bar (docked only through the
  // window below), and one far off.
  const EdgeRect l = below.VisibleEdges();
  beside.Create(nullptr, l.right - 4, l.top + 20 - 4, 150, 100);
  beside.Open(false);
  apart.Create(nullptr, 100, 480, 200, 60);
  apart.Open(false);
  SnapWindow::SetLeader(&bar);
  const ScreenRect below0 = below.screen_rect(), beside0 = beside.screen_rect(), apart0 = apart.screen_rect();

  Mouse(bar, MouseAction::kMove, 150, 12);
  Mouse(bar, MouseAction::kPress, 150, 12);
  EXPECT_TRUE(below.docked());
  EXPECT_TRUE(beside.docked());
  EXPECT_FALSE(apart.docked());
  MouseInput move;
  move.action = MouseAction::kMove;
  move.left_down = true;
  move.screen_x = bar.screen_rect().x + 150 - 37, move.screen_y = bar.screen_rect().y + 12 + 29;
  bar.OnNativeMouse(move);
  EXPECT_EQ(bar.VisibleEdges(), b.Moved(-37, 29));
  EXPECT_EQ(below.screen_rect(), (ScreenRect{below0.x - 37, below0.y + 29, below0.w, below0.h}));
  EXPECT_EQ(beside.screen_rect(), (ScreenRect{beside0.x - 37, beside0.y + 29, beside0.w, beside0.h}));
  EXPECT_EQ(apart.screen_rect(), apart0);
  Mouse(bar, MouseAction::kRelease, 113, 41);

  // A press on a docked frame window (not the leader) breaks the group up.
  Mouse(below, MouseAction::kMove, 150, 60);
  Mouse(below, MouseAction::kPress, 150, 60);
  Mouse(below, MouseAction::kRelease, 150, 60);
  EXPECT_FALSE(below.docked());
  EXPECT_FALSE(beside.docked());
}

TEST_F(PopupBarTest, StaysOnItsMonitorWhileMoved) {
  TestBar bar;
  OpenBar(bar, 100, 100);
  const EdgeRect monitor = ToEdges(MonitorRect(bar.screen_rect()));
  Drag(bar, 100, 12, -1000, -1000);
  EXPECT_EQ(bar.VisibleEdges().left, monitor.left);
  EXPECT_EQ(bar.VisibleEdges().top, monitor.top);
}

TEST_F(PopupBarTest, EdgesSizeTheBarWithinItsWidthLimits) {
  TestBar bar;
  OpenBar(bar, 200, 200, 300);
  const int right = bar.screen_rect().x + bar.screen_rect().w;
  EXPECT_EQ(bar.ZoneAt(3, 12), 1);
  EXPECT_EQ(bar.ZoneAt(bar.screen_rect().w - 4, 12), 2);
  EXPECT_EQ(bar.ZoneAt(50, 12), 0);
  // The left edge dragged 40 pixels right: narrower, right side fixed.
  Drag(bar, 3, 12, 40, 5);
  EXPECT_EQ(bar.client_rect().w, 260);
  EXPECT_EQ(bar.screen_rect().x + bar.screen_rect().w, right);
  EXPECT_EQ(bar.screen_rect().h, 30);
  // Far to the right and far to the left: the limits hold.
  Drag(bar, bar.screen_rect().w - 4, 12, 5000, 0);
  EXPECT_EQ(bar.client_rect().w, 800);
  Drag(bar, bar.screen_rect().w - 4, 12, -5000, 0);
  EXPECT_EQ(bar.client_rect().w, 180);
  // A bar with one width has no sizing edges.
  TestBar fixed;
  fixed.Create(nullptr, 100, 400, 200, 20);
  EXPECT_EQ(fixed.ZoneAt(3, 12), 0);
}

TEST_F(PopupBarTest, TwoPressesInOnePlaceWithinTheDoubleClickTimeAreADoubleClick) {
  TestBar bar;
  OpenBar(bar, 200, 200);
  const ScreenRect start = bar.screen_rect();
  auto click = [&](int x) {
    Mouse(bar, MouseAction::kMove, x, 12);
    Mouse(bar, MouseAction::kPress, x, 12);
    Mouse(bar, MouseAction::kRelease, x, 12);
  };
  click(60);
  clock_.Advance((DoubleClickTimeMs() - 10) * 1000LL);
  click(60);
  EXPECT_EQ(bar.double_clicks, 1);
  // Elsewhere, or too late: single presses.
  click(60);
  click(61);
  EXPECT_EQ(bar.double_clicks, 1);
  clock_.Advance((DoubleClickTimeMs() + 10) * 1000LL);
  click(61);
  EXPECT_EQ(bar.double_clicks, 1);
  // Presses that moved nothing left the bar where it was.
  EXPECT_EQ(bar.screen_rect(), start);
}

TEST_F(PopupBarTest, AControlOnTheBarClickedTwiceQuicklyActsTwice) {
  TestBar bar;
  OpenBar(bar, 200, 200);
  int clicks = 0;
  TextButton button(&bar, 10, 0, 40, 18, u"播放");
  button.on_click = [&] { ++clicks; };
  const int x = bar.client_rect().x + 20, y = bar.client_rect().y + 8;
  for (int i = 0; i < 2; ++i) {
    Mouse(bar, MouseAction::kMove, x, y);
    Mouse(bar, MouseAction::kPress, x, y);
    Mouse(bar, MouseAction::kRelease, x, y);
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(bar.double_clicks, 0);
}

TEST_F(PopupBarTest, HoverFadeRisesInsideAndFallsAfterLeaving) {
  TestBar bar;
  OpenBar(bar, 200, 200);
  EXPECT_EQ(bar.fade_level(), 0);
  Mouse(bar, MouseAction::kMove, 50, 12);
  Ticks(1);
  EXPECT_EQ(bar.fade_level(), 255 / 8 + 2);
  Ticks(60);
  EXPECT_EQ(bar.fade_level(), 255);
  Mouse(bar, MouseAction::kLeave, 0, 0);
  Ticks(1);
  EXPECT_EQ(bar.fade_level(), 255 - (255 / 16 + 8));
  Ticks(30);
  EXPECT_EQ(bar.fade_level(), 0);
}

TEST_F(PopupBarTest, GrowsOpenToItsWidthAndHidesThePartNotGrownYet) {
  TestBar bar;
  bar.Create(nullptr, 200, 200, 200, 20);
  bar.Open(true);
  EXPECT_EQ(bar.shown_width(), 0);
  Ticks(1);
  EXPECT_EQ(bar.shown_width(), 200 / 4 + 2);
  Surface canvas;
  ASSERT_TRUE(canvas.Create(bar.screen_rect().w, bar.screen_rect().h, false));
  bar.Paint(canvas);
  EXPECT_GT(canvas.AlphaAt(4 + 10, 10), 0);       // grown
  EXPECT_EQ(canvas.AlphaAt(4 + 52 + 10, 10), 0);  // not yet
  int ticks = 1;
  while (bar.shown_width() < 200 && ticks < 50) Ticks(1), ++ticks;
  EXPECT_EQ(bar.shown_width(), 200);
  EXPECT_LT(ticks, 20);
  bar.Paint(canvas);
  EXPECT_GT(canvas.AlphaAt(4 + 190, 10), 0);
}

}  // namespace
}  // namespace lyravox
