// Menus: layout, placement, choosing, submenus after a rest, the command
// posted once the menu is gone, and a press outside.
#include "gui/menu_popup.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/testing/input_injection.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

TEST(Menu, HeightsAndWidths) {
  for (int n = 0; n < 4; ++n) {
    Menu only_separators;
    for (int i = 0; i < n; ++i) only_separators.AddItem(u"");
    EXPECT_EQ(only_separators.Height(), 12 + 7 * n);
  }
  Menu menu;
  menu.AddItem(u"播放", 1);
  menu.AddItem(u"");
  menu.AddItem(u"打开文件", 6);
  EXPECT_EQ(menu.Height(), 12 + 18 * 2 + 7);
  EXPECT_EQ(menu.Width(), MeasureText(UiFont(), u"打开文件").cx + 12);
  // An icon column and a submenu arrow widen it.
  Menu sub;
  menu.ItemAt(0).icon_sheet = &MenuIconImage();
  menu.ItemAt(0).icon_cell = {28, 0, 14, 14};
  menu.ItemAt(2).submenu = &sub;
  menu.Layout();
  EXPECT_EQ(menu.IconColumn(), 18);
  EXPECT_EQ(menu.Width(), MeasureText(UiFont(), u"打开文件").cx + 18 + 16 + 12);
  // A short title still makes the menu 80 wide.
  Menu titled(u"列表");
  titled.AddItem(u"A", 1);
  EXPECT_EQ(titled.Width(), 80 + 12);
  EXPECT_EQ(menu.ItemAtY(6), 0);
  EXPECT_EQ(menu.ItemAtY(6 + 18), 1);
  EXPECT_EQ(menu.ItemAtY(6 + 18 + 7), 2);
  EXPECT_EQ(menu.ItemAtY(5), -1);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetGuiClock(&clock_);
    menu_.AddItem(u"播放", 1);
    menu_.AddItem(u"");
    menu_.AddItem(u"暂停", 2);
    menu_.AddItem(u"更多", 0).submenu = &sub_;
    sub_.AddItem(u"停止", 3);
  }
  void TearDown() override { SetGuiClock(nullptr); }

  // Mouse input at the middle of item i of popup m.
  static MouseInput At(MenuPopup& m, Menu& menu, int i, MouseAction action) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
    const ScreenRect c = m.ContentRect();
    in.screen_x = c.x + c.w / 2;
    in.screen_y = c.y + menu.ItemTop(static_cast<size_t>(i)) + (menu.ItemAt(static_cast<size_t>(i)).separator() ? 3 : 9);
    return in;
  }
  void Ticks(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10 * 1000);
      GuiTick();
    }
  }

  SimulatedClock clock_{1'000'000'000};
  Menu menu_, sub_;
};

TEST_F(MenuTest, PlacementAroundTheContent) {
  MenuPopup popup(menu_, nullptr, nullptr);
  const ScreenRect m = MonitorRect({0, 0, 1, 1});
  popup.Open(200, 150);
  EXPECT_EQ(popup.screen_rect(), (ScreenRect{200 - 11, 150 - 18, menu_.Width() + 22, menu_.Height() + 36}));
  EXPECT_EQ(popup.ContentRect(), (ScreenRect{200, 150, menu_.Width(), menu_.Height()}));
  popup.Close();
  // Near the right bottom corner the visible panel stays on the monitor.
  popup.Open(m.x + m.w - 10, m.y + m.h - 10);
  EXPECT_EQ(popup.screen_rect().x + 8 + menu_.Width() + 6, m.x + m.w);
  EXPECT_EQ(popup.screen_rect().y + 8 + menu_.Height() + 20, m.y + m.h);
}

// A submenu's panel stands beside its parent's, overlapping only the glass
// edge (so the parent's arrows stay in sight), and flips to the parent's left
// where the monitor ends.
TEST(SubmenuOrigin, BesideTheParentFlippedAtTheMonitorsEdge) {
  const ScreenRect monitor{0, 0, 1280, 800};
  struct Case {
    ScreenRect parent;
    int sub_w;
    bool on_the_right;
  } cases[] = {
      {{100, 100, 120, 200}, 90, true},
      {{1280 - 3 - 120 - 60, 100, 120, 200}, 90, false},  // no room on the right
      {{10, 100, 1200, 200}, 90, true},                   // no room on either side: the right, kept on the monitor later
  };
  for (const Case& c : cases) {
    const ScreenPoint at = SubmenuOrigin(c.parent, 24, c.sub_w, monitor);
    EXPECT_EQ(at.y, c.parent.y + 24 - Menu::kPadding);  // the first item level with the parent's
    const int parent_left = c.parent.x - 3, parent_right = c.parent.x + c.parent.w + 3;  // the visible panels
    const int left = at.x - 3, right = at.x + c.sub_w + 3;
    if (c.on_the_right) {
      EXPECT_EQ(left, parent_right - 2);
    } else {
      EXPECT_EQ(right, parent_left + 2);
      EXPECT_LE(right, monitor.w);
    }
  }
}

