// The list view: geometry, scrolling by wheel and keys, rows painted only
// where seen, selection blocks and cell texts.
#include "gui/list_view.h"
#include "gui/wheel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>
#include <string>

#include "gui/gui_window.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// n rows "row i" with a duration, selected where asked; counts the cells read.
class Rows : public ListRows {
 public:
  explicit Rows(int n) : n_(n) {}
  int RowCount() const override { return n_; }
  bool RowSelected(int row) const override { return selected.count(row) != 0; }
  void RowCell(int row, int column, ListCell& cell) const override {
    rows_read.insert(row);
    if (column == 1) {
      text_ = u"第" + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)) + u"首";
      cell.text = text_;
    }
    if (column == 2) cell.number = row == 2 ? -1 : 65000 + row;
  }
  std::set<int> selected;
  mutable std::set<int> rows_read;

 private:
  int n_;
  mutable std::u16string text_;
};

std::vector<ListColumn> Columns() {
  auto column = [](int kind, int width) {
    ListColumn c;
    c.kind = kind, c.width = width;
    return c;
  };
  return {column(kColumnRowNumber, 40), column(kColumnText, 200), column(kColumnDuration, 60)};
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    window_.Create(nullptr, 0, 0, 400, 300);
  }
  GuiWindow window_;
};

TEST(FormatDuration, Texts) {
  const std::pair<int64_t, std::u16string> cases[] = {
      {-1, u""}, {0, u"0:00"}, {59999, u"0:59"}, {65000, u"1:05"}, {3599000, u"59:59"}, {3600000, u"1:00:00"}};
  for (const auto& [ms, text] : cases) {
    char16_t buf[24];
    EXPECT_EQ(std::u16string(buf, FormatDuration(ms, buf)), text) << ms;
  }
}

// Touchpads and high-resolution wheels send parts of a notch: they add up.
TEST_F(ListViewTest, PartsOfANotchAddUp) {
  Rows rows(100);
  ListView list(&window_, 0, 0, 312, 19 + 8 * 18 + 5, Columns(), true);
  list.SetRows(&rows);
  for (int i = 0; i < 12; ++i) list.OnWheel(-10);  // one notch in twelve parts
  EXPECT_EQ(list.scroll(), 18);
  list.OnWheel(-60);
  EXPECT_EQ(list.scroll(), 18 + 9);
  list.OnWheel(5);  // a turn the other way starts afresh
  EXPECT_EQ(list.scroll(), 18 + 9);
}

