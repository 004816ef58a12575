// Frame windows on the offscreen platform and the simulated clock: press and
// release rules, the tick's animations, the hint's timing, dock groups.
#include "gui/gui_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/surface.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/text_button.h"
#include "gui/widget.h"
#include "gui/window_canvas.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/ui_loop.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class TestWindow : public GuiWindow {
 public:
  void OnClose() override { ++closed; }
  void OnDoubleClick() override { ++double_clicks; }
  int closed = 0;
  int double_clicks = 0;
};

// A widget that takes presses inside itself and counts what reaches it.
class ProbeWidget : public Widget {
 public:
  bool OnLeftDown() override {
    if (!Inside(mouse_x, mouse_y)) return false;
    ++downs;
    return true;
  }
  bool OnLeftUp() override {
    ++ups;
    return true;
  }
  void Paint(Surface& canvas, int x, int y) override {
    canvas.SetPen(0xFF10C040u);
    canvas.FillRect(x, y, width, height);
  }
  bool OnWheel(int delta) override {
    wheel += delta;
    return true;
  }
  void OnKeyDown(uint32_t key, uint32_t) override { keys.push_back(key); }
  void OnChar(char16_t code) override { text.push_back(code); }
  void OnFocusLost() override {
    Widget::OnFocusLost();
    ++focus_lost;
  }
  bool InputMethodState(ImState* state) override {
    state->surrounding = text;
    state->cursor = static_cast<int>(text.size());
    state->caret = {7, 2, 1, 14};
    return true;
  }
  int downs = 0, ups = 0, wheel = 0, focus_lost = 0;
  std::vector<uint32_t> keys;
  std::u16string text;
};

class GuiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetGuiClock(&clock_);
  }
  void TearDown() override {
    HideHint();  // a hint a test left showing would keep the next test's tick running
    SetGuiClock(nullptr);
  }

  // Advances the clock by one tick period and runs the tick.
  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  static void Mouse(GuiWindow& w, MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
    in.x = x, in.y = y;
    in.screen_x = w.screen_rect().x + x, in.screen_y = w.screen_rect().y + y;
    in.left_down = (action == MouseAction::kPress || (action == MouseAction::kMove && w.left_pressed()));
    w.OnNativeMouse(in);
  }
  void OpenWindow(TestWindow& w, int x = 100, int y = 100, int cw = 300, int ch = 120) {
    w.Create(nullptr, x, y, cw, ch);
    w.SetFrameButtons(GuiWindow::kButtonMinimise | GuiWindow::kButtonClose);
    w.Open(false);
  }

  SimulatedClock clock_{1'000'000'000};
};

TEST_F(GuiWindowTest, FrameButtonActsOnlyOnReleaseOverTheSameButton) {
  TestWindow w;
  OpenWindow(w);
  const ScreenPoint close = w.ButtonPosition(GuiWindow::kIdClose);
  ASSERT_GE(close.x, 0);
  // Pressed, then released elsewhere: nothing.
  Mouse(w, MouseAction::kMove, close.x + 6, close.y + 6);
  Mouse(w, MouseAction::kPress, close.x + 6, close.y + 6);
  EXPECT_EQ(w.pressed_button(), GuiWindow::kIdClose);
  Mouse(w, MouseAction::kMove, close.x - 40, close.y + 30);
  Mouse(w, MouseAction::kRelease, close.x - 40, close.y + 30);
  EXPECT_EQ(w.closed, 0);
  EXPECT_EQ(w.pressed_button(), -1);
  // Pressed on the minimise button, released on close: still nothing.
  const ScreenPoint minimise = w.ButtonPosition(GuiWindow::kIdMinimise);
  Mouse(w, MouseAction::kMove, minimise.x + 3, minimise.y + 3);
  Mouse(w, MouseAction::kPress, minimise.x + 3, minimise.y + 3);
  Mouse(w, MouseAction::kMove, close.x + 3, close.y + 3);
  Mouse(w, MouseAction::kRelease, close.x + 3, close.y + 3);
  EXPECT_EQ(w.closed, 0);
  // Released over the pressed button: it acts.
  Mouse(w, MouseAction::kPress, close.x + 3, close.y + 3);
  Mouse(w, MouseAction::kRelease, close.x + 3, close.y + 3);
  EXPECT_EQ(w.closed, 1);
}

