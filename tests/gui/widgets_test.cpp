// Buttons, labels and sliders: the hover model, time texts, scrolling labels
// and the slider's arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "config/options.h"
#include "gui/drag_image.h"
#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/path_box.h"
#include "gui/search_box.h"
#include "gui/shading.h"
#include "gui/slider.h"
#include "gui/tab_strip.h"
#include "gui/text_button.h"
#include "gui/text_label.h"
#include "gui/time_label.h"
#include "gui/window_canvas.h"

namespace lyravox {
namespace {

// The lambda runs during static initialization, so the offscreen platform is set before any test
// below creates a window; it is true only when setenv succeeds.
const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Milliseconds below a whole second are dropped, not rounded: 59999 shows 0:59, and -500 shows
// 0:00 with no sign. Hours appear from 3600000 on. INT32_MAX is 2147483 seconds, which is 596
// hours, 31 minutes and 23 seconds.
TEST(TimeLabelText, Formats) {
  const std::pair<int32_t, std::u16string> cases[] = {
      {0, u"0:00"},         {59999, u"0:59"},        {60000, u"1:00"},     {-65000, u"-1:05"},
      {-500, u"0:00"},      {3599000, u"59:59"},     {3600000, u"1:00:00"}, {3661000, u"1:01:01"},
      {-3725000, u"-1:02:05"}, {INT32_MAX, u"596:31:23"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(TimeLabelText(ms), text) << ms;
}

// The true argument makes 100 the right end of the label, not its left.
TEST(TimeLabel, WidthAnchorAndInclusiveHover) {
  TimeLabel label(nullptr, 100, 10, true);
  label.SetValue(-65000);
  EXPECT_EQ(label.text(), u"-1:05");
  // "-1:05" is five characters at 7 pixels each, less one.
  EXPECT_EQ(label.width, 7 * 5 - 1);
  EXPECT_EQ(label.x, 100 - label.width);  // right end at the anchor
  EXPECT_EQ(label.height, 7);
  // The hover test includes both ends.
  EXPECT_TRUE(label.OnMouseMove(label.width, 7));
  EXPECT_EQ(label.state, ThreeStateWidget::kHovered);
  EXPECT_TRUE(label.OnMouseMove(label.width + 1, 3));
  EXPECT_EQ(label.state, ThreeStateWidget::kIdle);
}

// 0x777777 on white comes to about 4.48, and red on black to about 5.25. The ratio is the same
// whichever colour comes first.
TEST(Contrast, TheRatioAndTheLeastLiftOrOpacityThatIsReadable) {
  const struct {
    uint32_t a, b;
    double ratio;
  } ratios[] = {{0x000000, 0xFFFFFF, 21.0}, {0x808080, 0x808080, 1.0}, {0x777777, 0xFFFFFF, 4.48}, {0xFF0000, 0x000000, 5.25}};
  for (const auto& r : ratios) {
    EXPECT_NEAR(ContrastRatio(r.a, r.b), r.ratio, 0.01) << std::hex << r.a;
    EXPECT_NEAR(ContrastRatio(r.b, r.a), r.ratio, 0.01);  // either way round
  }
  for (uint32_t ground : {0x202020u, 0x102040u, 0x404040u}) {
    // The third argument is the least lift the caller will accept. With 0 the result is the
    // smallest lift that reaches kReadableContrast. One less must fall below the threshold plus a
    // 0.1 margin.
    const int lift = LiftForContrast(ground, ground, 0);
    EXPECT_GE(ContrastRatio(AddRgb(ground, static_cast<uint32_t>(lift)), ground), kReadableContrast);
    EXPECT_LT(ContrastRatio(AddRgb(ground, static_cast<uint32_t>(lift - 1)), ground), kReadableContrast + 0.1);
    EXPECT_EQ(LiftForContrast(ground, ground, 250), 250);  // never below what is asked for
    // White over each of these dark grounds becomes readable at some partial opacity, strictly
    // between 0 and 255.
    const int opacity = OpacityForContrast(0xFFFFFF, ground, 0);
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 255);
  }
  // Grey on the same grey never reaches the ratio at any opacity, so the answer is full opacity.
  EXPECT_EQ(OpacityForContrast(0x808080, 0x808080, 0), 255);  // unreachable
}

// The time's digits are read, not glanced at: idle they stand out from the
// body (a little lighter where a sheen passes) by the readable ratio.
TEST(TimeLabel, IdleDigitsAreReadableOnTheBody) {
  // The options are global. They are copied here and restored at the end, so later tests see the
  // original body colour.
  const Options saved = TheOptions();
  for (uint32_t body : {0xFF202020u, 0xFF30303Cu}) {
    TheOptions().color_body = body;
    TimeLabel label(nullptr, 4, 4, false);
    label.SetValue(83000);
    Surface canvas;
    ASSERT_TRUE(canvas.Create(60, 16, false));
    // The canvas is filled with the lifted ground, and the alpha byte is ORed in to make it
    // opaque.
    const uint32_t ground = AddRgb(body, 0x10);
    canvas.FillRaw(0xFF000000u | ground);
    label.Paint(canvas, label.x, label.y);
    // Only the pixel with the highest contrast against the ground is kept. The digits pass if any
    // painted pixel reaches the readable ratio.
    uint32_t brightest = ground;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 60; ++x)
        if (ContrastRatio(canvas.Pixel(x, y), ground) > ContrastRatio(brightest, ground)) brightest = canvas.Pixel(x, y);
    EXPECT_GE(ContrastRatio(brightest, ground), kReadableContrast) << std::hex << body;
  }
  TheOptions() = saved;
}

TEST(IconButton, ReleaseActsOnlyOverTheButton) {
  // The 15 x 15 source rectangle gives the button its width. The moves below are in button
  // coordinates, so (5, 5) lies inside it and (30, 5) and (40, 40) lie outside.
  IconButton button(nullptr, 10, 10, &IconButtonImage(), {0, 0, 15, 15});
  EXPECT_EQ(button.width, 15);
  int clicks = 0;
  button.on_click = [&] { ++clicks; };
  // Not hovered: a press is not taken.
  button.OnMouseMove(40, 40);
  // A press arriving while the cursor is outside returns false, so it is left for others to
  // handle.
  EXPECT_FALSE(button.OnLeftDown());
  // Pressed, dragged out, released outside: nothing.
  button.OnMouseMove(5, 5);
  EXPECT_TRUE(button.OnLeftDown());
  EXPECT_EQ(button.state, ThreeStateWidget::kPressed);
  button.OnMouseMove(30, 5);
  EXPECT_EQ(button.state, ThreeStateWidget::kPressed);  // stays pressed while away
  button.OnLeftUp();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button.state, ThreeStateWidget::kIdle);
  // Pressed, out and back in, released: it acts.
  button.OnMouseMove(5, 5);
  button.OnLeftDown();
  button.OnMouseMove(30, 5);
  button.OnMouseMove(7, 7);
  button.OnLeftUp();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.state, ThreeStateWidget::kHovered);
}

