#pragma once
// The management view's right pane: the edited list as a table of 15
// columns (the list view of the toolkit), with the press, drag and release
// the window's row rules need and an insertion line where dragged rows would
// land. EntryTableRows says what its cells show; the columns come from and go
// back to the window settings.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/window_settings.h"
#include "gfx/surface.h"
#include "gui/list_view.h"
#include "media/track.h"

namespace lyravox {

class Playlist;

class EntryTable : public ListView {
 public:
  using ListView::ListView;
  bool OnMouseMove(int x, int y) override;
  bool OnLeftUp() override;
  void Paint(Surface& canvas, int x, int y) override;
  // A press on a row starts a drag that lasts until the release.
  void Press();
  bool pressed() const { return pressed_; }
  void SetInsertionLine(int before);
  int insertion_line() const { return insertion_; }
  // The gap before the row at local y (0..count) and the row there clamped.
  int GapAt(int y) const;
  int RowAtClamped(int y) const;
  // Moves while the button is held (local coordinates), the release.
  std::function<void(int x, int y)> on_drag;
  std::function<void()> on_release;
  std::function<void()> before_paint;

 private:
  bool pressed_ = false;
  int insertion_ = -1;
};

// The columns: headers, default widths, which show; stored widths and hidden
// columns from the settings.
std::vector<ListColumn> EntryTableColumns(const PlaylistWindowSettings& settings);
// Writes the widths back (a column hidden although shown by default keeps its
// width, stored negative).
void SaveEntryTableColumns(const std::vector<ListColumn>& columns, PlaylistWindowSettings& settings);

// What the table shows of a list, cell by cell: one copy of a row's entry
// serves all its cells; an unknown length goes to the duration scan.
class EntryTableRows : public ListRows {
 public:
  explicit EntryTableRows(std::function<Playlist&()> list);
  int RowCount() const override;
  bool RowSelected(int row) const override;
  void RowCell(int row, int column, ListCell& cell) const override;
  // A new frame or new contents: read the rows again.
  void Forget() const { row_ = -1; }

 private:
  std::function<Playlist&()> list_;
  Surface rating_strip_;  // five stars; a rating of r shows its first r
  mutable int row_ = -1;
  mutable std::optional<PlaylistEntry> entry_;
  mutable std::u16string text_;
  mutable std::u16string texts_[PlaylistWindowSettings::kColumns];
};

}  // namespace lyravox
