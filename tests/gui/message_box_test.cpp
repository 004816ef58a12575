// The modal boxes: answers, layout, the owner dimmed while they are open, and
// the input box's edited text.
#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "gfx/font.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/text_button.h"
#include "platform/messages.h"
#include "platform/ui/testing/input_injection.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Runs `act` on the open box from inside its modal loop.
class BoxDriver {
 public:
  explicit BoxDriver(std::function<void(GuiWindow&)> act) : act_(std::move(act)) {
    SetUiThread();
    poster_.Post([this] {
      GuiWindow* box = ActiveBox();
      EXPECT_NE(box, nullptr);
      if (box) act_(*box);
    });
  }

 private:
  std::function<void(GuiWindow&)> act_;
  UiPoster poster_;  // a step the box never ran goes with the driver
};

TextButton* Button(GuiWindow& box, std::u16string_view caption) {
  for (Widget* w : box.widgets()) {
    auto* b = dynamic_cast<TextButton*>(w);
    if (b && b->caption() == caption) return b;
  }
  return nullptr;
}

// A click in the middle of a widget, through the window's routing.
void Click(GuiWindow& box, const Widget& w) {
  MouseInput in;
  in.x = GuiWindow::kMarginX + w.x + w.width / 2;
  in.y = GuiWindow::kMarginY + w.y + w.height / 2;
  in.screen_x = box.screen_rect().x + in.x, in.screen_y = box.screen_rect().y + in.y;
  for (MouseAction a : {MouseAction::kMove, MouseAction::kPress, MouseAction::kRelease}) {
    in.action = a;
    in.button = a == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
    box.OnNativeMouse(in);
  }
}

TEST(AskBox, OkCancelAndTheOwnerDimmedMeanwhile) {
  ASSERT_TRUE(kOffscreen);
  GuiWindow owner;
  owner.Create(nullptr, 50, 50, 300, 100);
  owner.Open(false);
  bool dimmed = false;
  {
    BoxDriver driver([&](GuiWindow& box) {
      dimmed = !owner.enabled();
      EXPECT_EQ(box.client_rect().w, 300);
      EXPECT_EQ(box.client_rect().h, 75);
      EXPECT_EQ(box.frame_buttons(), (std::vector<int>{GuiWindow::kIdClose}));
      TextButton* ok = Button(box, u"确定");
      TextButton* cancel = Button(box, u"取消");
      ASSERT_TRUE(ok && cancel);
      EXPECT_EQ(cancel->x, 300 - 101);
      EXPECT_GE(cancel->x - (ok->x + ok->width), 6);  // the two buttons do not touch
      EXPECT_EQ(ok->y, cancel->y);
      EXPECT_EQ(ok->y, 44);
      Click(box, *ok);
    });
    EXPECT_TRUE(AskBox(&owner, u"删除这个列表？", false));
  }
  EXPECT_TRUE(dimmed);
  EXPECT_TRUE(owner.enabled());
  {
    BoxDriver driver([&](GuiWindow& box) { Click(box, *Button(box, u"取消")); });
    EXPECT_FALSE(AskBox(&owner, u"删除这个列表？", false));
  }
  {
    // Closing by the frame button is a cancel; an OK-only box has one button.
    BoxDriver driver([&](GuiWindow& box) {
      EXPECT_EQ(Button(box, u"取消"), nullptr);
      EXPECT_EQ(Button(box, u"确定")->x, box.client_rect().w - 101);
      box.OnClose();
    });
    EXPECT_FALSE(AskBox(&owner, u"已完成", true));
  }
}

// The window manager's close (Alt+F4) goes the way of the box's own close
// button: a cancel that ends the box's loop and gives the owner back. A frame
// window closed so is hidden, not destroyed, and shows again.
TEST(AskBox, TheWindowManagersCloseAndTheKeysAnswerIt) {
  GuiWindow owner;
  owner.Create(nullptr, 50, 50, 300, 100);
  owner.Open(false);
  {
    BoxDriver driver([&](GuiWindow& box) { InjectCloseRequest(*box.native()); });
    EXPECT_FALSE(AskBox(&owner, u"删除这个列表？", false));
  }
  EXPECT_TRUE(owner.enabled());
  // The keys answer it too: Enter is the default button, Escape a cancel.
  for (const auto& [key, answer] : {std::pair{13u, true}, std::pair{27u, false}}) {
    BoxDriver driver([key = key](GuiWindow& box) { box.OnNativeKeyDown(key, 0, false); });
    EXPECT_EQ(AskBox(&owner, u"删除这个列表？", false), answer) << key;
  }
  ASSERT_NE(owner.native(), nullptr);
  InjectCloseRequest(*owner.native());
  ASSERT_NE(owner.native(), nullptr);
  EXPECT_FALSE(owner.native()->Visible());
  owner.Open(false);
  EXPECT_TRUE(owner.native()->Visible());
}

TEST(AskBox, WidensForLongText) {
  const std::u16string text(40, u'字');
  BoxDriver driver([&](GuiWindow& box) {
    EXPECT_EQ(box.client_rect().w, MeasureText(UiFont(), text).cx + 40);
    box.OnClose();
  });
  EXPECT_FALSE(AskBox(nullptr, text, true));
}

TEST(InputBox, EditsTheTextOrLeavesIt) {
  std::u16string text = u"新列表";
  {
    BoxDriver driver([&](GuiWindow& box) {
      auto* edit = dynamic_cast<EditBox*>(box.focused_widget());
      ASSERT_NE(edit, nullptr);
      // The field keeps clear of the prompt's line (12 to 32) and of the
      // buttons, its focus frame (2 pixels around it) included.
      TextButton* ok = Button(box, u"确定");
      EXPECT_GE(edit->y - 2, 32 + 4);
      EXPECT_GE(ok->y, edit->y + edit->height + 2 + 6);
      EXPECT_LE(ok->y + ok->height, box.client_rect().h - 8);
      EXPECT_GE(Button(box, u"取消")->x - (ok->x + ok->width), 6);
      EXPECT_EQ(edit->capacity(), 255);
      EXPECT_EQ(edit->selection_end() - edit->selection_start(), 3);  // all of it, ready to replace
      box.OnNativeChar(u'歌');
      box.OnNativeChar(u'单');
      Click(box, *Button(box, u"确定"));
    });
    EXPECT_TRUE(InputBox(nullptr, u"列表名称", text));
  }
  EXPECT_EQ(text, u"歌单");
  {
    BoxDriver driver([&](GuiWindow& box) {
      EXPECT_EQ(box.client_rect().h, 70);  // no prompt
      box.OnNativeChar(u'x');
      box.OnNativeKeyDown(27, 0, false);  // Escape
    });
    EXPECT_FALSE(InputBox(nullptr, u"", text));
  }
  EXPECT_EQ(text, u"歌单");
}

}  // namespace
}  // namespace lyravox
