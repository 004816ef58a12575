#pragma once
// The management view's left pane: one row per managed list in manager
// order. The playing list is highlighted with the now-playing icon, the
// edited one is selected; a press makes a list the edited one, a drag moves
// it before another row, a title is renamed in a one-line field over its row,
// and the keys walk the lists, play one (Enter) or delete it (Delete).
#include <cstdint>
#include <memory>

#include "gui/edit_box.h"
#include "views/playlist/playlist_rows.h"

namespace lyravox {

class PlaylistWindow;

class ListsPane {
 public:
  static constexpr int kDefaultWidth = 110;

  explicit ListsPane(PlaylistWindow& window);
  ~ListsPane();

  // The rows start reading the lists (once the window is made).
  void Attach();
  PlaylistRows& rows() { return rows_; }
  const PlaylistRows& rows() const { return rows_; }

  // The keys the pane takes while it has the focus.
  void Key(uint32_t key);

  // Rows of the edited list dragged from the table: the list they would be
  // copied into at a client position (-1: none, or the edited list itself),
  // and the drop there. The list becomes the edited one; each entry is
  // appended (an entry it already has is skipped) with its selected and
  // playing marks cleared and the list's count as its order, and the
  // appended entries are selected.
  int DropTargetAt(int cx, int cy) const;
  void TakeRows(int index);

  // Renaming the edited list in place; accept: a non-empty text renames it.
  void BeginRename();
  void EndRename(bool accept);
  // The list being renamed, -1 none.
  int renaming() const { return renaming_; }
  bool rename_focused() const;
  // The field lost the focus in the middle of routing a press: ends on the tick.
  bool rename_end_pending() const { return rename_end_pending_; }

 private:
  class Source;
  void Press(int row);
  void Drag(int row, int gap);
  void Release();

  PlaylistWindow& window_;
  std::unique_ptr<Source> source_;
  PlaylistRows rows_;
  int pressed_ = -1;
  bool moved_ = false;
  int gap_ = -1;
  int renaming_ = -1;
  std::unique_ptr<EditBox> rename_box_, retired_box_;
  bool rename_end_pending_ = false;
};

}  // namespace lyravox