TEST(Slider, NoRangeKeepsTheThumbAtTheStart) {
  // The slider is 200 wide with a 10-pixel thumb. Range 0 to 0 clamps every value to 0.
  Slider slider(nullptr, 0, 0, 200, 10, true, 10);
  slider.SetRange(0, 0);
  slider.SetValue(50);
  EXPECT_EQ(slider.value(), 0);
  EXPECT_EQ(slider.thumb_position(), 0);
  // A press beside the thumb and a drag do not move it either.
  slider.OnMouseMove(150, 5);
  // The press is still taken, but there is no range to map a position onto.
  EXPECT_TRUE(slider.OnLeftDown());
  EXPECT_EQ(slider.thumb_position(), 0);
  slider.OnMouseMove(5, 5);
  slider.OnLeftDown();
  slider.OnMouseMove(120, 5);
  EXPECT_EQ(slider.thumb_position(), 0);
  slider.OnLeftUp();
}

TEST(Slider, ValuePositionDragAndJump) {
  // The width of 110 less the 10-pixel thumb leaves 100 positions, so value 500 of 0..1000 sits at
  // position 50.
  Slider slider(nullptr, 0, 0, 110, 10, true, 10);  // 100 pixels of room
  slider.SetRange(1000, 0);                        // the ends are sorted
  EXPECT_EQ(slider.min(), 0);
  EXPECT_EQ(slider.max(), 1000);
  slider.SetValue(2500);
  EXPECT_EQ(slider.value(), 1000);
  EXPECT_EQ(slider.thumb_position(), 100);
  slider.SetValue(500);
  EXPECT_EQ(slider.thumb_position(), 50);
  std::vector<int> changes;
  int ends = 0;
  slider.on_value_changed = [&](int v) { changes.push_back(v); };
  slider.on_drag_end = [&] { ++ends; };
  // Grab the thumb 3 pixels in and drag: the value follows, the end comes on release.
  slider.OnMouseMove(53, 5);
  slider.OnLeftDown();
  EXPECT_TRUE(slider.dragging());
  slider.OnMouseMove(73, 5);
  slider.OnMouseMove(73, 9);  // same position: no notification
  slider.OnMouseMove(500, 5);
  EXPECT_EQ(changes, (std::vector<int>{700, 1000}));
  EXPECT_EQ(ends, 0);
  slider.OnLeftUp();
  EXPECT_EQ(ends, 1);
  // A press beside the thumb centres it under the cursor and ends at once.
  changes.clear();
  // The thumb now covers 100..109, so 20 falls beside it. Centring the thumb gives 20 - 10 / 2 =
  // 15, which is value 150. on_drag_end fires during the press itself.
  slider.OnMouseMove(20, 5);
  slider.OnLeftDown();
  EXPECT_EQ(slider.thumb_position(), 15);
  EXPECT_EQ(changes, (std::vector<int>{150}));
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(slider.dragging());
}

