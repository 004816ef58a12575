// The edit box: typing, capacity, selection, clipboard, undo, focus, mouse,
// scrolling and the caret's blink.
#include "gui/edit_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "gui/text_button.h"
#include "platform/ui/desktop.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

constexpr uint32_t kBack = 8, kTab = 9, kEnter = 13, kEscape = 27, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39,
                   kDelete = 46;

void Type(EditBox& box, std::u16string_view text) {
  for (char16_t c : text) box.OnChar(c);
}

class EditBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    window_.Create(nullptr, 0, 0, 400, 100);
  }
  GuiWindow window_;
};

TEST_F(EditBoxTest, UndoTwiceRedoes) {
  EditBox box(&window_, 10, 10, 200, 18, 50);
  int changes = 0;
  box.on_text_changed = [&] { ++changes; };
  Type(box, u"abc");
  EXPECT_EQ(changes, 3);
  box.OnChar(26);  // Ctrl+Z
  EXPECT_EQ(box.text(), u"ab");
  EXPECT_EQ(box.caret(), 2);
  box.OnChar(26);
  EXPECT_EQ(box.text(), u"abc");
  box.OnChar(25);  // Ctrl+Y is undo as well
  EXPECT_EQ(box.text(), u"ab");
  EXPECT_EQ(changes, 6);
}

TEST_F(EditBoxTest, CapacityBoundsTypingAndPasting) {
  EditBox box(&window_, 10, 10, 200, 18, 5);
  box.SetText(u"ab");
  SetClipboardText(u"c\td\nefgh");
  box.OnChar(22);  // Ctrl+V: no tab, no line break, and no more than five
  EXPECT_EQ(box.text(), u"abcde");
  EXPECT_EQ(box.caret(), 5);
  box.OnChar(u'x');  // full: nothing
  EXPECT_EQ(box.text(), u"abcde");
  // A selection makes room: the character replaces it.
  box.OnKeyDown(kLeft, kModShift);
  box.OnKeyDown(kLeft, kModShift);
  box.OnChar(u'x');
  EXPECT_EQ(box.text(), u"abcx");
  // Text set from outside is cut as well.
  box.SetText(u"1234567");
  EXPECT_EQ(box.text(), u"12345");
}

TEST_F(EditBoxTest, KeysMoveSelectAndDelete) {
  EditBox box(&window_, 10, 10, 200, 18, 50);
  box.SetText(u"hello");
  struct Step {
    uint32_t key, flags;
    std::u16string text;
    int caret, sel_start, sel_end;
  } steps[] = {
      {kLeft, kModShift, u"hello", 4, 4, 5},   // the character before the caret
      {kHome, kModShift, u"hello", 0, 0, 5},   // from the anchor to the start
      {kRight, kModShift, u"hello", 1, 1, 5},  // shrinks from the caret's side
      {kRight, 0, u"hello", 2, 2, 2},          // moves and drops the selection
      {kBack, 0, u"hllo", 1, 1, 1},
      {kDelete, 0, u"hlo", 1, 1, 1},
      {kEnd, kModShift, u"hlo", 3, 1, 3},
      {kDelete, 0, u"h", 1, 1, 1},
      {kHome, 0, u"h", 0, 0, 0},
      {kBack, 0, u"h", 0, 0, 0},  // nothing before the caret
      {kLeft, kModShift | kModCtrl, u"h", 0, 0, 0},  // not Shift alone: a plain Left
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "key " << s.key << " flags " << s.flags);
    box.OnKeyDown(s.key, s.flags);
    EXPECT_EQ(box.text(), s.text);
    EXPECT_EQ(box.caret(), s.caret);
    EXPECT_EQ(box.selection_start(), s.sel_start);
    EXPECT_EQ(box.selection_end(), s.sel_end);
  }
}