TEST_F(GuiWindowTest, DeactivationDeliversThePendingRelease) {
  TestWindow w;
  OpenWindow(w);
  ProbeWidget probe;
  probe.x = 20, probe.y = 20, probe.width = 60, probe.height = 30;
  probe.Register(&w);
  Mouse(w, MouseAction::kMove, 5 + 30, 20 + 30);
  Mouse(w, MouseAction::kPress, 5 + 30, 20 + 30);
  ASSERT_EQ(probe.downs, 1);
  EXPECT_EQ(w.pressed_widget(), &probe);
  EXPECT_TRUE(w.left_pressed());
  // Even a window disabled meanwhile completes the press.
  w.SetEnabled(false);
  w.OnNativeActivate(false);
  EXPECT_EQ(probe.ups, 1);
  EXPECT_FALSE(w.left_pressed());
  EXPECT_FALSE(w.enabled());
  EXPECT_EQ(w.pressed_widget(), nullptr);
}

TEST_F(GuiWindowTest, KeysCharactersAndComposedTextGoToTheFocusedWidget) {
  TestWindow w;
  OpenWindow(w);
  ProbeWidget a, b;
  a.x = 10, a.y = 10, a.width = 50, a.height = 20;
  b.x = 10, b.y = 40, b.width = 50, b.height = 20;
  a.Register(&w);
  b.Register(&w);
  EXPECT_FALSE(w.NativeImState().enabled);  // nothing focused: no composition
  w.SetFocusWidget(&a);
  w.OnNativeKeyDown(37, 0, false);
  w.OnNativeChar(u'x');
  w.OnNativeImCommit(u"中文");
  EXPECT_EQ(a.keys, (std::vector<uint32_t>{37}));
  EXPECT_EQ(a.text, u"x中文");
  EXPECT_TRUE(b.keys.empty());
  const ImState im = w.NativeImState();
  EXPECT_TRUE(im.enabled);
  EXPECT_EQ(im.surrounding, u"x中文");
  EXPECT_EQ(im.cursor, 3);
  // The caret in window coordinates: client origin + widget + local caret.
  EXPECT_EQ(im.caret, (ScreenRect{GuiWindow::kMarginX + 10 + 7, GuiWindow::kMarginY + 10 + 2, 1, 14}));
  // A press taken by another widget moves the focus away.
  Mouse(w, MouseAction::kMove, GuiWindow::kMarginX + 20, GuiWindow::kMarginY + 50);
  Mouse(w, MouseAction::kPress, GuiWindow::kMarginX + 20, GuiWindow::kMarginY + 50);
  EXPECT_EQ(a.focus_lost, 1);
  EXPECT_EQ(w.focused_widget(), nullptr);
  Mouse(w, MouseAction::kRelease, GuiWindow::kMarginX + 20, GuiWindow::kMarginY + 50);
  // The wheel goes to the first widget in list order that takes it.
  MouseInput wheel;
  wheel.action = MouseAction::kWheel;
  wheel.wheel = -120;
  w.OnNativeMouse(wheel);
  EXPECT_EQ(a.wheel, -120);
  EXPECT_EQ(b.wheel, 0);
}

TEST_F(GuiWindowTest, SizingByTheBottomRightCornerKeepsTheMinimum) {
  TestWindow w;
  w.SetMinClientSize(200, 80);
  w.SetResizeFlags(0xFF);
  OpenWindow(w, 100, 100, 300, 120);
  const ScreenRect r = w.screen_rect();
  EXPECT_EQ(w.ZoneAt(r.w - 4, r.h - 4), 8);
  EXPECT_EQ(w.ZoneAt(3, r.h / 2), 1);
  EXPECT_EQ(w.ZoneAt(r.w / 2, 3), 3);
  EXPECT_EQ(w.ZoneAt(r.w / 2, r.h / 2), 0);
  Mouse(w, MouseAction::kMove, r.w - 4, r.h - 4);
  Mouse(w, MouseAction::kPress, r.w - 4, r.h - 4);
  EXPECT_EQ(w.drag_mode(), 8);
  MouseInput move;
  move.action = MouseAction::kMove;
  move.left_down = true;
  move.screen_x = r.x + r.w - 4 + 40, move.screen_y = r.y + r.h - 4 + 25;
  w.OnNativeMouse(move);
  EXPECT_EQ(w.screen_rect(), (ScreenRect{r.x, r.y, r.w + 40, r.h + 25}));
  EXPECT_EQ(w.client_rect(), (ScreenRect{5, 20, r.w + 40 - 10, r.h + 25 - 40}));
  // Far up and left: the client stops at its minimum size; the top-left corner stays put.
  move.screen_x = r.x - 500, move.screen_y = r.y - 500;
  w.OnNativeMouse(move);
  EXPECT_EQ(w.screen_rect(), (ScreenRect{r.x, r.y, 200 + 10, 80 + 40}));
  Mouse(w, MouseAction::kRelease, 0, 0);
  EXPECT_EQ(w.drag_mode(), 0);
}

