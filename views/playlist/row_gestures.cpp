/*
 * RowGestures turns clicks, drags and typing on a playlist's rows into selection changes, moves
 * and jumps. It keeps one shift-click anchor for each list and a single press state that Press
 * sets, Drag reads and Release ends, so they run in that order for one gesture. Pressing a
 * selected row arms a move to the gap under the pointer; pressing an unselected row selects it,
 * and a drag widens that to a range. TypeAhead gathers typed keys into a word, and TypeAheadKeys
 * picks the next entry whose display text starts with it, wrapping past the end.
 */
#include "views/playlist/row_gestures.h"

#include <algorithm>
#include <utility>

#include "media/track.h"
#include "playlist/playlist.h"
#include "playlist/quick_search.h"

namespace lyravox {

// Anchors are keyed by the list's address; a list seen for the first time starts with -1.
int& RowGestures::AnchorOf(const Playlist& list) {
  for (auto& [l, anchor] : anchors_)
    if (l == &list) return anchor;
  return anchors_.emplace_back(&list, -1).second;
}

// A stored anchor past the list's current count, for example after entries were removed, reads as
// -1.
int RowGestures::Anchor(const Playlist& list) const {
  for (const auto& [l, anchor] : anchors_)
    if (l == &list) return anchor >= 0 && anchor < list.Count() ? anchor : -1;
  return -1;
}

void RowGestures::Select(Playlist& list, int i) {
  list.Select(i);
  if (i >= 0 && i < list.Count()) AnchorOf(list) = i;
}

void RowGestures::SelectOnly(Playlist& list, int i) {
  list.SelectOnly(i);
  if (i >= 0 && i < list.Count()) AnchorOf(list) = i;
}

void RowGestures::Toggle(Playlist& list, int i) {
  list.Toggle(i);
  if (i >= 0 && i < list.Count()) AnchorOf(list) = i;
}

void RowGestures::Click(Playlist& list, int i, bool ctrl, bool shift) {
  if (i < 0 || i >= list.Count()) {
    list.ClearSelection();
    return;
  }
  const int anchor = Anchor(list);
  // A range needs shift without ctrl and a valid anchor; otherwise the click toggles or selects
  // one row, and that row becomes the anchor.
  if (!ctrl && shift && anchor >= 0) {
    // The range replaces the selection; the anchor stays for the next one.
    list.ClearSelection();
    list.SelectRange(anchor, i);
    return;
  }
  if (ctrl) Toggle(list, i);
  else SelectOnly(list, i);
}

void RowGestures::Press(Playlist& list, int row, bool ctrl, bool shift) {
  moved_ = false;
  gap_ = -1;
  press_ = PressKind::kNone;
  pressed_row_ = row;
  if (row < 0) {
    list.ClearSelection();
  } else if (ctrl || shift) {
    Click(list, row, ctrl, shift);
  } else if (list.IsSelected(row)) {
    press_ = PressKind::kMove;
  } else {
    SelectOnly(list, row);
    press_ = PressKind::kRange;
  }
}

// Returns the gap, capped at Count, where moved rows would land, or -1; changed reports whether
// the selection was rewritten.
int RowGestures::Drag(Playlist& list, int row, int gap, bool* changed) {
  if (changed) *changed = false;
  if (press_ == PressKind::kNone || row < 0) return -1;
  if (row != pressed_row_) moved_ = true;
  if (press_ == PressKind::kMove) {
    gap_ = gap;
    // No gap is reported until the pointer has left the pressed row.
    return moved_ && gap >= 0 ? std::min(gap, list.Count()) : -1;
  }
  // Exactly the rows from the pressed one to the one under the pointer.
  const int a = std::min(pressed_row_, row), b = std::max(pressed_row_, row);
  list.WithEntriesMutable([&](std::vector<ListedEntry*>& entries) {
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) entries[static_cast<size_t>(i)]->selected = i >= a && i <= b;
  });
  if (changed) *changed = true;
  return -1;
}

void RowGestures::Release(Playlist& list) {
  const PressKind press = std::exchange(press_, PressKind::kNone);
  if (press == PressKind::kMove) {
    if (moved_ && gap_ >= 0) list.MoveSelectedBefore(std::clamp(gap_, 0, list.Count()));
    else SelectOnly(list, pressed_row_);
  } else if (press == PressKind::kRange && !moved_) {
    SelectOnly(list, pressed_row_);
  }
}

int RowGestures::SelectAround(Playlist& list, int step, const EntryTest& matches, bool first) {
  const int found = list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    const int count = static_cast<int>(entries.size());
    int from = -1;
    if (!first)
      for (int i = 0; i < count && from < 0; ++i)
        if (entries[static_cast<size_t>(i)]->selected) from = i;
    // Starting just outside the list makes the first step land on entry 0 for step 1, or on the
    // last entry for step -1.
    if (from < 0) from = step > 0 ? -1 : count;
    for (int k = 1; k <= count; ++k) {
      // Wraps both ways: with count 5, from 4 and step 1, k=1 gives 0; from 0 and step -1 it gives
      // 4.
      const int i = ((from + step * k) % count + count) % count;
      if (matches(*entries[static_cast<size_t>(i)])) return i;
    }
    return -1;
  });
  if (found >= 0) SelectOnly(list, found);
  return found;
}

int RowGestures::TypeAhead(Playlist& list, char16_t key, int64_t now_ms, int display_mode) {
  if (key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - u'a' + u'A');
  if (key <= 0x20) return -1;
  // A pause longer than kTypeAheadPauseMs, or 32 gathered keys, starts a new word.
  if (now_ms - typed_at_ms_ > kTypeAheadPauseMs || typed_.size() >= 32) typed_.clear();
  typed_at_ms_ = now_ms;
  typed_.push_back(key);
  int row = TypeAheadKeys(list, typed_, display_mode);
  // When no entry starts with "AA", the second "A" alone is tried, so repeating a letter steps on
  // to the next entry that starts with it.
  if (row < 0 && typed_.size() > 1) {
    typed_.assign(1, key);
    row = TypeAheadKeys(list, typed_, display_mode);
  }
  return row;
}

int RowGestures::TypeAheadKeys(Playlist& list, std::u16string_view keys, int display_mode) {
  std::u16string text;  // one buffer for the whole walk
  auto shown = [&](const TrackTags& e) -> const std::u16string& {
    BuildDisplayTextInto(e, display_mode, text);
    return text;
  };
  if (keys.size() == 1) {
    const char16_t key = keys[0];
    return SelectAround(list, 1, [&](const TrackTags& e) { return StartsWithKey(shown(e), key); });
  }
  // Keys that normalise to nothing match no entry.
  if (NormaliseForSearch(keys).empty()) return -1;
  // From the selected entry itself: "h" chose it, "hl" may still fit it.
  const int first = list.FirstSelected();
  if (first >= 0) {
    const std::optional<PlaylistEntry> e = list.CopyAt(first);
    if (e && StartsWithKeys(shown(*e), keys)) {
      SelectOnly(list, first);
      return first;
    }
  }
  return SelectAround(list, 1, [&](const TrackTags& e) { return StartsWithKeys(shown(e), keys); });
}

}  // namespace lyravox
