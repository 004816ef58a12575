#pragma once
// PlaylistWindow: where the user sees and edits playlists. Two views: the
// now-playing rows of the playing list, and list management with the managed
// lists on the left and a 15-column table of the edited list on the right.
// Below them the status line (entries and total time, or a passing message)
// and the bottom bar: previous/next list, the quick search, the view bar.
// Everything runs on the user-interface thread; additions go through the
// file-adding worker, during which the window only draws ("Loading").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/list_view.h"
#include "gui/menu.h"
#include "gui/search_box.h"
#include "media/track.h"
#include "views/playlist/drop_zones.h"
#include "views/playlist/playlist_rows.h"
#include "views/playlist/row_gestures.h"
#include "views/playlist/search_marks.h"
#include "views/playlist/tag_editor.h"

namespace lyravox {

class Playlist;
class PlaylistManager;
struct PlaylistEntry;

// Commands of the window's context menu (MSG_COMMAND's lparam for this window).
enum PlaylistCommand : int {
  kListAddFiles = 1,
  kListAddPlaylists = 2,
  kListAddFolder = 3,
  kListRemoveCurrent = 5,
  kListRemoveSelected = 6,
  kListRemoveAll = 7,
  kListRemoveUnplayable = 8,
  kListNew = 11,
  kListDelete = 12,
  kListRename = 13,
  kListEditTags = 21,
  kListVideoSearch = 22,
  kListOpenFolder = 23,
  kListTrashFile = 24,
  kListDisplayMode = 30,  // 30..37: display mode = command - 30
};

// The entry sub-menu's title: "『 " + title + " 』", a title longer than 32
// characters cut to 32 and followed by "...".
std::u16string EntryMenuTitle(std::u16string_view title);
// The tool-tip of an entry the player could not play: why, as far as known.
std::u16string UnplayableHint(UnplayableReason reason);
// "%d   -   %ls": the entry count and the total time as duration text.
std::u16string StatusText(int count, int64_t total_seconds);
// The address of the music-video search for an entry (until the program has
// its own music-video window, it opens in the browser).
std::string VideoSearchUrl(std::u16string_view title, std::u16string_view artist);

// The table of the management view: the list view with the press, drag and
// release the window's mouse rules need.
class EntryTable : public ListView {
 public:
  using ListView::ListView;
  bool OnMouseMove(int x, int y) override;
  bool OnLeftUp() override;
  void Paint(Surface& canvas, int x, int y) override;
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
  friend class PlaylistWindow;
  bool pressed_ = false;
  int insertion_ = -1;
};

class PlaylistWindow : public GuiWindow {
 public:
  enum View : int { kNowPlaying = 0, kManagement = 1 };
  enum Pane : int { kListsPane = 0, kTablePane = 1 };
  // Drop zones while files are dragged over the window.
  enum DropZone : int {
    kNoZone = DropZones::kNone,
    kAddZoneRows = DropZones::kAddRows,
    kAddZoneBar = DropZones::kAddBar,
    kCreateZone = DropZones::kCreate,
  };
  static constexpr int kBarHeight = 24, kStatusHeight = 18;
  // The panel over the now-playing rows that shows the current entry, and
  // its rating area (the wheel over it gives or takes stars).
  static constexpr int kPanelHeight = 76;
  static constexpr int kDefaultWidth = 400, kDefaultHeight = 360;

  // What the window asks of the desktop and of other windows; tests put
  // their own in. The defaults are the program's boxes and platform calls.
  struct Services {
    std::function<bool(GuiObject* owner, const std::u16string& text)> confirm;
    std::function<bool(GuiObject* owner, const std::u16string& prompt, std::u16string& text)> ask_text;
    std::function<bool(const std::u16string& path)> trash;
    std::function<bool(const std::u16string& path)> show_in_folder;
    std::function<bool(const std::string& url)> open_url;
    // The tag editor for an entry of the shown list (by default the window's own).
    std::function<void(Playlist& list, int entry)> edit_tags;
  };