TEST_F(GuiWindowTest, TheTickTimerStopsWhenNoWindowIsShownOrAllRest) {
  TestWindow w;
  OpenWindow(w);
  EXPECT_TRUE(UiTickArmed());  // showing wakes it
  w.Hide();
  Ticks(1);
  EXPECT_FALSE(UiTickArmed());
  w.Open(false);
  EXPECT_TRUE(UiTickArmed());
  // Shown and at rest (no fade, no widget due), it does not tick either.
  Ticks(100);
  EXPECT_FALSE(UiTickArmed());
}

// Timer callbacks come a little early or late; each one near its due time runs
// the tick, and the cadence stays one run per period.
TEST(GuiTickScheduleTest, CallbacksNearTheDueTimeRunAndKeepTheCadence) {
  struct Case {
    const char* name;
    std::vector<int64_t> callbacks_us;  // absolute times of the timer's callbacks
    std::vector<bool> runs;
  };
  const Case cases[] = {
      {"on time", {0, 40000, 80000, 120000}, {true, true, true, true}},
      {"a fraction of a millisecond early", {0, 39900, 79500, 119999}, {true, true, true, true}},
      {"a few milliseconds early or late", {0, 36000, 83000, 120000, 159000}, {true, true, true, true, true}},
      {"half a period is not yet due", {0, 20000, 40000}, {true, false, true}},
      // A late run moves the next one a period past its own start, not back to the old grid.
      {"after a late run", {0, 70000, 100000, 110000}, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    GuiTickSchedule schedule;
    for (size_t i = 0; i < c.callbacks_us.size(); ++i)
      EXPECT_EQ(schedule.Take(c.callbacks_us[i]), c.runs[i]) << c.name << ", callback " << i;
  }
}

TEST_F(GuiWindowTest, PressNobodyTakesMovesTheWindowAndASecondPressIsADoubleClick) {
  TestWindow w;
  OpenWindow(w, 200, 200);
  const ScreenRect before = w.screen_rect();
  Mouse(w, MouseAction::kMove, 150, 80);
  Mouse(w, MouseAction::kPress, 150, 80);
  EXPECT_EQ(w.drag_mode(), kDragMove);
  MouseInput move;
  move.action = MouseAction::kMove;
  move.screen_x = before.x + 150 + 37, move.screen_y = before.y + 80 + 21;
  move.left_down = true;
  w.OnNativeMouse(move);
  EXPECT_EQ(w.screen_rect().x, before.x + 37);
  EXPECT_EQ(w.screen_rect().y, before.y + 21);
  EXPECT_EQ(w.native()->Geometry(), (ScreenRect{before.x + 37, before.y + 21, before.w, before.h + GuiWindow::kBand}));
  Mouse(w, MouseAction::kRelease, 150, 80);
  EXPECT_EQ(w.drag_mode(), 0);
  // The same place again within the platform's interval.
  clock_.Advance(static_cast<int64_t>(DoubleClickTimeMs() - 1) * 1000);
  Mouse(w, MouseAction::kPress, 150, 80);
  EXPECT_EQ(w.double_clicks, 1);
  EXPECT_EQ(w.drag_mode(), 0);
  Mouse(w, MouseAction::kRelease, 150, 80);
  // A third press starts over (the remembered press was used up).
  Mouse(w, MouseAction::kPress, 150, 80);
  EXPECT_EQ(w.double_clicks, 1);
}

// A right press while the window is dragged (its menu would take the left
// release) ends the drag: the window no longer follows the cursor.
TEST_F(GuiWindowTest, ARightPressEndsADrag) {
  TestWindow w;
  OpenWindow(w, 200, 200);
  Mouse(w, MouseAction::kMove, 150, 80);
  Mouse(w, MouseAction::kPress, 150, 80);
  ASSERT_EQ(w.drag_mode(), kDragMove);
  Mouse(w, MouseAction::kPress, 150, 80, MouseButton::kRight);
  EXPECT_EQ(w.drag_mode(), 0);
  EXPECT_FALSE(w.left_pressed());
  const ScreenRect after = w.screen_rect();
  Mouse(w, MouseAction::kMove, 190, 110);
  EXPECT_EQ(w.screen_rect(), after);
}

TEST_F(GuiWindowTest, AControlClickedTwiceQuicklyTakesBothClicks) {
  TestWindow w;
  OpenWindow(w, 200, 200);
  ProbeWidget probe;
  probe.x = 20, probe.y = 20, probe.width = 40, probe.height = 20;
  w.AddWidget(&probe);
  const int px = GuiWindow::kMarginX + 30, py = GuiWindow::kMarginY + 30;
  for (int i = 0; i < 2; ++i) {
    Mouse(w, MouseAction::kMove, px, py);
    Mouse(w, MouseAction::kPress, px, py);
    Mouse(w, MouseAction::kRelease, px, py);
    clock_.Advance(100 * 1000);
  }
  EXPECT_EQ(probe.downs, 2);
  EXPECT_EQ(probe.ups, 2);
  EXPECT_EQ(w.double_clicks, 0);
  // The window's own double click stays on the places no control takes.
  for (int i = 0; i < 2; ++i) {
    Mouse(w, MouseAction::kMove, 150, 100);
    Mouse(w, MouseAction::kPress, 150, 100);
    Mouse(w, MouseAction::kRelease, 150, 100);
  }
  EXPECT_EQ(w.double_clicks, 1);
  EXPECT_EQ(probe.downs, 2);
  w.RemoveWidget(&probe);
}

TEST_F(GuiWindowTest, ReflectionGrowsOverTwelveTicksToSixtyFourRows) {
  TestWindow w;
  OpenWindow(w);
  w.SetReflection(true);
  int ticks = 0;
  while (w.reflection_height() < 64 && ticks < 100) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 12);
  // The band below the window mirrors the rows above row height - 2.
  Surface& canvas = WindowCanvas(&w, w.screen_rect().w, w.screen_rect().h + GuiWindow::kBand);
  w.Paint(canvas);
  const int h = w.screen_rect().h, x = w.screen_rect().w / 2;
  EXPECT_GT(canvas.AlphaAt(x, h + 10), 0);
  EXPECT_EQ(canvas.AlphaAt(x, h + 61), 0);
  w.SetReflection(false);
  Ticks(30);
  EXPECT_EQ(w.reflection_height(), 0);
  w.Paint(canvas);
  EXPECT_EQ(canvas.Pixel(x, h + 10), 0u);
}

