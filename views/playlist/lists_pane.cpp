/*
 * Shows the playlist manager's lists in a PlaylistRows for the management view and turns the rows'
 * gestures into manager calls. Source reads the manager's descriptors for each batch of rows. The
 * constructor wires the rows' callbacks to this pane, and Attach hands Source over. Press, Drag
 * and Release share pressed_, moved_ and gap_ during one gesture. Renaming lays an EditBox over
 * the edited row; EndRename detaches it and keeps it in retired_box_.
 */
#include "views/playlist/lists_pane.h"

#include <algorithm>
#include <string>
#include <vector>

#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/playlist/playlist_window.h"

namespace lyravox {

namespace {

// Virtual keys the pane handles.
constexpr uint32_t kVkEnter = 13, kVkEnd = 35, kVkHome = 36, kVkUp = 38, kVkDown = 40, kVkDelete = 46;
// ICONBUTTON row 1 cells as PlaylistRows counts them (eleven to a row).
constexpr int kIconPlay = 11, kIconList = 12;

}  // namespace

// The managed lists: the playing one highlighted with its icon, the edited one selected.
class ListsPane::Source : public RowSource {
 public:
  explicit Source(PlaylistWindow& window) : window_(window) {}
  int RowCount() const override { return window_.manager().Count(); }
  // Descriptors are read once per call, so every row of a batch sees one snapshot. Rows past the
  // end get a blank look: with 3 lists, first 2 and four looks, only looks[0] shows a list.
  void Rows(int first, std::vector<RowLook>& looks) const override {
    const std::vector<PlaylistDescriptor> lists = window_.manager().Descriptors();
    const int playing = window_.manager().PlayingIndex();
    for (size_t i = 0; i < looks.size(); ++i) {
      const int at = first + static_cast<int>(i);
      RowLook& look = looks[i];
      look = RowLook();
      if (at >= static_cast<int>(lists.size())) continue;
      look.text = lists[static_cast<size_t>(at)].title;
      look.selected = lists[static_cast<size_t>(at)].editing;
      look.highlight = at == playing;
      look.icon = at == playing ? kIconPlay : kIconList;
    }
  }