  PlaylistWindow();
  ~PlaylistWindow() override;

  // Makes the window (hidden) from TheWindowSettings().playlist; without a
  // stored rectangle it stands below the main window.
  void Create(GuiObject* owner);
  // Writes rectangle, reflection, topmost and column widths back.
  void SaveSettings() const;
  // What the base window relays (1034, 1035, 1036, 1038, 1039, 1040, 1044,
  // 1046, 1055) and MSG_COMMAND with this window's commands.
  intptr_t OnMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);

  void SetView(int view);
  int view() const { return view_; }
  int focused_pane() const { return pane_; }
  void FocusPane(int pane);
  // Carries out a menu command (the table of PlaylistCommand).
  void RunCommand(int command);
  // Fills the context menu for a right click on entry (-1: not on an entry).
  // The sub-menus live in the structure that the main menu points into.
  struct ContextMenu {
    Menu main{u"播放列表"};
    Menu lists{u"列表管理"};
    Menu display{u"列表显示"};
    Menu entry;
    int entry_index = -1;
  };
  void BuildContextMenu(ContextMenu& menu, int entry) const;
  // A passing message over the status line for ms milliseconds.
  void ShowMessage(std::u16string text, int ms = 3000);

  // --- state for tests and pictures ----------------------------------------------------
  Services services;
  bool loading() const { return loading_; }
  const std::u16string& message() const { return message_; }
  int message_level() const { return message_level_; }
  std::u16string Status();
  PlaylistRows& now_rows() { return now_rows_; }
  PlaylistRows& lists_rows() { return lists_rows_; }
  EntryTable& table() { return *table_; }
  SearchBox& search() { return search_; }
  const SearchMarks& search_marks() const { return marks_; }
  IconButton& previous_list_button() { return previous_list_; }
  IconButton& next_list_button() { return next_list_; }
  IconButton& view_button(int i) { return *view_buttons_[static_cast<size_t>(i)]; }
  int drop_zone() const { return drops_.lit(); }
  // The tag editor, once one was opened (null before).
  TagEditor* tag_editor() { return tag_editor_.get(); }
  void OpenTagEditor(Playlist& list, int entry);
  // The list the general commands address: the playing list in view 0, the
  // edited one in view 1.
  Playlist& ShownList();
  // Its id (the target of the additions the window posts).
  int ShownListId() const;
  PlaylistManager& manager() const;
  // Whether a window position is over the panel's rating area (view 0).
  bool InRatingArea(int x, int y) const;
  // The zone under a window position while files are dragged (kNoZone outside).
  int DropZoneAt(int x, int y) const;
  // "view", "pane", "entries" (of the shown list), "selected" (its first
  // selected entry), "loading" and "renaming" besides the frame's own.
  void DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const override;

