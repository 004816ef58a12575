// The toolkit's controls beyond the plain button: hit shapes, check and radio
// rows, colour swatches, geometry that marks the window for a repaint, and the
// Tab order that the focus policy decides.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/options.h"
#include "gfx/surface.h"
#include "gui/check_row.h"
#include "gui/colour_swatch.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/search_box.h"
#include "gui/slider.h"
#include "gui/text_button.h"
#include "gui/time_label.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Moves the cursor to a local position, presses and releases there.
void ClickAt(ThreeStateWidget& w, int x, int y) {
  w.OnMouseMove(x, y);
  w.OnLeftDown();
  w.OnLeftUp();
}

TEST(HitShape, EllipseKeepsTheCornersOutAndTheRimIn) {
  const struct {
    int x, y, w, h;
    bool inside;
  } cases[] = {
      {16, 16, 32, 32, true},  {1, 16, 32, 32, true},   {0, 16, 32, 32, false}, {1, 1, 32, 32, false},
      {31, 16, 32, 32, true},  {32, 16, 32, 32, false}, {16, 1, 32, 32, true},  {16, 0, 32, 32, false},
      {-1, 16, 32, 32, false}, {4, 4, 32, 32, false},   {5, 5, 32, 32, true},   {1, 5, 40, 10, true},
      {0, 5, 40, 10, false},   {20, 1, 40, 10, true},   {20, 0, 40, 10, false}, {2, 1, 40, 10, false},
      {0, 0, 0, 10, false},
  };
  for (const auto& c : cases) EXPECT_EQ(InsideEllipse(c.x, c.y, c.w, c.h), c.inside) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
}

TEST(HitShape, ButtonsAnswerOnlyInsideTheirShape) {
  Surface sheet;
  ASSERT_TRUE(sheet.Create(8, 4, true));
  sheet.FillRaw(0);
  // Cell (4, 0, 4, 4): only its middle 2 x 2 pixels are covered; the other cell is solid.
  for (int y = 1; y <= 2; ++y)
    for (int x = 5; x <= 6; ++x) sheet.SetPixelRaw(x, y, 0xFFFFFFFFu);
  sheet.SetPixelRaw(0, 0, 0x7FFFFFFFu);
  IconButton button(nullptr, 0, 0, &sheet, {4, 0, 4, 4});
  const struct {
    HitShape shape;
    int x, y;
    bool hit;
  } cases[] = {
      {HitShape::kRect, 0, 0, true},  {HitShape::kRect, 3, 3, true},   {HitShape::kRect, 4, 0, false},
      {HitShape::kAlpha, 0, 0, false}, {HitShape::kAlpha, 1, 1, true}, {HitShape::kAlpha, 2, 2, true},
      {HitShape::kAlpha, 3, 2, false}, {HitShape::kAlpha, -1, 1, false}, {HitShape::kEllipse, 0, 0, false},
      {HitShape::kEllipse, 2, 2, true},
  };
  for (const auto& c : cases) {
    button.hit_shape = c.shape;
    EXPECT_EQ(button.Hit(c.x, c.y), c.hit) << static_cast<int>(c.shape) << " " << c.x << "," << c.y;
  }
  // The alpha threshold: a half-covered pixel counts from 127 down.
  button.SetImage(&sheet, {0, 0, 4, 4});
  button.hit_shape = HitShape::kAlpha;
  EXPECT_FALSE(button.Hit(0, 0));
  button.hit_alpha = 127;
  EXPECT_TRUE(button.Hit(0, 0));
  // Hover and press follow the shape: a click on a clear corner does nothing.
  button.SetImage(&sheet, {4, 0, 4, 4});
  button.hit_alpha = 128;
  int clicks = 0;
  button.on_click = [&] { ++clicks; };
  ClickAt(button, 0, 3);
  EXPECT_EQ(clicks, 0);
  ClickAt(button, 1, 2);
  EXPECT_EQ(clicks, 1);
}