TEST(WheelSteps, PartsAddUpAndATurnStartsAfresh) {
  struct Case {
    std::vector<int> deltas;
    int per_notch, steps, rest;
  };
  const Case cases[] = {
      {{120}, 1, 1, 0},           {{-240}, 1, -2, 0},         {{40, 40, 40}, 1, 1, 0},
      {{40, 40}, 1, 0, 80},       {{100, -30}, 1, 0, -30},    {{60}, 18, 9, 0},
      {{7}, 18, 1, 6},            {{0}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    int rest = 0, steps = 0;
    for (int d : c.deltas) steps += WheelSteps(rest, d, c.per_notch);
    EXPECT_EQ(steps, c.steps) << c.deltas.size() << " " << c.deltas[0];
    EXPECT_EQ(rest, c.rest) << c.deltas.size() << " " << c.deltas[0];
  }
}

TEST_F(ListViewTest, OneWheelNotchScrollsOneRow) {
  Rows rows(100);
  // 19 + 8 rows and a bit.
  ListView list(&window_, 0, 0, 312, 19 + 8 * 18 + 5, Columns(), true);
  list.SetRows(&rows);
  EXPECT_EQ(list.PageRows(), 8);
  list.OnMouseMove(50, 40);
  list.OnWheel(-120);
  EXPECT_EQ(list.scroll(), 18);
  list.OnWheel(-360);
  EXPECT_EQ(list.scroll(), 4 * 18);
  list.OnWheel(120);
  EXPECT_EQ(list.scroll(), 3 * 18);
  EXPECT_EQ(list.first_visible_row(), 3);
  list.OnWheel(12000);  // limited at the top
  EXPECT_EQ(list.scroll(), 0);
  list.OnWheel(-120000);  // and at the bottom
  EXPECT_EQ(list.scroll(), 100 * 18 - (8 * 18 + 5));
  EXPECT_EQ(list.last_visible_row(), 99);
}

TEST_F(ListViewTest, KeysMoveTheFocusedRowIntoView) {
  Rows rows(50);
  ListView list(&window_, 0, 0, 312, 19 + 10 * 18, Columns(), true);
  list.SetRows(&rows);
  const std::pair<uint32_t, int> steps[] = {{40, 0}, {34, 9}, {34, 18}, {33, 9}, {35, 49}, {40, 49}, {36, 0}, {38, 0}};
  int focused = -2;
  list.on_focus_row = [&](int row) { focused = row; };
  for (auto [key, row] : steps) {
    list.OnKeyDown(key, 0);
    EXPECT_EQ(focused, row) << "key " << key;
    EXPECT_GE(row * 18, list.scroll());
    EXPECT_LE(row * 18 + 18, list.scroll() + 10 * 18);
  }
  // Not while rows are dragged.
  list.SetDragging(true);
  list.OnKeyDown(35, 0);
  EXPECT_EQ(list.focused_row(), 0);
}

TEST_F(ListViewTest, AHundredThousandRowsCostOnlyTheVisibleOnes) {
  Rows rows(100000);
  ListView list(&window_, 0, 0, 312, 19 + 40 * 18, Columns(), true);
  list.SetRows(&rows);
  list.SetScroll(50000 * 18);
  Surface canvas;
  canvas.Create(400, 800, false);
  list.Paint(canvas, 0, 0);
  EXPECT_EQ(rows.rows_read.size(), 40u);
  EXPECT_EQ(*rows.rows_read.begin(), 50000);
}

TEST_F(ListViewTest, SelectedRunsAreFramedAsTwoBlocks) {
  Rows rows(12);
  rows.selected = {3, 4, 5, 7};
  ListView list(&window_, 0, 0, 312, 12 * 18, Columns(), false);
  list.SetRows(&rows);
  Surface canvas;
  canvas.Create(320, 12 * 18, false);
  canvas.FillRaw(0xFF000000u);
  list.Paint(canvas, 0, 0);
  const int x = 150;  // the middle, where the edge lines are strongest
  auto green = [&](int row, int y) { return static_cast<int>((canvas.Pixel(x, row * 18 + y) >> 8) & 0xFF); };
  // Light inside a block's top and bottom rows, dark just outside them; a row
  // inside a block or outside every block has neither.
  EXPECT_GT(green(3, 0), green(3, 9));
  EXPECT_EQ(green(4, 0), green(4, 9));
  EXPECT_EQ(green(4, 17), green(4, 9));
  EXPECT_GT(green(5, 17), green(5, 9));
  EXPECT_LT(green(6, 0), green(6, 9));
  EXPECT_LT(green(6, 17), green(6, 9));
  EXPECT_GT(green(7, 0), green(7, 9));
  EXPECT_GT(green(7, 17), green(7, 9));
  EXPECT_LT(green(8, 0), green(8, 9));
  EXPECT_EQ(green(10, 0), green(10, 9));
  // Selected rows are brighter than their neighbours.
  EXPECT_GT(green(4, 9), green(2, 9) + 0x20);
}

TEST_F(ListViewTest, InPlaceEditorOverARow) {
  Rows rows(30);
  ListView list(&window_, 10, 10, 312, 19 + 10 * 18, Columns(), true);
  list.SetRows(&rows);
  std::vector<std::tuple<int, bool, std::u16string>> done;
  list.on_edit_done = [&](int row, bool accepted, const std::u16string& text) { done.emplace_back(row, accepted, text); };

  list.BeginEdit(4, 1, u"晴天");
  EditBox* editor = list.editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(window_.widgets().front(), editor);  // over everything, first to hear input
  EXPECT_EQ(window_.focused_widget(), editor);
  EXPECT_EQ(editor->selection_end(), 2);
  EXPECT_EQ(editor->x, 10 + 40 + 2);  // from the title column's left edge
  EXPECT_EQ(editor->y, 10 + 19 + 4 * 18 + (18 - editor->height) / 2);
  // It moves with its row and hides when the row scrolls away.
  list.SetScroll(18);
  EXPECT_EQ(editor->y, 10 + 19 + 3 * 18 + (18 - editor->height) / 2);
  list.SetScroll(5 * 18);
  EXPECT_FALSE(editor->visible);
  list.SetScroll(0);
  EXPECT_TRUE(editor->visible);
  window_.OnNativeChar(u'雨');
  window_.OnNativeKeyDown(13, 0, false);  // Enter
  EXPECT_FALSE(list.editing());
  EXPECT_EQ(std::count(window_.widgets().begin(), window_.widgets().end(), editor), 0);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], std::make_tuple(4, true, std::u16string(u"雨")));

  // Escape ends it without the text.
  list.BeginEdit(2, 1, u"后来");
  window_.OnNativeKeyDown(27, 0, false);
  EXPECT_EQ(done.back(), std::make_tuple(2, false, std::u16string(u"后来")));

  // The focus moving away ends it with the text on the next tick.
  list.BeginEdit(6, 1, u"十年");
  window_.SetFocusWidget(nullptr);
  EXPECT_TRUE(list.editing());
  list.Tick();
  EXPECT_FALSE(list.editing());
  EXPECT_EQ(done.back(), std::make_tuple(6, true, std::u16string(u"十年")));
}

}  // namespace
}  // namespace lyravox

namespace lyravox {
namespace {

// A layout moves and resizes the list instead of making a new one: its scroll
// bar follows, and the rows keep their scroll.
TEST_F(ListViewTest, MovedAndResizedTheBarFollowsAndTheScrollStays) {
  Rows rows(100);
  ListView list(&window_, 10, 10, 300, 200, Columns(), true);
  list.SetRows(&rows);
  list.SetScroll(180);
  list.SetGeometry(20, 30, 250, 150);
  const Slider* bar = nullptr;
  for (const Widget* w : window_.widgets()) {
    if (const auto* s = dynamic_cast<const Slider*>(w)) bar = s;
  }
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->x, 20 + 250 - ListView::kBarThickness);
  EXPECT_EQ(bar->y, 30 + ListView::kHeaderHeight);
  EXPECT_EQ(bar->height, 150 - ListView::kHeaderHeight);
  EXPECT_EQ(list.scroll(), 180);
  EXPECT_EQ(list.RowAt(ListView::kHeaderHeight), 10);
  // Taller than all rows: nothing left to scroll.
  list.Resize(250, 100 * ListView::kRowHeight + 100);
  EXPECT_EQ(list.scroll(), 0);
}

}  // namespace
}  // namespace lyravox