TEST(TextLabel, ScrollsForthPausesAndBack) {
  // The label is 40 pixels wide and its text is far wider.
  TextLabel label(40, 18, 0x80FFFFFFu, u"一行比标签宽得多的文字");
  // The 5 pixels of slack let the text end scroll a little past the right edge.
  const int over = label.text_width() + 5 - 40;  // the furthest offset
  ASSERT_GT(over, 10);
  int repaints = 0;
  // Tick returns true only when the offset moved, so its sum counts repaints.
  for (int i = 0; i < 10; ++i) repaints += label.Tick();
  EXPECT_EQ(repaints, 0);  // the first pause
  // Scrolling moves one pixel per tick.
  for (int i = 0; i < over; ++i) EXPECT_TRUE(label.Tick());
  EXPECT_EQ(label.offset(), over);
  EXPECT_FALSE(label.Tick());  // turns back
  // The turn-back tick plus 30 more make the pause at the far end, before the offset steps back
  // one pixel.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(label.Tick());
  EXPECT_TRUE(label.Tick());
  EXPECT_EQ(label.offset(), over - 1);
  // A text that fits never scrolls; a new text starts over.
  label.SetText(u"短");
  EXPECT_EQ(label.offset(), 0);
  EXPECT_FALSE(label.Tick());
}

TEST(SearchBox, MatchCountAndFindButtons) {
  GuiWindow window;
  window.Create(nullptr, 0, 0, 300, 100);
  SearchBox search(&window, 10, 10, 200, 18);
  // The box takes 150 of the 200 pixels. Three 15-pixel buttons start 46 pixels from the right
  // end.
  EXPECT_EQ(search.width, 150);
  EXPECT_EQ(search.capacity(), 255);
  EXPECT_EQ(search.focus_policy, FocusPolicy::kNone);  // Tab passes a search box by
  EXPECT_EQ(search.previous_button().x, 10 + 200 - 46);
  EXPECT_EQ(search.next_button().x, 10 + 200 - 46 + 15);
  EXPECT_EQ(search.close_button().x, 10 + 200 - 46 + 30);
  // Zero matches show an empty placeholder. The step buttons are enabled only from 2 matches on,
  // while close stays enabled.
  const std::tuple<int, std::u16string, bool> cases[] = {{0, u"", false}, {1, u"1", false}, {2, u"2", true}, {120, u"120", true}};
  for (const auto& [count, shown, can_step] : cases) {
    search.SetMatchCount(count);
    EXPECT_EQ(search.placeholder(), shown) << count;
    EXPECT_EQ(search.previous_button().enabled, can_step) << count;
    EXPECT_EQ(search.next_button().enabled, can_step) << count;
    EXPECT_TRUE(search.close_button().enabled);
  }
  int nexts = 0;
  search.on_find_next = [&] { ++nexts; };
  IconButton& next = search.next_button();
  // The press is in the button's own coordinates, and its click reaches on_find_next.
  next.OnMouseMove(3, 3);
  next.OnLeftDown();
  next.OnLeftUp();
  EXPECT_EQ(nexts, 1);
}

TEST(PathBox, BrowseWritesTheChoiceAndClearEmpties) {
  GuiWindow window;
  window.Create(nullptr, 0, 0, 400, 100);
  // With browse and clear buttons the box gives up 35 pixels. Without the clear button, below, it
  // gives up 20.
  PathBox path(&window, 10, 10, 300, 18, true, true);
  EXPECT_EQ(path.width, 300 - 35);
  EXPECT_EQ(path.capacity(), 1023);
  EXPECT_EQ(path.focus_policy, FocusPolicy::kTab);
  EXPECT_EQ(path.browse_button().x, 10 + 265 + 4);
  ASSERT_NE(path.clear_button(), nullptr);
  EXPECT_EQ(path.clear_button()->x, 10 + 265 + 4 + 15);
  PathBox file(&window, 10, 40, 300, 18, false, false);
  EXPECT_EQ(file.width, 300 - 20);
  EXPECT_EQ(file.clear_button(), nullptr);

  std::vector<std::pair<bool, std::u16string>> asked;
  std::optional<std::u16string> answer = u"/音乐/歌词";
  // The chooser receives the folder flag and the current text as its starting point. An empty
  // optional means the user cancelled.
  path.chooser = [&](bool folder, const std::u16string& start) {
    asked.emplace_back(folder, start);
    return answer;
  };
  int changes = 0;
  path.on_text_changed = [&] { ++changes; };
  path.SetText(u"/home");
  IconButton& browse = path.browse_button();
  browse.OnMouseMove(4, 4);
  browse.OnLeftDown();
  browse.OnLeftUp();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(true, std::u16string(u"/home")));
  EXPECT_EQ(path.text(), u"/音乐/歌词");
  // A cancelled choice changes neither the text nor the change count.
  answer.reset();  // cancelled: the text stays
  path.Browse();
  EXPECT_EQ(path.text(), u"/音乐/歌词");
  EXPECT_EQ(changes, 1);
  IconButton& clear = *path.clear_button();
  clear.OnMouseMove(4, 4);
  clear.OnLeftDown();
  clear.OnLeftUp();
  EXPECT_EQ(path.text(), u"");
  EXPECT_EQ(changes, 2);
}

