// The playlist window's own view of a list: the anchor that shift-clicks
// select from (moved by every selection made through the gestures), the
// quick search's marks and walks, and type-ahead by pinyin initials.
#include "views/playlist/row_gestures.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "views/playlist/search_marks.h"

namespace lyravox {
namespace {

PlaylistEntry Titled(const char* title, const char* artist = "") {
  PlaylistEntry e;
  e.title = Utf8ToUtf16(title);
  e.artist = Utf8ToUtf16(artist);
  e.path = u"/m/" + e.title;
  return e;
}

void Fill(Playlist& list, std::initializer_list<const char*> titles) {
  for (const char* t : titles) list.Append(Titled(t), false);
}

std::vector<int> Selected(const Playlist& list) {
  std::vector<int> rows;
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsSelected(i)) rows.push_back(i);
  return rows;
}

TEST(RowGestures, ClicksExtendFromTheAnchorThatSelectionsMove) {
  Playlist list;
  Fill(list, {"a", "b", "c", "d", "e", "f"});
  RowGestures g;
  EXPECT_EQ(g.Anchor(list), -1);
  g.Click(list, 4, false, true);  // Shift without an anchor: that row alone
  EXPECT_EQ(Selected(list), std::vector<int>{4});
  g.Click(list, 1, false, false);
  g.Click(list, 4, false, true);  // Shift: the range from the anchor
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(g.Anchor(list), 1);
  g.Click(list, 2, true, false);  // Ctrl toggles off and moves the anchor
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(g.Anchor(list), 2);
  g.Click(list, 0, false, true);  // the range replaces the selection
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g.Anchor(list), 2);
  g.Click(list, 5, true, true);  // Ctrl+Shift toggles
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2, 5}));
  g.Click(list, -1, false, false);  // off the rows
  EXPECT_TRUE(Selected(list).empty());
  EXPECT_EQ(g.Anchor(list), 5);

  // Every selection made through the gestures moves the anchor; each list has its own.
  Playlist other;
  Fill(other, {"x", "y"});
  g.SelectOnly(list, 3);
  g.Select(other, 1);
  EXPECT_EQ(g.Anchor(list), 3);
  EXPECT_EQ(g.Anchor(other), 1);
  g.Toggle(list, 0);
  g.Click(list, 1, false, true);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 1}));
  // An anchor that is no longer an entry counts as none.
  list.RemoveAt(5), list.RemoveAt(4), list.RemoveAt(3), list.RemoveAt(2), list.RemoveAt(1);
  g.SelectOnly(list, 0);
  list.RemoveAt(0);
  EXPECT_EQ(g.Anchor(list), -1);
}

std::u16string Order(const Playlist& list) {
  std::u16string order;
  for (const PlaylistEntry& e : list.Snapshot()) order += e.title;
  return order;
}

// A press on an unselected row starts a range; on a selected one it moves the
// selection, showing where it would land; a release without a move keeps only
// the pressed row.
TEST(RowGestures, PressDragAndRelease) {
  Playlist list;
  Fill(list, {"a", "b", "c", "d", "e", "f"});
  RowGestures g;
  bool changed = false;
  g.Press(list, 1, false, false);
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  EXPECT_FALSE(g.moving_selection());
  EXPECT_EQ(g.Drag(list, 3, 3, &changed), -1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
  g.Drag(list, 2, 2, &changed);
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
  g.Release(list);
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));

  g.Press(list, 1, false, false);
  EXPECT_TRUE(g.moving_selection());
  EXPECT_EQ(g.Drag(list, 1, 1, &changed), -1);  // not moved yet: no line
  EXPECT_FALSE(changed);
  EXPECT_EQ(g.Drag(list, 4, 4, &changed), 4);
  EXPECT_EQ(g.Drag(list, 5, 9, &changed), 6);  // the line stays within the list
  g.Drag(list, 5, 5, &changed);
  g.Release(list);
  EXPECT_EQ(Order(list), u"adebcf");
  EXPECT_EQ(Selected(list), (std::vector<int>{3, 4}));

  // Pressed and released on a selected row without a move: only that row.
  g.Press(list, 4, false, false);
  g.Release(list);
  EXPECT_EQ(Selected(list), std::vector<int>{4});
  EXPECT_EQ(g.Anchor(list), 4);
  // Shift extends from the anchor; a drag after it changes nothing.
  g.Press(list, 2, false, true);
  EXPECT_EQ(g.Drag(list, 0, 0, &changed), -1);
  EXPECT_FALSE(changed);
  g.Release(list);
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4}));
  // A moving press dropped elsewhere: its release does nothing here.
  g.Press(list, 3, false, false);
  g.Drag(list, 0, 0, &changed);
  g.CancelPress();
  g.Release(list);
  EXPECT_EQ(Order(list), u"adebcf");
  EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4}));
  // Below the rows: nothing stays selected.
  g.Press(list, -1, false, false);
  EXPECT_TRUE(Selected(list).empty());
}