TEST_F(MenuTest, ReleaseOverTheItemPressedChooses) {
  MenuPopup popup(menu_, nullptr, nullptr);
  popup.Open(100, 100);
  // Pressed on one item, released over another: nothing.
  popup.OnNativeMouse(At(popup, menu_, 0, MouseAction::kMove));
  popup.OnNativeMouse(At(popup, menu_, 0, MouseAction::kPress));
  popup.OnNativeMouse(At(popup, menu_, 2, MouseAction::kMove));
  popup.OnNativeMouse(At(popup, menu_, 2, MouseAction::kRelease));
  EXPECT_TRUE(popup.open());
  EXPECT_EQ(popup.chosen(), -1);
  // A separator is no item.
  popup.OnNativeMouse(At(popup, menu_, 1, MouseAction::kMove));
  EXPECT_EQ(popup.hovered(), -1);
  popup.OnNativeMouse(At(popup, menu_, 2, MouseAction::kMove));
  popup.OnNativeMouse(At(popup, menu_, 2, MouseAction::kPress));
  popup.OnNativeMouse(At(popup, menu_, 2, MouseAction::kRelease));
  EXPECT_FALSE(popup.open());
  EXPECT_EQ(popup.chosen(), 2);
}

TEST_F(MenuTest, SubmenuOpensAfterHalfASecondsRestAndChoosesForTheRoot) {
  MenuPopup popup(menu_, nullptr, nullptr);
  popup.Open(100, 100);
  popup.OnNativeMouse(At(popup, menu_, 3, MouseAction::kMove));
  Ticks(480);
  EXPECT_EQ(popup.submenu(), nullptr);
  Ticks(60);  // the first 40-ms tick from 500 ms on opens it
  ASSERT_NE(popup.submenu(), nullptr);
  MenuPopup& child = *popup.submenu();
  // Beside the parent, its first item level with the parent's item.
  const ScreenRect pc = popup.ContentRect(), cc = child.ContentRect();
  EXPECT_GE(cc.x - 3, pc.x + pc.w + 3 - 2);
  EXPECT_EQ(cc.y + sub_.ItemTop(0), pc.y + menu_.ItemTop(3));
  // The grab sends the child's input through the root.
  popup.OnNativeMouse(At(child, sub_, 0, MouseAction::kMove));
  popup.OnNativeMouse(At(child, sub_, 0, MouseAction::kPress));
  popup.OnNativeMouse(At(child, sub_, 0, MouseAction::kRelease));
  EXPECT_EQ(popup.chosen(), 3);
  EXPECT_FALSE(popup.open());
  EXPECT_EQ(popup.submenu(), nullptr);
}

TEST_F(MenuTest, AnItemWithoutSubmenuClosesTheOpenOneAfterARest) {
  MenuPopup popup(menu_, nullptr, nullptr);
  popup.Open(100, 100);
  popup.OnNativeMouse(At(popup, menu_, 3, MouseAction::kPress));  // a press opens it at once
  ASSERT_NE(popup.submenu(), nullptr);
  popup.OnNativeMouse(At(popup, menu_, 3, MouseAction::kRelease));
  popup.OnNativeMouse(At(popup, menu_, 0, MouseAction::kMove));
  Ticks(400);
  EXPECT_NE(popup.submenu(), nullptr);
  Ticks(200);
  EXPECT_EQ(popup.submenu(), nullptr);
}

TEST_F(MenuTest, TheKeyboardBelongsToTheOpenMenu) {
  GuiWindow window;
  window.Create(nullptr, 50, 50, 300, 100);
  window.Open(false);
  {
    MenuPopup popup(menu_, nullptr, &window);
    popup.Open(100, 100);
    ASSERT_TRUE(CurrentKeyInterceptor());
    const std::pair<uint32_t, int> steps[] = {{40, 0}, {40, 2}, {40, 3}, {40, 0}, {38, 3}};  // the separator is skipped
    for (auto [key, hovered] : steps) {
      window.OnNativeKeyDown(key, 0, false);
      EXPECT_EQ(popup.hovered(), hovered) << key;
    }
    window.OnNativeKeyDown(39, 0, false);  // Right opens the submenu on its first item
    ASSERT_NE(popup.submenu(), nullptr);
    EXPECT_EQ(popup.submenu()->hovered(), 0);
    window.OnNativeKeyDown(37, 0, false);  // Left closes it again
    EXPECT_EQ(popup.submenu(), nullptr);
    window.OnNativeKeyDown(13, 0, false);  // Enter opens it,
    window.OnNativeKeyDown(13, 0, false);  // and chooses in it
    EXPECT_EQ(popup.chosen(), 3);
    EXPECT_FALSE(popup.open());
  }
  EXPECT_FALSE(CurrentKeyInterceptor());
  MenuPopup again(menu_, nullptr, &window);
  again.Open(100, 100);
  window.OnNativeKeyDown(27, 0, false);  // Escape
  EXPECT_FALSE(again.open());
  EXPECT_EQ(again.chosen(), -1);
  EXPECT_FALSE(CurrentKeyInterceptor());
}