TEST(TabStrip, TabsSideBySideAndSelection) {
  // The strip starts at 20 and each tab is 60 wide with a 2-pixel gap. Tab 0 spans 20..79, tab 1
  // spans 82..141 and tab 2 spans 144..203. Row 20 falls below the strip's 20 rows.
  TabStrip tabs(nullptr, 0, 0, 300, 20, 60, {u"常规", u"歌词", u"热键"});
  EXPECT_EQ(tabs.TabAt(19, 5), -1);
  EXPECT_EQ(tabs.TabAt(20, 5), 0);
  EXPECT_EQ(tabs.TabAt(79, 5), 0);
  EXPECT_EQ(tabs.TabAt(80, 5), -1);  // the 2-pixel gap
  EXPECT_EQ(tabs.TabAt(82, 5), 1);
  EXPECT_EQ(tabs.TabAt(82, 20), -1);
  std::vector<int> selected;
  tabs.on_select = [&](int i) { selected.push_back(i); };
  tabs.OnMouseMove(150, 5);
  EXPECT_EQ(tabs.hovered(), 2);
  EXPECT_TRUE(tabs.OnLeftDown());
  tabs.OnMouseMove(25, 5);
  tabs.OnLeftDown();
  // Pressing the selected tab again does not fire on_select.
  tabs.OnLeftDown();  // the selected tab again: nothing
  EXPECT_EQ(selected, (std::vector<int>{2, 0}));
  EXPECT_EQ(tabs.selected(), 0);
}

TEST(DragImage, FollowsTheCursorByItsHotSpotAndGoes) {
  Surface picture;
  picture.Create(40, 20, true);
  picture.FillRaw(0x80FFFFFFu);
  DragImage drag;
  // The window is placed at the cursor less the hot spot: 300 - 5 = 295 and 200 - 8 = 192.
  drag.Start(picture, 5, 8, 300, 200);
  EXPECT_TRUE(drag.IsVisible());
  EXPECT_EQ(drag.native()->Geometry(), (ScreenRect{295, 192, 40, 20}));
  drag.Follow(350, 260);
  EXPECT_EQ(drag.native()->Geometry(), (ScreenRect{345, 252, 40, 20}));
  EXPECT_EQ(drag.native()->Kind(), NativeWindowKind::kHint);  // input passes through it
  drag.End();
  EXPECT_FALSE(drag.IsVisible());
  EXPECT_FALSE(drag.active());
}

// Each widget in each state paints inside its own rectangle.
TEST(Widgets, PaintInsideTheirRectangles) {
  GuiWindow window;
  window.Create(nullptr, 0, 0, 300, 100);
  TextButton button(&window, 20, 20, 80, 20, u"确定");
  Slider slider(&window, 120, 20, 100, 10, true, 10);
  slider.SetRange(0, 100);
  slider.SetValue(40);
  Surface canvas;
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    button.state = state;
    // The canvas is recreated and cleared to 0 for each state, so any nonzero pixel belongs to
    // this state's paint.
    canvas.Create(300, 100, false);
    canvas.FillRaw(0);
    button.Paint(canvas, 20, 20);
    slider.Paint(canvas, 120, 20);
    int outside = 0, inside = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 300; ++x) {
        // The button's rectangle covers rows 20..39, and the test widens it by 3 rows on each
        // side.
        const bool in_button = x >= 20 && x < 100 && y >= 17 && y < 43;  // raised edges reach 3 rows out
        const bool in_slider = x >= 120 && x < 220 && y >= 20 && y < 30;
        if (!canvas.Row(y)[x]) continue;
        if (in_button || in_slider) ++inside;
        else ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
    // More than 200 painted pixels keep an empty paint from passing as in bounds.
    EXPECT_GT(inside, 200);
  }
}

}  // namespace
}  // namespace lyravox