TEST(RowGestures, QuickSearchMarksAndTheirWalks) {
  Playlist list;
  Fill(list, {"中国", "Alpha", "祖国", "Beta", "zebra"});
  RowGestures g;
  SearchMarks marks;
  auto marked = [&](const TrackTags& e) { return marks.Matches(e); };
  EXPECT_EQ(marks.Mark(list, u"zg", 0), 2);
  EXPECT_TRUE(marks.Matches(*list.CopyAt(0)));
  EXPECT_TRUE(marks.Matches(*list.CopyAt(2)));
  EXPECT_FALSE(marks.Matches(*list.CopyAt(4)));
  EXPECT_EQ(g.SelectAround(list, 1, marked, true), 0);
  EXPECT_EQ(g.SelectAround(list, 1, marked), 2);
  EXPECT_EQ(g.SelectAround(list, 1, marked), 0);   // wraps to the top
  EXPECT_EQ(g.SelectAround(list, -1, marked), 2);  // wraps to the bottom
  EXPECT_EQ(g.SelectAround(list, -1, marked), 0);
  EXPECT_EQ(list.SelectedCount(), 1);
  // The marks follow the list: a new entry that matches is marked too.
  list.Append(Titled("增光"), false);
  EXPECT_TRUE(marks.Matches(*list.CopyAt(5)));
  marks.Clear();
  EXPECT_FALSE(marks.active());
  EXPECT_FALSE(marks.Matches(*list.CopyAt(0)));
  EXPECT_EQ(g.SelectAround(list, 1, marked), -1);
  // Only blanks and punctuation: nothing is marked.
  EXPECT_EQ(marks.Mark(list, u" -", 0), 0);
  EXPECT_FALSE(marks.active());
  // The display mode decides what is searched: the artist in "artist - title".
  Playlist sung;
  sung.Append(Titled("晴天", "周杰伦"), false);
  EXPECT_EQ(marks.Mark(sung, u"zjl", 0), 0);
  EXPECT_EQ(marks.Mark(sung, u"zjl", 2), 1);
}

// Where the walks start: the first selected entry, else the top (forward) or
// the bottom (backward); the first match ignores the selection. The entry
// found is the only one selected and the anchor.
TEST(RowGestures, MatchWalksStartFromTheFirstSelectedEntryOrTheEnds) {
  Playlist list;
  Fill(list, {"Alpha", "中国", "Beta", "祖国", "Gamma"});
  SearchMarks marks;
  ASSERT_EQ(marks.Mark(list, u"zg", 0), 2);
  auto marked = [&](const TrackTags& e) { return marks.Matches(e); };
  const struct {
    std::vector<int> selected;
    int step;
    bool first;
    int expect;
  } cases[] = {
      {{}, 1, false, 1},      {{}, -1, false, 3},    {{4}, 1, true, 1},      {{4}, 1, false, 1},
      {{0}, -1, false, 3},    {{2, 4}, -1, false, 1}, {{2, 4}, 1, false, 3}, {{3}, 1, false, 1},
  };
  RowGestures g;
  for (const auto& c : cases) {
    list.ClearSelection();
    for (int i : c.selected) list.Select(i);
    EXPECT_EQ(g.SelectAround(list, c.step, marked, c.first), c.expect) << "case " << &c - cases;
    EXPECT_EQ(Selected(list), std::vector<int>{c.expect});
    EXPECT_EQ(g.Anchor(list), c.expect);
  }
  Playlist empty;
  EXPECT_EQ(g.SelectAround(empty, 1, marked), -1);
  EXPECT_EQ(g.SelectAround(empty, -1, marked), -1);
  EXPECT_EQ(g.TypeAhead(empty, u'a', 0, 0), -1);
}

TEST(RowGestures, TypeAheadByInitials) {
  Playlist list;
  Fill(list, {"中国", "Alpha", "祖国", "Beta", "zebra"});
  RowGestures g;
  int64_t now = 0;
  // Keys more than a second apart: each starts anew.
  auto key = [&](char16_t k) { return g.TypeAhead(list, k, now += 2000, 0); };
  g.SelectOnly(list, 0);
  EXPECT_EQ(key(u'z'), 2);
  EXPECT_EQ(key(u'z'), 4);
  EXPECT_EQ(key(u'Z'), 0);
  EXPECT_EQ(key(u' '), -1);
  EXPECT_EQ(list.FirstSelected(), 0);
  g.SelectOnly(list, 3);
  EXPECT_EQ(key(u'b'), 3);  // the only match is the selected entry: the walk wraps to it
  EXPECT_EQ(g.Anchor(list), 3);
}

// Several keys typed within a second spell the start of a name; the selected
// entry stays while it still fits, and a lone repeated key walks on.
TEST(RowGestures, TypeAheadOfSeveralKeys) {
  Playlist list;
  Fill(list, {"Hotel", "欢乐颂", "Hello", "欢乐谷"});
  const struct {
    const char16_t* keys;
    int selected_before, selected_after;
  } cases[] = {
      {u"hl", -1, 1},   // H: Hotel from the top; HL: on to 欢乐颂
      {u"he", 0, 2},    // H: on to 欢乐颂; HE: on to Hello
      {u"hls", -1, 1},  // the selected 欢乐颂 still fits HLS (颂 is read song): it stays
      {u"hlg", -1, 3},  // 欢乐颂 does not fit HLG: on to 欢乐谷 (谷 is read gu)
      {u"hh", 0, 2},    // HH fits nothing: the last H alone walks on from 欢乐颂
      {u"xy", 0, -1},   // nothing fits: the selection stays
  };
  int64_t now = 0;
  for (const auto& c : cases) {
    RowGestures g;
    if (c.selected_before >= 0) list.SelectOnly(c.selected_before);
    else list.ClearSelection();
    now += 5000;
    int row = -1;
    for (const char16_t* k = c.keys; *k; ++k) row = g.TypeAhead(list, *k, now += 100, 0);
    EXPECT_EQ(row, c.selected_after) << static_cast<int>(c.keys[1]);
    if (c.selected_after >= 0) EXPECT_EQ(Selected(list), std::vector<int>{c.selected_after});
    else EXPECT_EQ(list.FirstSelected(), c.selected_before);
  }
}

}  // namespace
}  // namespace lyravox
