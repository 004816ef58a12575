/*
 * Turns row keys and search-field events into selections on the shown list. Every single-row
 * selection goes through the window's gestures, so the shift-click anchor follows it. The row
 * reached then becomes the cursor, is scrolled into view, and the window is rebuilt. The cursor is
 * the starting row only while it is still a selected entry; otherwise the last selected entry is
 * used.
 */
#include "views/playlist/shown_rows.h"

#include <algorithm>

#include "gui/gui_tick.h"
#include "media/track.h"
#include "platform/clock.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/playlist/playlist_window.h"

namespace lyravox {

namespace {

// Virtual keys the rows handle.
constexpr uint32_t kVkEnter = 13, kVkEscape = 27, kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36,
                   kVkUp = 38, kVkDown = 40, kVkDelete = 46;

}  // namespace

void ShownRows::Key(Playlist& list, uint32_t key) {
  const int count = list.Count();
  const int page = window_.ShownPageRows();
  int from = cursor_;
  // Example: the cursor is 7 but a click elsewhere deselected row 7, so the keys start from
  // LastSelected instead. With nothing selected, from is -1 and every moving key lands on row 0.
  if (from < 0 || from >= count || !list.IsSelected(from)) from = list.LastSelected();
  const bool management = window_.view() == PlaylistWindow::kManagement;
  switch (key) {
    case kVkEnter: {
      // Enter plays the last selected row, or the current one when nothing is selected. In the
      // management view the list being edited is made the playing one first, and the row is played
      // from it.
      const int row = list.LastSelected() >= 0 ? list.LastSelected() : list.CurrentIndex();
      if (management) window_.SwitchPlaying(window_.manager().EditingIndex());
      window_.PlayEntry(management ? window_.manager().PlayingList() : list, row);
      return;
    }
    case kVkEscape:
      list.ClearSelection();
      window_.Rebuild();
      return;
    case kVkDelete: window_.RunCommand(kListRemoveSelected); return;
    case kVkUp: SelectSingle(list, from < 0 ? 0 : from - 1); return;
    case kVkDown: SelectSingle(list, from < 0 ? 0 : from + 1); return;
    case kVkPrior: SelectSingle(list, from < 0 ? 0 : from - page); return;
    case kVkNext: SelectSingle(list, from < 0 ? 0 : from + page); return;
    case kVkHome: SelectSingle(list, 0); return;
    case kVkEnd: SelectSingle(list, count - 1); return;
    default: return;
  }
}

void ShownRows::SelectAll(Playlist& list) {
  list.SelectAll();
  window_.Rebuild();
}

void ShownRows::SelectSingle(Playlist& list, int row) {
  const int count = list.Count();
  if (count == 0) return;
  // Clamping lets page keys overshoot. From row 3 with a 20-row page, Prior asks for -17 and lands
  // on 0.
  row = std::clamp(row, 0, count - 1);
  window_.gestures().SelectOnly(list, row);
  Reached(row);
}

void ShownRows::Reached(int row) {
  // A walk that matched nothing passes -1. The cursor stays and nothing scrolls, but the window is
  // still rebuilt so new marks show.
  if (row >= 0) {
    cursor_ = row;
    window_.ScrollShownIntoView(row);
  }
  window_.Rebuild();
}

void ShownRows::TypeAhead(Playlist& list, char16_t key) {
  // Only while the quick search is not in use.
  if (!window_.search().text().empty()) return;
  const int row = window_.gestures().TypeAhead(list, key, GuiClock().NowMs(), PlaylistEntry::GlobalDisplayMode());
  if (row >= 0) Reached(row);
}

void ShownRows::SearchChanged(Playlist& list) {
  SearchBox& search = window_.search();
  SearchMarks& marks = window_.marks();
  search.SetMatchCount(marks.Mark(list, search.text(), PlaylistEntry::GlobalDisplayMode()));
  if (!marks.active()) {
    window_.Rebuild();
    return;
  }
  // A changed query walks from the top (first is true), not from the current selection.
  Reached(window_.gestures().SelectAround(list, 1, [&](const TrackTags& e) { return marks.Matches(e); }, true));
}

void ShownRows::FindNext(Playlist& list, int step) {
  const SearchMarks& marks = window_.marks();
  Reached(window_.gestures().SelectAround(list, step > 0 ? 1 : -1, [&](const TrackTags& e) { return marks.Matches(e); }));
}

void ShownRows::EndSearch() {
  SearchBox& search = window_.search();
  const bool had = !search.text().empty();
  search.SetText(u"");
  search.SetMatchCount(0);
  if (window_.focused_widget() == &search) window_.SetFocusWidget(nullptr);
  window_.marks().Clear();
  if (had) window_.Rebuild();
}

}  // namespace lyravox
