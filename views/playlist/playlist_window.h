#pragma once
// PlaylistWindow: where the user sees and edits playlists. Two views: the
// now-playing view of the playing list (NowPlayingPane), and list management
// with the managed lists on the left (ListsPane) and a 15-column table of the
// edited list on the right (EntryTable). Below them the status line and the
// bottom bar (PlaylistBar); over them, while files are dragged in, the drop
// zones (DropZones). The menu and key commands on the lists are
// PlaylistCommands'; how rows answer clicks and typing is RowGestures'. The
// window composes these parts, routes input between them and holds what they
// share: the view shown, the focused pane, the search marks.
// Everything runs on the user-interface thread; additions go through the
// file-adding worker, during which the window only draws ("Loading").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_window.h"
#include "media/track.h"
#include "views/playlist/drop_zones.h"
#include "views/playlist/entry_table.h"
#include "views/playlist/lists_pane.h"
#include "views/playlist/now_playing_pane.h"
#include "views/playlist/playlist_bar.h"
#include "views/playlist/playlist_commands.h"
#include "views/playlist/row_gestures.h"
#include "views/playlist/search_marks.h"
#include "views/playlist/shown_rows.h"
#include "views/playlist/tag_editor.h"
#include "views/program_events.h"

namespace lyravox {

class Playlist;
class PlaylistManager;

// "%d   -   %ls": the entry count and the total time as duration text.
std::u16string StatusText(int count, int64_t total_seconds);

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
  static constexpr int kBarHeight = PlaylistBar::kBarHeight, kStatusHeight = PlaylistBar::kStatusHeight;
  static constexpr int kPanelHeight = NowPlayingPane::kPanelHeight;
  static constexpr int kDefaultWidth = 400, kDefaultHeight = 360;
  using ContextMenu = PlaylistCommands::ContextMenu;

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
  // stored rectangle it stands below the main window. It follows the lists
  // and the file-adding worker until Destroy.
  void Create(GuiObject* owner);
  void Destroy() override;
  // Writes rectangle, reflection, topmost and column widths back.
  void SaveSettings() const;
  // What it follows.
  void OnEntryChanged(const EntryChanged&);
  void OnEntriesAdded(const EntriesAdded& e);
  void OnDurationMeasured(const DurationMeasured&);
  void OnAdderState(const AdderState& e);
  void OnPicturesChanged(const PicturesChanged&);
  void OnTagsDownloaded(const TagsDownloaded&);

  void SetView(int view);
  int view() const { return view_; }
  int focused_pane() const { return pane_; }
  void FocusPane(int pane);
  // Carries out a menu command (the table of PlaylistCommand).
  void RunCommand(int command) { commands_.Run(command); }
  // Fills the context menu for a right click on entry (-1: not on an entry).
  void BuildContextMenu(ContextMenu& menu, int entry) const { commands_.BuildMenu(menu, entry); }
  // A passing message over the status line for ms milliseconds.
  void ShowMessage(std::u16string text, int ms = 3000);

  // --- what the parts share -------------------------------------------------------------
  Services services;
  PlaylistManager& manager() const;
  // The list the general commands address: the playing list in view 0, the
  // edited one in view 1; its id (the target of the additions the window posts).
  Playlist& ShownList();
  int ShownListId() const;
  RowGestures& gestures() { return gestures_; }
  // Both panes and the tips after the lists changed; the table after the
  // edited list changed (its unknown lengths go to the scan).
  void Rebuild();
  void FillTable();
  // Makes list index the playing one (the player follows); plays a row.
  void SwitchPlaying(int index);
  void PlayEntry(Playlist& list, int row);
  // The row keys move from.
  void SetCursorRow(int row) { shown_.SetCursor(row); }
  // How many rows a page of the shown list holds; scrolls a row of it into view.
  int ShownPageRows() const;
  void ScrollShownIntoView(int row);
  SearchMarks& marks() { return marks_; }
  // The display mode changed: the search marks were made with the old names.
  void ForgetSearchMarks();
  // The entry of the shown list under the pointer (-1 none); over a pane,
  // that pane gets the focus.
  int EntryUnderPointer();
  ListsPane& lists_pane() { return lists_; }

  // --- state for tests and pictures ----------------------------------------------------
  bool loading() const { return loading_; }
  const std::u16string& message() const { return bar_.message(); }
  int message_level() const { return bar_.message_level(); }
  std::u16string Status();
  PlaylistRows& now_rows() { return now_.rows(); }
  PlaylistRows& lists_rows() { return lists_.rows(); }
  EntryTable& table() { return *table_; }
  SearchBox& search() { return bar_.search(); }
  const SearchMarks& search_marks() const { return marks_; }
  IconButton& previous_list_button() { return bar_.previous_list(); }
  IconButton& next_list_button() { return bar_.next_list(); }
  IconButton& view_button(int i) { return bar_.view_button(i); }
  int drop_zone() const { return drops_.lit(); }
  // The tag editor, once one was opened (null before).
  TagEditor* tag_editor() { return tag_editor_.get(); }
  void OpenTagEditor(Playlist& list, int entry);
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
  void Layout();
  void MakeTable(int x, int w, int h);
  void RefreshTips();

  // Mouse rules on the rows of a list (view 0 rows, view 1 table).
  void PressRow(Playlist& list, int row);
  void DragRow(Playlist& list, int row, int gap);
  void ReleaseRow(Playlist& list);

  void PaintLoading(Surface& canvas);

  int view_ = kNowPlaying;
  int pane_ = kTablePane;
  bool loading_ = false;
  uint32_t mouse_modifiers_ = 0;
  bool key_for_field_ = false;  // the key went to the search field or a list's name
  int drag_list_target_ = -1;  // a lists-pane row under table rows being dragged
  int loading_frame_ = 0;
  int64_t loading_tick_ = -1;  // the tick run the spinner last counted (-1: none yet)

  RowGestures gestures_;  // the anchor of shift-clicks, type-ahead
  SearchMarks marks_;     // what the quick search marks in the shown list
  PlaylistCommands commands_{*this};
  ShownRows shown_{*this};  // keys, type-ahead and the quick search on the shown list's rows
  // The parts, in the order their controls stack (the first on top of the later ones).
  NowPlayingPane now_;
  ListsPane lists_;
  PlaylistBar bar_;
  EntryTableRows table_rows_;
  std::unique_ptr<EntryTable> table_;  // while the management view shows
  DropZones drops_;                    // while files are dragged over the window
  std::unique_ptr<TagEditor> tag_editor_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace lyravox