TEST(CheckRow, ClicksTurnTheMarkOverUnlessBoundOrGreyed) {
  CheckRow row(nullptr, 0, 0, 200, 18, u"显示浮动帮助");
  int clicks = 0;
  row.on_click = [&] { ++clicks; };
  ClickAt(row, 150, 9);  // the caption counts as much as the box
  EXPECT_TRUE(row.IsChecked());
  ClickAt(row, 5, 9);
  EXPECT_FALSE(row.IsChecked());
  EXPECT_EQ(clicks, 2);
  // Released outside: nothing.
  row.OnMouseMove(5, 9);
  row.OnLeftDown();
  row.OnMouseMove(250, 9);
  row.OnLeftUp();
  EXPECT_FALSE(row.IsChecked());
  EXPECT_EQ(clicks, 2);
  // Bound to a setting: the mark is the setting's, the click the owner's to carry out.
  bool setting = true;
  row.bound = [&] { return setting; };
  row.on_click = [&] { setting = !setting; };
  ClickAt(row, 5, 9);
  EXPECT_FALSE(setting);
  EXPECT_FALSE(row.IsChecked());
  // Greyed: the press is taken (the window does not move) but nothing happens.
  row.greyed = true;
  row.OnMouseMove(5, 9);
  EXPECT_TRUE(row.OnLeftDown());
  row.OnLeftUp();
  EXPECT_FALSE(setting);
}

TEST(CheckRow, RadioRowsLeaveTheChoiceToTheirOwner) {
  int chosen = 0;
  CheckRow a(nullptr, 0, 0, 100, 20, u"甲", CheckRow::Mark::kRadio);
  CheckRow b(nullptr, 0, 20, 100, 20, u"乙", CheckRow::Mark::kRadio);
  a.bound = [&] { return chosen == 0; };
  b.bound = [&] { return chosen == 1; };
  a.on_click = [&] { chosen = 0; };
  b.on_click = [&] { chosen = 1; };
  ClickAt(b, 10, 10);
  EXPECT_FALSE(a.IsChecked());
  EXPECT_TRUE(b.IsChecked());
  ClickAt(b, 10, 10);  // a second click keeps it chosen
  EXPECT_TRUE(b.IsChecked());
  // Without a binding a radio row does not turn itself off either.
  CheckRow loose(nullptr, 0, 0, 100, 20, u"丙", CheckRow::Mark::kRadio);
  loose.checked = true;
  ClickAt(loose, 10, 10);
  EXPECT_TRUE(loose.IsChecked());
}

TEST(CheckRow, PaintsTheTickOnlyWhenChecked) {
  TheOptions().color_body = 0xFF202020u;
  TheOptions().color_click = 0xFFFF5020u;
  CheckRow row(nullptr, 0, 0, 120, 18, u"");
  auto ticked = [&](bool checked) {
    row.checked = checked;
    Surface canvas;
    canvas.Create(120, 18, false);
    canvas.FillRaw(0);
    row.Paint(canvas, 0, 0);
    // The click colour inside the box is the tick.
    int marks = 0;
    for (int y = 3; y < 14; ++y)
      for (int x = 1; x < 11; ++x) marks += (canvas.Row(y)[x] & 0xFFFFFFu) == 0xFF5020u;
    return marks;
  };
  EXPECT_EQ(ticked(false), 0);
  EXPECT_GT(ticked(true), 8);
}

TEST(ColourSwatch, FramedWhenInForceOrHoveredAndClickable) {
  TheOptions().color_body = 0xFF202020u;
  TheOptions().color_hover = 0xFF60C0FFu;
  bool in_force = false;
  ColourSwatch swatch(nullptr, 0, 0, 17, 14, 0xFF480800u);
  swatch.current = [&] { return in_force; };
  int clicks = 0;
  swatch.on_click = [&] { ++clicks; };
  auto frame_pixel = [&] {
    Surface canvas;
    canvas.Create(30, 30, false);
    canvas.FillRaw(0);
    swatch.Paint(canvas, 5, 5);
    return canvas.Row(3)[10] & 0xFFFFFFu;  // the frame's top line, 2 pixels above the patch
  };
  EXPECT_EQ(frame_pixel(), 0u);
  in_force = true;
  EXPECT_EQ(frame_pixel(), 0x60C0FFu);
  in_force = false;
  swatch.OnMouseMove(3, 3);
  EXPECT_EQ(frame_pixel(), 0x707070u);  // the body lifted by 0x50
  ClickAt(swatch, 3, 3);
  EXPECT_EQ(clicks, 1);
}