// After Select All, a double click, undo or deleting, Shift+arrow keys grow or
// shrink the selection from the caret's side and never reach past the text
// (painting reads a pixel position for each end of the selection).
TEST_F(EditBoxTest, TheSelectionsFixedEndFollowsEveryChange) {
  struct Op {
    char kind;  // 't' type, 'k' key, 'c' character code, 'd' double click, 'p' paste
    std::u16string text;
    uint32_t key = 0, flags = 0;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::u16string text;
    int caret, sel_start, sel_end;
  };
  const Op shift_left{'k', {}, kLeft, kModShift}, back{'k', {}, kBack, 0}, select_all{'c', u"\x01"};
  const Case cases[] = {
      {"select all after deleting", {{'t', u"abcdefgh"}, shift_left, back, back, back, back, select_all, shift_left},
       u"abcd", 3, 0, 3},
      {"double click", {{'t', u"abcdefgh"}, shift_left, {'k', {}, kDelete, 0}, {'d', {}}, shift_left}, u"abcdefg", 6, 0, 6},
      {"undo brings back a selection made backwards",
       {{'t', u"abcdef"}, {'k', {}, kHome, kModShift}, back, {'c', u"\x1a"}, {'k', {}, kRight, kModShift}},
       u"abcdef", 1, 1, 6},
      {"undo brings back a shorter text",
       {{'t', u"ab"}, select_all, {'p', u"xyzuvw"}, shift_left, {'c', u"\x1a"}, shift_left}, u"ab", 1, 0, 1},
  };
  Surface canvas;
  canvas.Create(400, 100, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditBox box(&window_, 10, 10, 200, 18, 50);
    window_.SetFocusWidget(&box);
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case 't': Type(box, op.text); break;
        case 'k': box.OnKeyDown(op.key, op.flags); break;
        case 'c': box.OnChar(op.text[0]); break;
        case 'd': box.OnMouseMove(20, 9), box.OnDoubleClick(); break;
        case 'p': SetClipboardText(op.text), box.OnChar(22); break;
      }
      const int length = static_cast<int>(box.text().size());
      ASSERT_LE(0, box.selection_start());
      ASSERT_LE(box.selection_start(), box.selection_end());
      ASSERT_LE(box.selection_end(), length);
      ASSERT_TRUE(box.caret() == box.selection_start() || box.caret() == box.selection_end());
      box.Paint(canvas, 10, 10);
    }
    EXPECT_EQ(box.text(), c.text);
    EXPECT_EQ(box.caret(), c.caret);
    EXPECT_EQ(box.selection_start(), c.sel_start);
    EXPECT_EQ(box.selection_end(), c.sel_end);
  }
}

TEST_F(EditBoxTest, ClipboardAndReadOnly) {
  EditBox box(&window_, 10, 10, 200, 18, 50);
  box.SetText(u"歌词文件");
  box.OnKeyDown(kLeft, kModShift);
  box.OnKeyDown(kLeft, kModShift);
  box.OnChar(24);  // Ctrl+X
  EXPECT_EQ(ClipboardText(), u"文件");
  EXPECT_EQ(box.text(), u"歌词");
  EditBox shown(&window_, 10, 40, 200, 18, 50, true);
  shown.SetText(u"只读");
  Type(shown, u"x");
  shown.OnChar(22);
  shown.OnChar(26);
  shown.OnKeyDown(kBack, 0);
  EXPECT_EQ(shown.text(), u"只读");
  shown.OnChar(1);  // Ctrl+A and Ctrl+C still work
  EXPECT_EQ(shown.selection_end(), 2);
  shown.OnChar(3);
  EXPECT_EQ(ClipboardText(), u"只读");
}