TEST_F(GuiWindowTest, OpeningZoomRevealsThenOpens) {
  TestWindow w;
  w.Create(nullptr, 100, 100, 300, 120);
  w.Open(true);
  EXPECT_EQ(w.open_state(), 2);
  int ticks = 0;
  while (w.open_state() != 0 && ticks < 200) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_EQ(w.open_state(), 0);
  EXPECT_LT(ticks, 40);  // about a second at 40 ms
  EXPECT_EQ(w.dirty(), false);
}

// The pointer came to rest over a button while the window zoomed open (moves
// are not heard then): once open, the button is hovered, and a click without
// another move presses it.
TEST_F(GuiWindowTest, APointerRestingOverAButtonWhileTheWindowOpensCanClickIt) {
  TestWindow w;
  w.Create(nullptr, 100, 100, 300, 120);
  TextButton button(&w, 20, 20, 72, 22, u"确认");
  int clicks = 0;
  button.on_click = [&] { ++clicks; };
  w.Open(true);
  const int bx = GuiWindow::kMarginX + 30, by = GuiWindow::kMarginY + 30;
  Mouse(w, MouseAction::kMove, bx, by);
  EXPECT_NE(button.state, TextButton::kHovered);
  for (int i = 0; i < 200 && w.open_state() != 0; ++i) Ticks(1);
  ASSERT_EQ(w.open_state(), 0);
  EXPECT_EQ(button.state, TextButton::kHovered);
  Mouse(w, MouseAction::kPress, bx, by);
  Mouse(w, MouseAction::kRelease, bx, by);
  EXPECT_EQ(clicks, 1);

  // A pointer that left meanwhile hovers nothing.
  w.Hide();
  w.Open(true);
  Mouse(w, MouseAction::kMove, bx, by);
  Mouse(w, MouseAction::kLeave, -1, -1);
  for (int i = 0; i < 200 && w.open_state() != 0; ++i) Ticks(1);
  EXPECT_NE(button.state, TextButton::kHovered);
}

