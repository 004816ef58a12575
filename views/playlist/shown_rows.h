#pragma once
// ShownRows: the keyboard on the rows of the shown list (the now-playing
// rows in view 0, the table in view 1): the keys that move a single
// selection, play, clear or delete; Ctrl+A; type-ahead by initials while the
// quick search is not in use; and the quick search itself, whose marks and
// walks select the matches one by one. Each move scrolls its row into view.
#include <cstdint>

namespace lyravox {

class Playlist;
class PlaylistWindow;

class ShownRows {
 public:
  explicit ShownRows(PlaylistWindow& window) : window_(window) {}

  // A key on the rows of list.
  void Key(Playlist& list, uint32_t key);
  void SelectAll(Playlist& list);
  void TypeAhead(Playlist& list, char16_t key);
  // The search field's text changed; a step to the next (1) or previous (-1)
  // match; the search ends (field emptied, marks gone).
  void SearchChanged(Playlist& list);
  void FindNext(Playlist& list, int step);
  void EndSearch();

  // The row keys move from (the pressed row, the last one a key or a search went to).
  void SetCursor(int row) { cursor_ = row; }

 private:
  void SelectSingle(Playlist& list, int row);
  void Reached(int row);  // a walk selected row: it is the cursor and in view

  PlaylistWindow& window_;
  int cursor_ = -1;
};

}  // namespace lyravox