  // --- handlers ------------------------------------------------------------------------
  bool OnRightUp() override;
  bool OnMouseMove(int x, int y) override;
  void OnWheel(int delta) override;
  void OnKeyDown(uint32_t key, uint32_t flags) override;
  void OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) override;
  void OnNativeChar(char16_t code) override;
  void OnNativeMouse(const MouseInput& input) override;
  bool OnDragOver(int x, int y) override;
  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void OnSize() override { Layout(); }
  void OnClose() override;
  void Tick(bool visible) override;
  // Shown and at rest it sleeps: it wakes for a message's fade and its end,
  // a forgotten drop zone, the spinner's next picture and what its widgets
  // ask for (a hovered row's text moving, a drag beyond the rows).
  int64_t NextChangeUs() const override;
  void PaintContent(Surface& canvas) override;
  void PaintOverlay(Surface& canvas) override;

 private:
  class NowPlayingSource;
  class ListsSource;
  class TableSource;

  void Layout();
  // Both panes and the tips after the lists changed.
  void Rebuild();
  void RefreshTips();
  void FillTable();
  std::vector<ListColumn> TableColumns() const;
  void ShowContextMenu();
  void StepMessage();

  // Mouse rules on the rows of a list (view 0 rows, view 1 table).
  void PressRow(Playlist& list, int row);
  void DragRow(Playlist& list, int row, int gap);
  void ReleaseRow(Playlist& list);
  void PressListRow(int row);
  void DragListRow(int row, int gap);
  void ReleaseListRow();
  void DropRowsOnList(int index);

  // Keys on the shown list's rows and on the lists pane.
  void RowKey(Playlist& list, uint32_t key, uint32_t flags);
  void ListsKey(uint32_t key);
  void SelectSingle(Playlist& list, int row);
  void ScrollShownIntoView(int row);
  void PlayEntry(Playlist& list, int row);
  // Makes list `index` the playing one; the player follows.
  void SwitchPlaying(int index);
  void TypeAhead(char16_t key);

  // Quick search on the shown list.
  void SearchChanged();
  void FindNext(int step);
  void EndSearch();

  // Commands (playlist_commands.cpp).
  void RemoveCurrent();
  void RemoveSelected(bool stop_and_wait);
  void RemoveAll();
  void NewList();
  void DeleteList();
  void RenameList();
  void EndRename(bool accept);
  void VideoSearch(int entry);
  void OpenEntryFolder(int entry);
  void TrashEntryFile(int entry);
  void SetDisplayMode(int mode);
  void PostWorker(int command, uint32_t flags, std::vector<std::u16string> paths = {});
  void AfterRemoval(Playlist& list, int first_removed, bool current_removed, bool stop_and_wait);

  // Painting (playlist_window_paint.cpp).
  void PaintStatus(Surface& canvas);
  void PaintBar(Surface& canvas);
  void PaintLoading(Surface& canvas);
  void PaintPanel(Surface& canvas);

  int view_ = kNowPlaying;
  int pane_ = kTablePane;
  bool loading_ = false;
  uint32_t mouse_modifiers_ = 0;
  bool key_for_field_ = false;  // the key went to the search field or a list's name
  // The row press in progress: 0 none, 1 moving the selection, 2 range selection.
  int row_mode_ = 0;
  int pressed_row_ = -1;
  bool row_moved_ = false;
  int drag_gap_ = -1;
  int drag_list_target_ = -1;  // a lists-pane row under table rows being dragged
  int cursor_row_ = -1;        // the row keys move from
  int context_entry_ = -1;     // the entry a context menu was opened on
  // Lists pane drag.
  int list_pressed_ = -1;
  bool list_moved_ = false;
  int list_gap_ = -1;
  int renaming_ = -1;
  std::unique_ptr<EditBox> rename_box_, retired_box_;
  bool rename_end_pending_ = false;
  // Status line and its passing message.
  std::u16string message_;
  int64_t message_until_ms_ = 0;
  int message_level_ = 0;
  DropZones drops_;  // while files are dragged over the window
  int loading_frame_ = 0;
  int64_t loading_tick_ = -1;  // the tick run the spinner last counted (-1: none yet)
  bool over_rating_ = false;

  RowGestures gestures_;  // the anchor of shift-clicks, type-ahead
  SearchMarks marks_;     // what the quick search marks in the shown list
  std::unique_ptr<NowPlayingSource> now_source_;
  std::unique_ptr<ListsSource> lists_source_;
  std::unique_ptr<TableSource> table_source_;
  PlaylistRows now_rows_;
  PlaylistRows lists_rows_;
  std::unique_ptr<EntryTable> table_;  // made again when the pane changes size
  SearchBox search_;
  IconButton previous_list_, next_list_;
  std::vector<std::unique_ptr<IconButton>> view_buttons_;
  Surface rating_strip_;  // five stars; a rating of r shows its first r
  std::unique_ptr<TagEditor> tag_editor_;
};

}  // namespace lyravox