 private:
  PlaylistWindow& window_;
};

ListsPane::ListsPane(PlaylistWindow& window)
    : window_(window), source_(std::make_unique<Source>(window)), rows_(&window, 0, 0, kDefaultWidth, 200) {
  rows_.name = "lists";
  rows_.on_press = [this](int row) { Press(row); };
  rows_.on_drag = [this](int row, int gap) { Drag(row, gap); };
  rows_.on_release = [this] { Release(); };
  // A double-click on empty space (row -1) does nothing; otherwise the list starts at its current
  // entry, or at entry 0 when CurrentIndex is negative.
  rows_.on_double_click = [this](int row) {
    if (row < 0) return;
    window_.SwitchPlaying(row);
    Playlist& list = window_.manager().PlayingList();
    window_.PlayEntry(list, std::max(0, list.CurrentIndex()));
  };
}

ListsPane::~ListsPane() {
  // The handler captures this; clearing it keeps a focus loss reported while the box is destroyed
  // from reaching the pane.
  if (rename_box_) rename_box_->on_focus_lost = nullptr;
}

void ListsPane::Attach() { rows_.SetSource(source_.get()); }

void ListsPane::Press(int row) {
  // An open rename is accepted first. pressed_ is set even to -1, so after a press on empty space
  // Drag and Release do nothing; the table is refilled only when a different list is pressed.
  if (rename_box_) EndRename(true);
  window_.FocusPane(PlaylistWindow::kListsPane);
  pressed_ = row;
  moved_ = false;
  gap_ = -1;
  if (row < 0) return;
  PlaylistManager& m = window_.manager();
  if (m.EditingIndex() != row) {
    m.SetEditing(row);
    m.SelectOnly(row);
    window_.FillTable();
  }
  window_.Rebuild();
}

void ListsPane::Drag(int row, int gap) {
  if (pressed_ < 0) return;
  // moved_ stays set once the pointer has left the pressed row, so dragging back onto it still
  // shows the line; pressing row 2 and staying on it shows none.
  if (row != pressed_) moved_ = true;
  gap_ = gap;
  rows_.SetInsertionLine(moved_ ? gap : -1);
}

void ListsPane::Release() {
  rows_.SetInsertionLine(-1);
  // A move needs a real drag and a known gap; a non-negative result of MoveEditingBefore is
  // selected. pressed_ is cleared in every case.
  if (pressed_ >= 0 && moved_ && gap_ >= 0) {
    const int at = window_.manager().MoveEditingBefore(gap_);
    if (at >= 0) window_.manager().SelectOnly(at);
    window_.Rebuild();
  }
  pressed_ = -1;
}

void ListsPane::Key(uint32_t key) {
  PlaylistManager& m = window_.manager();
  const int count = m.Count(), at = m.EditingIndex();
  int to = -1;
  switch (key) {
    case kVkEnter: {
      if (at < 0) return;
      // The selected list becomes the playing list and starts.
      window_.SwitchPlaying(at);
      Playlist& list = m.PlayingList();
      window_.PlayEntry(list, std::max(0, list.CurrentIndex()));
      return;
    }
    case kVkDelete: window_.RunCommand(kListDelete); return;
    // With no edited list (at -1), Up and Down both land on row 0. With no lists, Down and End
    // give -1, and a key that stays on the same row, like Up on row 0, does nothing.
    case kVkUp: to = std::max(0, at - 1); break;
    case kVkDown: to = std::min(count - 1, at + 1); break;
    case kVkHome: to = 0; break;
    case kVkEnd: to = count - 1; break;
    default: return;
  }
  if (to < 0 || to == at) return;
  m.SetEditing(to);
  m.SelectOnly(to);
  rows_.ScrollIntoView(to);
  window_.FillTable();
  window_.Rebuild();
}

int ListsPane::DropTargetAt(int cx, int cy) const {
  // Only drops inside the pane's column count, and a drop on the list being edited gives -1.
  if (cx < rows_.x || cx >= rows_.x + rows_.width) return -1;
  const int target = rows_.RowAt(cy - rows_.y);
  return target == window_.manager().EditingIndex() ? -1 : target;
}

void ListsPane::TakeRows(int index) {
  PlaylistManager& m = window_.manager();
  // Copies taken before the target becomes the edited list (which may load it
  // into the slot the dragged rows live in).
  std::vector<PlaylistEntry> dragged;
  for (PlaylistEntry& e : m.EditingList().Snapshot())
    if (e.selected) dragged.push_back(std::move(e));
  if (dragged.empty() || index < 0 || index >= m.Count()) return;
  m.SetEditing(index);
  m.SelectOnly(index);
  Playlist& target = m.EditingList();
  target.ClearSelection();
  for (PlaylistEntry& e : dragged) {
    e.selected = e.playing = false;
    // The order is read before each Append: a target of 5 entries gives the first copy order 5
    // and, if it was appended, the next 6. A skipped entry returns a negative index and is not
    // selected.
    e.order = target.Count();
    const int at = target.Append(e, true);
    if (at >= 0) window_.gestures().Select(target, at);
  }
  window_.FillTable();
  window_.Rebuild();
}

bool ListsPane::rename_focused() const { return rename_box_ && window_.focused_widget() == rename_box_.get(); }

void ListsPane::BeginRename() {
  PlaylistManager& m = window_.manager();
  const int index = m.EditingIndex();
  if (index < 0) return;
  const std::vector<PlaylistDescriptor> lists = m.Descriptors();
  if (index >= static_cast<int>(lists.size())) return;
  if (rename_box_) EndRename(true);
  rows_.ScrollIntoView(index);
  renaming_ = index;
  // ScrollIntoView runs first because this uses the scroll offset it sets: the row's top is the
  // pane's top plus index rows of kRowHeight, less the scroll.
  const int top = rows_.y + index * PlaylistRows::kRowHeight - rows_.scroll();
  rename_box_ = std::make_unique<EditBox>(
      nullptr, rows_.x + PlaylistRows::kTextIndent, top + 1,
      std::max(20, rows_.width - PlaylistRows::kBarThickness - PlaylistRows::kTextIndent - 4), 16, 255);
  rename_box_->background = true;
  rename_box_->RegisterOnTop(&window_);
  rename_box_->SetText(lists[static_cast<size_t>(index)].title);
  rename_box_->SelectAll();
  rename_box_->on_enter = [this] { EndRename(true); };
  rename_box_->on_escape = [this] { EndRename(false); };
  // The focus leaves in the middle of routing a press: end it on the next tick.
  rename_box_->on_focus_lost = [this] { rename_end_pending_ = true; };
  rename_end_pending_ = false;
  window_.SetFocusWidget(rename_box_.get());
  window_.SetDirty();
}

void ListsPane::EndRename(bool accept) {
  if (!rename_box_) return;
  // The box leaves rename_box_ first, so a call made from its own handlers finds none and returns.
  // An empty text, or accept false, keeps the old title.
  std::unique_ptr<EditBox> box = std::move(rename_box_);
  rename_end_pending_ = false;
  box->on_enter = box->on_escape = box->on_focus_lost = nullptr;
  const std::u16string text = box->text();
  box->Unregister();
  if (accept && !text.empty() && renaming_ >= 0) window_.manager().RenameList(renaming_, text);
  renaming_ = -1;
  // It may be running one of its own handlers: it goes at the next rename.
  retired_box_ = std::move(box);
  window_.Rebuild();
}

}  // namespace lyravox