TEST(Geometry, SettersMarkTheWindowOnlyWhenSomethingChanges) {
  GuiWindow window;
  window.Create(nullptr, 0, 0, 300, 100);
  TextButton button(&window, 10, 10, 80, 20, u"确定");
  Slider slider(&window, 10, 40, 100, 10, true, 10);
  slider.SetRange(0, 100);
  slider.SetValue(50);
  TimeLabel time(&window, 200, 10, true);
  time.SetValue(65000);
  auto settled = [&] {
    window.Present();
    return !window.dirty();
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool marks;
  } cases[] = {
      {"move", [&] { button.Move(12, 10); }, true},
      {"move to the same place", [&] { button.Move(12, 10); }, false},
      {"resize", [&] { button.Resize(90, 20); }, true},
      {"resize to the same size", [&] { button.Resize(90, 20); }, false},
      {"geometry", [&] { button.SetGeometry(0, 0, 90, 24); }, true},
      {"hide", [&] { button.SetVisible(false); }, true},
      {"hide again", [&] { button.SetVisible(false); }, false},
      {"a longer track", [&] { slider.Resize(200, 10); }, true},
      {"an anchor further right", [&] { time.SetAnchor(250, 12); }, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(settled()) << c.what;
    c.change();
    EXPECT_EQ(window.dirty(), c.marks) << c.what;
  }
  EXPECT_EQ(button.x, 0);
  EXPECT_EQ(button.height, 24);
  EXPECT_FALSE(button.visible);
  // The slider keeps its value and puts the thumb where that is on the new track.
  EXPECT_EQ(slider.value(), 50);
  EXPECT_EQ(slider.thumb_position(), (200 - 10) / 2);
  // A right-aligned time keeps its right end at the anchor.
  EXPECT_EQ(time.x + time.width, 250);
  EXPECT_EQ(time.y, 12);
}

TEST(FocusPolicy, TabVisitsOnlyTheWidgetsThatTakeIt) {
  GuiWindow window;
  window.Create(nullptr, 0, 0, 400, 200);
  EditBox name(&window, 10, 10, 100, 18, 50);
  IconButton icon(&window, 120, 10, nullptr, {0, 0, 13, 13});
  SearchBox search(&window, 10, 40, 200, 18);
  TextButton ok(&window, 10, 80, 80, 20, u"确定");
  CheckRow row(&window, 10, 110, 100, 18, u"行");
  TextButton cancel(&window, 100, 80, 80, 20, u"取消");
  EXPECT_EQ(name.focus_policy, FocusPolicy::kTab);
  EXPECT_EQ(ok.focus_policy, FocusPolicy::kTab);
  EXPECT_EQ(icon.focus_policy, FocusPolicy::kNone);
  EXPECT_EQ(search.focus_policy, FocusPolicy::kNone);
  EXPECT_EQ(row.focus_policy, FocusPolicy::kNone);
  constexpr uint32_t kTab = 9;
  window.SetFocusWidget(&name);
  name.OnKeyDown(kTab, 0);
  EXPECT_EQ(window.focused_widget(), &ok);  // past the icon, the search box and its buttons
  // A widget that asks for it joins the cycle; a disabled one leaves it.
  row.focus_policy = FocusPolicy::kTab;
  cancel.enabled = false;
  window.SetFocusWidget(&search);
  search.OnKeyDown(kTab, 0);
  EXPECT_EQ(window.focused_widget(), &ok);
  window.SetFocusWidget(&name);
  ok.enabled = false;
  name.OnKeyDown(kTab, 0);
  EXPECT_EQ(window.focused_widget(), &row);
}

}  // namespace
}  // namespace lyravox