TEST_F(GuiWindowTest, ClientOpacityFollowsTheFade) {
  TestWindow w;
  OpenWindow(w);
  Surface& canvas = WindowCanvas(&w, w.screen_rect().w, w.screen_rect().h + GuiWindow::kBand);
  w.Paint(canvas);
  EXPECT_EQ(canvas.AlphaAt(60, 60), 248);
  // The cursor inside fades the frame in: fully opaque after eight ticks.
  Mouse(w, MouseAction::kMove, 60, 60);
  EXPECT_TRUE(w.cursor_inside());
  Ticks(8);
  EXPECT_EQ(w.fade_level(), 255);
  w.Paint(canvas);
  EXPECT_EQ(canvas.AlphaAt(60, 60), 255);
  // Nothing changes any more: no repaint is due.
  Ticks(1);
  EXPECT_FALSE(w.dirty());
}

// The strip behind the frame buttons and their boxes are drawn with
// translucent pens; the frame's glass must keep its alpha under them (a hole
// there showed black without a compositor and the desktop through one).
TEST_F(GuiWindowTest, FrameButtonsLeaveTheGlassOpaque) {
  TestWindow w;
  OpenWindow(w);
  Surface& canvas = WindowCanvas(&w, w.screen_rect().w, w.screen_rect().h + GuiWindow::kBand);
  const ScreenPoint first = w.ButtonPosition(GuiWindow::kIdMinimise);
  const ScreenPoint last = w.ButtonPosition(GuiWindow::kIdClose);
  // Across the strip's fade-in, the boxes and the strip after them.
  std::vector<ScreenPoint> points;
  for (int x = first.x - 70; x < last.x + 28; x += 7) points.push_back({x, 12});
  w.Paint(canvas);
  std::vector<uint32_t> before;
  for (const ScreenPoint& p : points) before.push_back(canvas.Pixel(p.x, p.y));
  Mouse(w, MouseAction::kMove, 60, 60);
  Ticks(8);
  ASSERT_EQ(w.fade_level(), 255);
  w.Paint(canvas);
  int changed = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const uint32_t now = canvas.Pixel(points[i].x, points[i].y);
    EXPECT_EQ(now >> 24, before[i] >> 24) << "at x " << points[i].x;
    changed += (now & 0xFFFFFFu) != (before[i] & 0xFFFFFFu);
  }
  EXPECT_GT(changed, static_cast<int>(points.size()) / 2);  // the strip and the boxes do show
}

TEST_F(GuiWindowTest, HintShownForOneSecondIsVisibleForSevenHundredFiftyMore) {
  TestWindow w;
  OpenWindow(w);
  const int64_t start = clock_.NowMs();
  ShowHint(&w, u"关闭", 1000);
  ASSERT_TRUE(HintVisible());
  int64_t hidden_at = -1;
  for (int i = 0; i < 300 && hidden_at < 0; ++i) {
    clock_.Advance(10 * 1000);
    GuiTick();
    if (!HintVisible()) hidden_at = clock_.NowMs() - start;
  }
  // The tick runs every 40 ms: hidden at the first tick from 1750 ms on.
  EXPECT_GE(hidden_at, 1750);
  EXPECT_LT(hidden_at, 1750 + kGuiTickMs);
  ShowHint(&w, u"", 1000);  // an empty text shows nothing
  EXPECT_FALSE(HintVisible());
}