TEST_F(EditBoxTest, EnterEscapeAndTabToTheNextFocusableWidget) {
  EditBox first(&window_, 10, 10, 100, 18, 50);
  TextButton ok(&window_, 10, 40, 80, 20, u"确定");
  EditBox second(&window_, 120, 10, 100, 18, 50);
  int enters = 0, escapes = 0;
  first.on_enter = [&] { ++enters; };
  first.on_escape = [&] { ++escapes; };
  first.SetText(u"ab");
  first.SelectAll();
  first.OnKeyDown(kEscape, 0);
  first.OnKeyDown(kEnter, 0);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(first.selection_start(), first.selection_end());
  window_.SetFocusWidget(&first);
  first.OnKeyDown(kTab, 0);
  EXPECT_EQ(window_.focused_widget(), &ok);
  ok.enabled = false;
  window_.SetFocusWidget(&second);
  second.OnKeyDown(kTab, 0);  // wraps, skipping the disabled button
  EXPECT_EQ(window_.focused_widget(), &first);
  EXPECT_FALSE(second.has_focus);
}

TEST_F(EditBoxTest, MousePlacesTheCaretAndDragsASelection) {
  EditBox box(&window_, 10, 10, 300, 18, 50);
  box.SetText(u"abcdef");
  const int after_c = 2 + MeasureText(UiFont(), u"abc").cx;
  box.OnMouseMove(after_c - 1, 9);
  ASSERT_TRUE(box.OnLeftDown());
  EXPECT_TRUE(box.has_focus);
  EXPECT_EQ(window_.focused_widget(), &box);
  EXPECT_EQ(box.caret(), 3);
  box.OnMouseMove(290, 9);  // beyond the end
  box.OnLeftUp();
  EXPECT_EQ(box.selection_start(), 3);
  EXPECT_EQ(box.selection_end(), 6);
  EXPECT_TRUE(box.OnDoubleClick());
  EXPECT_EQ(box.selection_start(), 0);
  // A press outside takes the focus away and is left for others.
  box.OnMouseMove(-20, 9);
  EXPECT_FALSE(box.OnLeftDown());
  EXPECT_FALSE(box.has_focus);
  // Coming back with a selection keeps it.
  box.OnMouseMove(20, 9);
  box.OnLeftDown();
  EXPECT_EQ(box.selection_start(), 0);
  EXPECT_EQ(box.selection_end(), 6);
}

TEST_F(EditBoxTest, ScrollsTheCaretIntoViewAndBlinks) {
  EditBox box(&window_, 10, 10, 60, 18, 200);
  window_.SetFocusWidget(&box);
  box.SetText(u"一段比这个框宽得多的文字");
  const int end = MeasureText(UiFont(), box.text()).cx;
  EXPECT_EQ(box.scroll_offset(), end + 4 - 60);
  box.OnKeyDown(kHome, 0);
  EXPECT_EQ(box.scroll_offset(), 0);
  // About half a second on, a little more off, at 38 per 40-ms tick.
  EXPECT_TRUE(box.caret_shown());
  int repaints = 0, ticks = 0;
  while (box.caret_shown()) repaints += box.Tick(), ++ticks;
  EXPECT_EQ(ticks, 12);
  EXPECT_EQ(repaints, 1);
  while (!box.caret_shown()) box.Tick(), ++ticks;
  EXPECT_EQ(ticks, 27);
  window_.SetFocusWidget(nullptr);
  box.Tick();
  EXPECT_FALSE(box.caret_shown());
}

TEST_F(EditBoxTest, ComposedTextAndTheCaretForTheInputMethod) {
  EditBox box(&window_, 10, 10, 200, 18, 50);
  window_.SetFocusWidget(&box);
  window_.OnNativeImCommit(u"你好");
  EXPECT_EQ(box.text(), u"你好");
  const ImState im = window_.NativeImState();
  EXPECT_TRUE(im.enabled);
  EXPECT_EQ(im.cursor, 2);
  EXPECT_EQ(im.caret.x, GuiWindow::kMarginX + 10 + 2 + MeasureText(UiFont(), u"你好").cx);
}

}  // namespace
}  // namespace lyravox