TEST_F(MenuTest, APressOutsideClosesTheMenu) {
  MenuPopup popup(menu_, nullptr, nullptr);
  popup.Open(100, 100);
  MouseInput in;
  in.action = MouseAction::kPress;
  in.button = MouseButton::kLeft;
  in.screen_x = 20, in.screen_y = 20;
  popup.OnNativeMouse(in);
  EXPECT_FALSE(popup.open());
  EXPECT_EQ(popup.chosen(), -1);
}

// A press outside the menus while a submenu holds the grab closes them all
// from inside the submenu's own event: its window must outlive that event,
// whichever button it was (a right press brings a context-menu event after it).
TEST_F(MenuTest, APressOutsideWhileASubmenuIsOpenEndsTheMenuForEveryButton) {
  for (MouseButton button : {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle}) {
    SCOPED_TRACE(static_cast<int>(button));
    bool submenu_opened = false;
    UiPoster driver;
    driver.Post([&] {
      MenuPopup* m = ActiveMenu();
      if (!m) return;
      m->OnNativeMouse(At(*m, menu_, 3, MouseAction::kMove));
      m->OnMenuKey(39);  // Right: opens the hovered item's submenu
      MenuPopup* child = m->submenu();
      submenu_opened = child && child->open() && child->native();
      if (!submenu_opened) return;
      // Outside both menus, in the submenu's window coordinates.
      const ScreenRect r = child->screen_rect();
      InjectMouse(*child->native(), MouseAction::kPress, button, r.w + 200, r.h + 200);
      EXPECT_EQ(m->submenu(), nullptr);
      EXPECT_FALSE(m->open());
    });
    SetUiThread();
    EXPECT_EQ(ShowMenu(nullptr, menu_, 100, 100), -1);
    EXPECT_TRUE(submenu_opened);
    EXPECT_EQ(ActiveMenu(), nullptr);
    ProcessUiEvents();  // whatever Qt still had for the closed windows
    FlushDeferredDeletes();
  }
}

TEST_F(MenuTest, TheChoiceComesBackOnceTheMenuHasGone) {
  // Posted before the menu runs: run inside its modal loop, where it picks item 2.
  UiPoster driver;
  driver.Post([&] {
    MenuPopup* m = ActiveMenu();
    EXPECT_NE(m, nullptr);
    if (!m) return;
    m->OnNativeMouse(At(*m, menu_, 2, MouseAction::kMove));
    m->OnNativeMouse(At(*m, menu_, 2, MouseAction::kPress));
    m->OnNativeMouse(At(*m, menu_, 2, MouseAction::kRelease));
  });
  SetUiThread();
  EXPECT_EQ(ShowMenu(nullptr, menu_, 100, 100), 2);
  EXPECT_EQ(ActiveMenu(), nullptr);
}

TEST_F(MenuTest, AMenuBarShowsItsMenusSideBySideAndDimsTheOwner) {
  GuiWindow owner;
  owner.Create(nullptr, 50, 50, 300, 100);
  owner.Open(false);
  Menu list(u"播放列表"), manage(u"列表管理");
  list.AddItem(u"添加文件", 1);
  manage.AddItem(u"新建播放列表", 11);
  manage.AddItem(u"重命名播放列表", 13);
  bool dimmed = false;
  UiPoster driver;
  driver.Post([&] {
    dimmed = !owner.enabled();
    MenuPopup* first = ActiveMenu();
    EXPECT_NE(first, nullptr);
    if (!first) return;
    // The second panel's input reaches it through the first one's grab.
    const ScreenRect c1 = first->ContentRect();
    MouseInput in;
    in.screen_x = c1.x + c1.w + 6 + 20;
    in.screen_y = c1.y + manage.ItemTop(1) + 9;
    for (MouseAction a : {MouseAction::kMove, MouseAction::kPress, MouseAction::kRelease}) {
      in.action = a;
      in.button = a == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
      first->OnNativeMouse(in);
    }
  });
  SetUiThread();
  EXPECT_EQ(ShowMenuBar(&owner, {&list, &manage}, 100, 100), 13);
  EXPECT_TRUE(dimmed);
  EXPECT_TRUE(owner.enabled());
  // A title is at least 80 wide.
  EXPECT_GE(list.Width(), 80 + 12);
}

}  // namespace
}  // namespace lyravox