// The hint's text lies on the hint's own glass: beside the letters every pixel
// of the text's box is the glass as it is drawn elsewhere in its middle (no
// darker box, no holes at the box's edges).
TEST_F(GuiWindowTest, TheHintsTextLiesOnTheHintsOwnGlass) {
  TestWindow w;
  OpenWindow(w);
  ShowHint(&w, u"关闭", 1000);
  GuiObject* hint = HintObject();
  ASSERT_NE(hint, nullptr);
  const ScreenRect r = hint->screen_rect();
  Ticks(8);  // past the fade-in
  ASSERT_TRUE(HintVisible());
  hint->Present();
  Surface& canvas = WindowCanvas(hint, r.w, r.h);
  Surface& glass = HintGlassImage();
  const int middle = glass.Width() / 2;  // the column repeated across the hint
  const int box_w = r.w - 20, text_w = MeasureText(UiFont(), u"关闭").cx;
  const int margin = (box_w - text_w) / 2 - 2;  // left of the letters
  ASSERT_GT(margin, 2);
  for (int y = 10; y < r.h - 10; ++y) {
    const uint32_t g = glass.Pixel(middle, y);
    const uint32_t a = g >> 24;
    for (int x : {11 + margin - 1, r.w - 1 - 11 - margin + 1}) {
      if (x < middle || x >= r.w - middle) continue;  // only where the glass repeats its middle
      const uint32_t c = canvas.Pixel(x, y), ca = c >> 24;  // premultiplied
      EXPECT_GE(ca, a) << "alpha at " << x << "," << y;   // the halo may only make it more opaque
      ASSERT_GT(ca, 0u);
      for (int shift : {0, 8, 16}) {
        const int straight = static_cast<int>(((c >> shift) & 0xFF) * 255 / ca);
        EXPECT_NEAR(straight, static_cast<int>((g >> shift) & 0xFF), 3) << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(GuiWindowTest, MovingTheLeaderMovesItsDockGroupThroughAnIntermediateWindow) {
  TestWindow leader, a, b, apart;
  // Client 300 x 100: windows 310 x 140, visible rectangles inset by 4 (5 at right and bottom).
  OpenWindow(leader, 100, 100, 300, 100);
  OpenWindow(a, 100, 100 + 131, 300, 100);        // visible top on the leader's bottom row
  OpenWindow(b, 100 + 301, 100 + 131, 300, 100);  // beside a only
  OpenWindow(apart, 100, 500, 300, 100);
  GuiWindow::SetLeader(&leader);
  const ScreenRect a0 = a.screen_rect(), b0 = b.screen_rect(), apart0 = apart.screen_rect();
  Mouse(leader, MouseAction::kMove, 150, 60);
  Mouse(leader, MouseAction::kPress, 150, 60);
  EXPECT_TRUE(a.docked());
  EXPECT_TRUE(b.docked());
  EXPECT_FALSE(apart.docked());
  MouseInput move;
  move.action = MouseAction::kMove;
  move.screen_x = leader.screen_rect().x + 150 + 57, move.screen_y = leader.screen_rect().y + 60 + 33;
  move.left_down = true;
  leader.OnNativeMouse(move);
  const int dx = leader.screen_rect().x - 100, dy = leader.screen_rect().y - 100;
  EXPECT_EQ(dx, 57);
  EXPECT_EQ(dy, 33);
  EXPECT_EQ(a.screen_rect(), (ScreenRect{a0.x + dx, a0.y + dy, a0.w, a0.h}));
  EXPECT_EQ(b.screen_rect(), (ScreenRect{b0.x + dx, b0.y + dy, b0.w, b0.h}));
  EXPECT_EQ(apart.screen_rect(), apart0);
  Mouse(leader, MouseAction::kRelease, 150, 60);
  // A press on a window that is not the leader clears the group.
  Mouse(a, MouseAction::kMove, 150, 60);
  Mouse(a, MouseAction::kPress, 150, 60);
  EXPECT_FALSE(b.docked());
  Mouse(a, MouseAction::kRelease, 150, 60);
  GuiWindow::SetLeader(nullptr);
}

TEST_F(GuiWindowTest, ADockedWindowThatSnapsPullsTheLeaderAlong) {
  TestWindow leader, docked, target;
  OpenWindow(leader, 100, 100, 300, 100);
  OpenWindow(docked, 100, 100 + 131, 300, 100);
  // target's visible left edge lies 57 pixels right of docked's visible right edge,
  // level with docked and well below the leader.
  const int docked_right = VisibleRect(docked.screen_rect(), true).right;
  OpenWindow(target, docked_right + 57 - 4, 296, 300, 100);
  GuiWindow::SetLeader(&leader);
  Mouse(leader, MouseAction::kMove, 150, 60);
  Mouse(leader, MouseAction::kPress, 150, 60);
  ASSERT_TRUE(docked.docked());
  ASSERT_FALSE(target.docked());
  // Moving the leader 50 pixels right brings docked 7 pixels from target: it
  // snaps, and the leader moves the same 7 pixels further.
  MouseInput move;
  move.action = MouseAction::kMove;
  move.left_down = true;
  move.screen_x = leader.screen_rect().x + 150 + 50, move.screen_y = leader.screen_rect().y + 60;
  leader.OnNativeMouse(move);
  EXPECT_EQ(leader.screen_rect().x, 100 + 57);
  EXPECT_EQ(docked.screen_rect().x, 100 + 57);
  EXPECT_EQ(VisibleRect(docked.screen_rect(), true).right, VisibleRect(target.screen_rect(), true).left);
  Mouse(leader, MouseAction::kRelease, 150, 60);
  GuiWindow::SetLeader(nullptr);
}

}  // namespace
}  // namespace lyravox
