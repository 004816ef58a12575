/*
 * Puts together the playlist window: the now-playing rows, the lists pane, an entry table that
 * exists only in the management view, the top bar with its search, file drop zones and row
 * gestures, all working on the playlist manager's playing and editing lists. The constructor wires
 * platform services and widget callbacks; Create restores stored settings, attaches the panes,
 * lays them out and subscribes to list events, most of which end in Rebuild, which tells every row
 * widget its rows changed and marks the window dirty. Presses, drags and releases on any rows go
 * through PressRow, DragRow and ReleaseRow to gestures_. While the file-adding worker is busy
 * (loading_), presses, the wheel, keys and characters are swallowed. Tick moves the bar message,
 * drop expiry and loading spinner, and NextChangeUs says when the next tick is needed.
 */
#include "views/playlist/playlist_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/options.h"
#include "config/window_settings.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/message_box.h"
#include "platform/clock.h"
#include "platform/ui/file_manager.h"
#include "platform/ui/url_opener.h"
#include "playlist/duration_scan.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

// Virtual keys the window handles.
constexpr uint32_t kVkTab = 9, kVkLeft = 37, kVkRight = 39, kVkF2 = 113;

constexpr int kCreateZoneHeight = 40;  // the strip at the bottom of the rows that makes a new list

// snprintf writes plain ASCII digits, which are widened one char at a time.
std::u16string Number(int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

// A negative total shows as zero. Example: 12 entries and 185 seconds give "12   -   " followed by
// FormatDuration of 185000 ms.
std::u16string StatusText(int count, int64_t total_seconds) {
  char16_t duration[24];
  const size_t n = FormatDuration(std::max<int64_t>(0, total_seconds) * 1000, duration);
  return Number(count) + u"   -   " + std::u16string(duration, n);
}

// The lambdas look up the playing and editing lists on every use, so switching lists needs no
// rebinding.
PlaylistWindow::PlaylistWindow()
    : now_(this, [this]() -> Playlist& { return manager().PlayingList(); }, marks_),
      lists_(*this),
      bar_(this),
      table_rows_([this]() -> Playlist& { return manager().EditingList(); }) {
  // Dialogs, the trash, the file manager and the browser are reached only through services.
  services.confirm = [](GuiObject* owner, const std::u16string& text) { return AskBox(owner, text, false); };
  services.ask_text = [](GuiObject* owner, const std::u16string& prompt, std::u16string& text) {
    return InputBox(owner, prompt, text);
  };
  services.trash = [](const std::u16string& path) { return MoveToTrash(path); };
  services.show_in_folder = [this](const std::u16string& path) {
    // Nothing answered: say so, if this window is still there to say it.
    return ShowInFileManager(path, [this] {
      if (TheWindows().playlist == this) ShowMessage(u"无法打开歌曲文件夹");
    });
  };
  services.open_url = [](const std::string& url) { return OpenUrlInBrowser(url); };
  // Tag editing goes through the window's single tag editor.
  services.edit_tags = [this](Playlist& list, int entry) { OpenTagEditor(list, entry); };

  bar_.view_button(0).on_click = [this] { SetView(kNowPlaying); };
  bar_.view_button(1).on_click = [this] { SetView(kManagement); };
  // No view stands behind these two yet: they say so rather than do nothing silently.
  bar_.view_button(2).on_click = [this] { ShowMessage(u"目录列表 暂未开放", 2000); };
  bar_.view_button(3).on_click = [this] { ShowMessage(u"智能列表 暂未开放", 2000); };

  bar_.previous_list().on_click = [this] {
    PlaylistManager& m = manager();
    // AdjacentList gives a negative index when there is no list in that direction, and then
    // nothing happens. Otherwise the button's tool-tip shows for a second.
    const int to = m.AdjacentList(m.PlayingIndex(), -1);
    if (to < 0) return;
    SwitchPlaying(to);
    ShowHint(this, bar_.previous_list().tool_tip, 1000);
  };
  bar_.next_list().on_click = [this] {
    PlaylistManager& m = manager();
    const int to = m.AdjacentList(m.PlayingIndex(), 1);
    if (to < 0) return;
    SwitchPlaying(to);
    ShowHint(this, bar_.next_list().tool_tip, 1000);
  };

  SearchBox& search = bar_.search();
  // Each search callback works on whatever list is shown at the moment it runs.
  search.on_text_changed = [this] { shown_.SearchChanged(ShownList()); };
  search.on_enter = [this] { shown_.FindNext(ShownList(), 1); };
  search.on_escape = [this] { shown_.EndSearch(); };
  search.on_find_next = [this] { shown_.FindNext(ShownList(), 1); };
  search.on_find_previous = [this] { shown_.FindNext(ShownList(), -1); };
  search.on_close_search = [this] { shown_.EndSearch(); };

  PlaylistRows& rows = now_.rows();
  // The now-playing rows always act on the playing list.
  rows.on_press = [this](int row) { PressRow(manager().PlayingList(), row); };
  rows.on_drag = [this](int row, int gap) { DragRow(manager().PlayingList(), row, gap); };
  rows.on_release = [this] { ReleaseRow(manager().PlayingList()); };
  rows.on_double_click = [this](int row) { PlayEntry(manager().PlayingList(), row); };
}

PlaylistWindow::~PlaylistWindow() {
  // Global pointers are cleared only while they still point at this window or its editor, so
  // another window's registration is left alone.
  if (tag_editor_ && TheWindows().tag_editor == tag_editor_.get()) TheWindows().tag_editor = nullptr;
  tag_editor_.reset();
  if (TheWindows().playlist == this) TheWindows().playlist = nullptr;
}

void PlaylistWindow::OpenTagEditor(Playlist& list, int entry) {
  if (!tag_editor_) {
    // Created once, then registered globally; a confirmed edit rebuilds the rows.
    tag_editor_ = std::make_unique<TagEditor>();
    tag_editor_->Create(this);
    tag_editor_->on_confirmed = [this] { Rebuild(); };
    TheWindows().tag_editor = tag_editor_.get();
  }
  if (tag_editor_->busy()) return;  // still reading the tags of the last one
  // The editor names the list by its id: switching lists meanwhile does not
  // send the edit elsewhere.
  PlaylistManager& m = manager();
  // A list that is neither the playing nor the edited one gets id 0.
  const int id = &list == &m.PlayingList() ? m.PlayingId() : &list == &m.EditingList() ? m.EditingId() : 0;
  if (tag_editor_->Edit(list, entry, id)) tag_editor_->Open(true);
}

PlaylistManager& PlaylistWindow::manager() const {
  PlaylistManager* m = TheWindows().manager;
  // A manager set in TheWindows takes precedence over the global one.
  return m ? *m : ThePlaylistManager();
}


Playlist& PlaylistWindow::ShownList() {
  PlaylistManager& m = manager();
  return view_ == kManagement ? m.EditingList() : m.PlayingList();
}

int PlaylistWindow::ShownListId() const {
  PlaylistManager& m = manager();
  return view_ == kManagement ? m.EditingId() : m.PlayingId();
}

void PlaylistWindow::Create(GuiObject* owner) {
  const PlaylistWindowSettings& s = TheWindowSettings().playlist;
  SetFrameButtons(kButtonTopmost | kButtonClose);
  SetResizeFlags(0xFF);
  SetMinClientSize(260, 160);
  SetAcceptDrops(true);
  SetTopmost(s.topmost);
  SetReflection(s.reflect);
  snapshot_name = "playlist";
  WindowRect r = s.rect;
  // No stored size yet.
  if (r.w <= 0 || r.h <= 0) {
    // Below the main window, at least as wide as it, frames touching (so it is docked).
    const WindowRect& main = TheWindowSettings().main.rect;
    const ScreenRect c = ClientBelow({main.x, main.y, main.w, main.h}, std::max(main.w, kDefaultWidth), kDefaultHeight);
    r = {c.x, c.y, c.w, c.h};
  }
  // The stored rect is the client area, so the margins are taken off to get the frame's origin;
  // the size keeps the 260x160 minimum set above.
  GuiWindow::Create(owner, r.x - kMarginX, r.y - kMarginY, std::max(r.w, 260), std::max(r.h, 160));
  PlaylistEntry::SetGlobalDisplayMode(TheOptions().playlist_display_style);
  // The panes are attached before Layout gives them bounds. SetView returns early when the stored
  // view is already current, so Layout runs first either way and Rebuild follows.
  now_.Attach();
  lists_.Attach();
  Layout();
  SetView(s.bar);  // the view the window was left in
  Rebuild();
  // Destroy clears these subscriptions before the base window is destroyed.
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnEntryChanged));
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnEntriesAdded));
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnDurationMeasured));
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnAdderState));
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnPicturesChanged));
  subscriptions_.push_back(Hear(this, &PlaylistWindow::OnTagsDownloaded));
}

void PlaylistWindow::Destroy() {
  subscriptions_.clear();
  GuiWindow::Destroy();
}

void PlaylistWindow::SaveSettings() const {
  PlaylistWindowSettings& s = TheWindowSettings().playlist;
  // The inverse of Create: the margins are added back to give the client origin.
  s.rect = {screen_rect_.x + kMarginX, screen_rect_.y + kMarginY, client_rect_.w, client_rect_.h};
  if (native()) s.show = IsVisible();  // it opens again at the next start
  s.reflect = reflection();
  s.topmost = topmost();
  s.bar = view_;
  s.barw = lists_.rows().width;
  if (table_) SaveEntryTableColumns(table_->columns(), s);
}

void PlaylistWindow::Layout() {
  const int W = client_rect_.w, H = client_rect_.h;
  if (W <= 0 || H <= 0) return;
  // The rows get whatever height the bar and status line leave, never below 0.
  const int list_h = std::max(0, H - kBarHeight - kStatusHeight);
  now_.SetShown(view_ == kNowPlaying);
  now_.SetBounds(W, list_h);
  const int stored_w = TheWindowSettings().playlist.barw;
  // The stored width, or the default, is clamped to 60..max(60, W/2). Example: W 300 with 200
  // stored gives 150.
  const int pane_w = std::clamp(stored_w > 0 ? stored_w : ListsPane::kDefaultWidth, 60, std::max(60, W / 2));
  PlaylistRows& lists = lists_.rows();
  lists.SetShown(view_ == kManagement);
  lists.SetBounds(0, 0, pane_w, list_h);
  // The table (with its scroll bar) exists only while its view is shown; a
  // new size moves and resizes it.
  const int table_x = pane_w + 4, table_w = std::max(40, W - table_x);
  // Leaving the management view destroys the table; the first layout in that view creates it.
  if (view_ != kManagement) table_.reset();
  else if (table_) table_->SetGeometry(table_x, 0, table_w, list_h);
  else MakeTable(table_x, table_w, list_h);
  bar_.Layout(W, H);
  // The drop zones: over the lists the rows add and the lists pane (or the
  // rows' bottom strip) makes a new list; the bar adds.
  const int create_h = std::min(list_h, kCreateZoneHeight), pane_right = lists.x + lists.width;
  // The rectangles are the add zone, the create zone and the bar zone, in that order. In the
  // now-playing view with list_h 300, adding covers y 0..260 and creating covers 260..300.
  if (view_ == kManagement)
    drops_.Layout({pane_right, 0, W - pane_right, list_h}, {0, 0, pane_right, list_h}, {0, list_h, W, H - list_h});
  else
    drops_.Layout({0, 0, W, list_h - create_h}, {0, list_h - create_h, W, create_h}, {0, list_h, W, H - list_h});
  // A new layout ends any rename that is in progress.
  lists_.EndRename(true);
  dirty_ = true;
}

void PlaylistWindow::MakeTable(int x, int w, int h) {
  table_ = std::make_unique<EntryTable>(this, x, 0, w, h, EntryTableColumns(TheWindowSettings().playlist), true);
  table_->name = "table";
  table_->SetRows(&table_rows_);
  // The cached rows are dropped before each paint, so the table reads current entries.
  table_->before_paint = [this] { table_rows_.Forget(); };
  table_->on_row_down = [this](int row, int) {
    FocusPane(kTablePane);
    // A press below the last row clears the edited list's selection.
    if (row < 0) {
      manager().EditingList().ClearSelection();
      table_->RowsChanged();
      return;
    }
    table_->Press();
    PressRow(manager().EditingList(), row);
  };
  table_->on_drag = [this](int mx, int my) {
    // Over the lists pane: the rows would be copied into the list there.
    const int target = gestures_.moving_selection() ? lists_.DropTargetAt(table_->x + mx, table_->y + my) : -1;
    if (target != drag_list_target_) {
      drag_list_target_ = target;
      dirty_ = true;
    }
    // Over a list the gap is -1, so the table shows no insertion line.
    DragRow(manager().EditingList(), table_->RowAtClamped(my), target >= 0 ? -1 : table_->GapAt(my));
  };
  table_->on_release = [this] {
    // A release over a list hands the rows to the lists pane; the press is cancelled first so the
    // gestures do not also move them in the table.
    if (drag_list_target_ >= 0) {
      const int target = drag_list_target_;
      drag_list_target_ = -1;
      gestures_.CancelPress();
      table_->SetInsertionLine(-1);
      lists_.TakeRows(target);
      return;
    }
    ReleaseRow(manager().EditingList());
  };
  table_->on_row_double_click = [this](int row) {
    // A double click makes the edited list the playing one, then plays the row in it.
    SwitchPlaying(manager().EditingIndex());
    PlayEntry(manager().PlayingList(), row);
  };
}

void PlaylistWindow::SetView(int view) {
  // Any value but kManagement means the now-playing view.
  view = view == kManagement ? kManagement : kNowPlaying;
  if (view == view_) return;
  lists_.EndRename(true);
  shown_.EndSearch();
  view_ = view;
  if (view_ == kManagement) {
    PlaylistManager& m = manager();
    // Entering management with nothing being edited picks the playing list.
    if (m.EditingIndex() < 0 && m.PlayingIndex() >= 0) m.SetEditing(m.PlayingIndex());
    pane_ = kTablePane;
  }
  shown_.SetCursor(-1);
  Layout();
  Rebuild();
}

void PlaylistWindow::FocusPane(int pane) {
  if (view_ != kManagement || pane == pane_) return;
  pane_ = pane;
  dirty_ = true;
}

void PlaylistWindow::Rebuild() {
  now_.rows().RowsChanged();
  lists_.rows().RowsChanged();
  if (table_) {
    table_rows_.Forget();
    table_->RowsChanged();
  }
  RefreshTips();
  dirty_ = true;
}

void PlaylistWindow::FillTable() {
  // Every unknown length of the edited list goes to the scan once it is shown.
  Playlist& list = manager().EditingList();
  std::vector<TrackItem> unknown;
  // Unknown lengths are copied out and queued only after WithEntries returns, so EnqueueDuration
  // is never called from inside the callback.
  list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (const ListedEntry* e : entries)
      if (e->time < 0) unknown.push_back(*e);
  });
  for (const TrackItem& item : unknown) EnqueueDuration(item);
  if (table_) {
    table_rows_.Forget();
    table_->RowsChanged();
  }
  lists_.rows().RowsChanged();
}

void PlaylistWindow::RefreshTips() { bar_.RefreshTips(manager()); }

std::u16string PlaylistWindow::Status() {
  Playlist& list = ShownList();
  return StatusText(list.Count(), list.TotalSeconds());
}

void PlaylistWindow::ShowMessage(std::u16string text, int ms) {
  // The message stays until now plus ms; the wake makes sure a sleeping tick loop paints it.
  bar_.ShowMessage(std::move(text), GuiClock().NowMs() + ms);
  dirty_ = true;
  WakeGuiTick();
}

void PlaylistWindow::ForgetSearchMarks() {
  marks_.Clear();
  bar_.search().SetMatchCount(0);
}

// --- events -----------------------------------------------------------------------------------

void PlaylistWindow::OnEntryChanged(const EntryChanged&) {
  Rebuild();
  if (dirty_) WakeGuiTick();
}

void PlaylistWindow::OnEntriesAdded(const EntriesAdded& e) {
  // The view follows a running addition to the list it shows: its last
  // entry alone is selected (an addition to another list leaves it be).
  if (view_ == kNowPlaying && (!e.list || e.list == &manager().PlayingList())) {
    Playlist& list = manager().PlayingList();
    const int last = list.Count() - 1;
    if (last >= 0) {
      gestures_.SelectOnly(list, last);
      now_.rows().RowsChanged();
      now_.rows().ScrollIntoView(last);
    }
  }
  OnEntryChanged({});
}

void PlaylistWindow::OnDurationMeasured(const DurationMeasured&) {
  // New lengths change the shown list's total, so it is recomputed.
  ShownList().InvalidateTotal();
  OnEntryChanged({});
}

void PlaylistWindow::OnAdderState(const AdderState& e) {
  // The spinner counts from the next tick only when busy begins, not on repeated busy events.
  if (e.busy && !loading_) loading_tick_ = -1;  // it counts from the next tick on
  loading_ = e.busy;
  if (e.busy) {
    lists_.EndRename(true);
    dirty_ = true;
    WakeGuiTick();
    return;
  }
  // When adding ends, the lengths that are still unknown are queued and the rows are rebuilt.
  FillTable();
  OnEntryChanged({});
}

void PlaylistWindow::OnPicturesChanged(const PicturesChanged&) {
  dirty_ = true;
  WakeGuiTick();
}

void PlaylistWindow::OnTagsDownloaded(const TagsDownloaded&) { OnPicturesChanged({}); }

// --- mouse ------------------------------------------------------------------------------------

void PlaylistWindow::OnNativeMouse(const MouseInput& input) {
  mouse_modifiers_ = input.modifiers;
  // While the worker adds files the window only draws: presses and the wheel
  // go nowhere (a release still ends what was started before).
  if (loading_ && (input.action == MouseAction::kPress || input.action == MouseAction::kWheel)) {
    const int cx = input.x - client_rect_.x, cy = input.y - client_rect_.y;
    // Only presses and the wheel inside the client area are swallowed; the frame still takes them.
    if (cx >= 0 && cy >= 0 && cx < client_rect_.w && cy < client_rect_.h) return;
  }
  // A move ends any drop highlight.
  if (input.action == MouseAction::kMove && drops_.End()) dirty_ = true;  // no files come with a plain move
  GuiWindow::OnNativeMouse(input);
}

void PlaylistWindow::PressRow(Playlist& list, int row) {
  lists_.EndRename(true);
  if (row >= 0) shown_.SetCursor(row);
  // Ctrl and Shift come from the last native mouse input.
  gestures_.Press(list, row, mouse_modifiers_ & kModCtrl, mouse_modifiers_ & kModShift);
  Rebuild();
}

void PlaylistWindow::DragRow(Playlist& list, int row, int gap) {
  bool changed = false;
  const int line = gestures_.Drag(list, row, gap, &changed);
  if (gestures_.moving_selection()) {
    if (view_ == kNowPlaying) now_.rows().SetInsertionLine(line);
    else if (table_) table_->SetInsertionLine(line);
  }
  if (changed) Rebuild();
}

void PlaylistWindow::ReleaseRow(Playlist& list) {
  now_.rows().SetInsertionLine(-1);
  if (table_) table_->SetInsertionLine(-1);
  gestures_.Release(list);
  Rebuild();
}

bool PlaylistWindow::InRatingArea(int x, int y) const {
  return view_ == kNowPlaying && now_.InRatingArea(x - client_rect_.x, y - client_rect_.y);
}

bool PlaylistWindow::OnMouseMove(int x, int y) {
  bool repaint = GuiWindow::OnMouseMove(x, y);
  // The rating reacts only when enabled, not loading, over its area and with a non-empty playing
  // list.
  const bool over = enabled_ && !loading_ && InRatingArea(x, y) && manager().PlayingList().Count() > 0;
  if (now_.HoverRating(over)) repaint = true;
  return repaint;
}

void PlaylistWindow::OnWheel(int delta) {
  // Over the rating area the wheel changes the rating; anywhere else it scrolls.
  if (!InRatingArea(mouse_x_, mouse_y_) || manager().PlayingList().Count() == 0) {
    GuiWindow::OnWheel(delta);
    return;
  }
  if (now_.WheelRating(delta)) Rebuild();
}

bool PlaylistWindow::OnRightUp() {
  if (loading_) return false;
  commands_.ShowMenu();
  return true;
}

// Returns the row under the pointer in the now-playing rows or the table, or -1. It also moves the
// pane focus, so a pointer over the lists pane gives -1 and focuses that pane.
int PlaylistWindow::EntryUnderPointer() {
  const int cx = mouse_x_ - client_rect_.x, cy = mouse_y_ - client_rect_.y;
  const PlaylistRows& rows = now_.rows();
  const PlaylistRows& lists = lists_.rows();
  if (view_ == kNowPlaying) {
    if (cx >= rows.x && cx < rows.x + rows.width) return rows.RowAt(cy - rows.y);
  } else if (table_ && cx >= table_->x && cx < table_->x + table_->width) {
    FocusPane(kTablePane);
    return table_->RowAt(cy - table_->y);
  } else if (cx >= lists.x && cx < lists.x + lists.width) {
    FocusPane(kListsPane);
  }
  return -1;
}

// --- keys -------------------------------------------------------------------------------------

void PlaylistWindow::OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) {
  if (loading_) return;
  // Typing into the search field or a list's name is theirs alone, also the
  // Enter or Escape that ends it (and moves the focus away).
  key_for_field_ = focused_widget_ == &bar_.search() || lists_.rename_focused();
  GuiWindow::OnNativeKeyDown(key, modifiers, repeat);
  key_for_field_ = false;
}

void PlaylistWindow::OnKeyDown(uint32_t key, uint32_t flags) {
  if (loading_ || key_for_field_) return;
  const bool ctrl = flags & kModCtrl, alt = flags & kModAlt, shift = flags & kModShift;
  if (key == kVkTab) {
    // Tab swaps the views unless Ctrl or Alt is held.
    if (!ctrl && !alt) SetView(view_ == kNowPlaying ? kManagement : kNowPlaying);
    (void)shift;  // both directions lead to the other view
    return;
  }
  if (key == kVkF2) {
    RunCommand(kListRename);
    return;
  }
  if (view_ == kManagement) {
    // In management, Left and Right move the focus between the panes, and the lists pane takes
    // every other key while it has the focus.
    if (key == kVkLeft) return FocusPane(kListsPane);
    if (key == kVkRight) return FocusPane(kTablePane);
    if (pane_ == kListsPane) return lists_.Key(key);
  }
  shown_.Key(ShownList(), key);
}

int PlaylistWindow::ShownPageRows() const {
  // The table's page is at least one row.
  return view_ == kNowPlaying || !table_ ? now_.rows().PageRows() : std::max(1, table_->PageRows());
}

void PlaylistWindow::ScrollShownIntoView(int row) {
  if (row < 0) return;
  if (view_ == kNowPlaying) now_.rows().ScrollIntoView(row);
  else if (table_) table_->ScrollIntoView(row);
}

void PlaylistWindow::SwitchPlaying(int index) {
  PlaylistManager& m = manager();
  if (index < 0 || index >= m.Count()) return;
  // switched is true only when the index was not already the playing list.
  const bool switched = !m.IsPlayingList(index);
  m.SetPlaying(index);
  // A player that plays goes on with the new list's current entry; the
  // windows redraw from its messages.
  Playback().FollowPlayingList(switched);
  Rebuild();
}

void PlaylistWindow::PlayEntry(Playlist& list, int row) {
  // Rows out of range are ignored.
  if (row < 0 || row >= list.Count()) return;
  list.SetCurrent(row);
  Playback().PlayEntry(list, row);
  Rebuild();
}

void PlaylistWindow::OnNativeChar(char16_t code) {
  // A key interceptor, or a busy worker, takes no characters here.
  if (CurrentKeyInterceptor() || loading_) return;
  if (focused_widget_) {
    GuiWindow::OnNativeChar(code);
    return;
  }
  // The lists pane has no type-ahead.
  if (view_ == kManagement && pane_ == kListsPane) return;
  if (code == 1) shown_.SelectAll(ShownList());  // Ctrl+A
  else if (code > 0x20) shown_.TypeAhead(ShownList(), code);
}

void PlaylistWindow::DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const {
  GuiWindow::DescribeState(values);
  values.emplace_back("view", view_);
  values.emplace_back("pane", pane_);
  // ShownList is non-const, hence the cast.
  Playlist& list = const_cast<PlaylistWindow*>(this)->ShownList();
  values.emplace_back("entries", list.Count());
  values.emplace_back("selected", list.FirstSelected());
  values.emplace_back("loading", loading_ ? 1 : 0);
  values.emplace_back("renaming", lists_.renaming());
}

// --- drops ------------------------------------------------------------------------------------

int PlaylistWindow::DropZoneAt(int x, int y) const {
  const int cx = x - client_rect_.x, cy = y - client_rect_.y;
  // Points outside the client area have no zone.
  if (cx < 0 || cy < 0 || cx >= client_rect_.w || cy >= client_rect_.h) return kNoZone;
  return drops_.ZoneAt(cx, cy);
}

bool PlaylistWindow::OnDragOver(int x, int y) {
  // While the worker is busy the drag is accepted but nothing is highlighted.
  if (loading_) return true;  // it waits its turn at the worker
  bool changed = false;
  const int zone = drops_.DragOver(x - client_rect_.x, y - client_rect_.y, GuiClock().NowMs(), &changed);
  if (changed) {
    dirty_ = true;
    WakeGuiTick();
  }
  return zone != kNoZone;
}

void PlaylistWindow::OnDropFiles(std::vector<std::u16string> paths, int x, int y) {
  const int zone = DropZoneAt(x, y);
  drops_.End();
  dirty_ = true;
  if (zone == kNoZone || paths.empty()) return;
  uint32_t flags = 0;
  // Dropping into the create zone makes a new list, edits and selects it and switches to
  // management. PostWorker then targets the shown list, which is now the new one. NewList gives a
  // negative index on failure.
  if (zone == kCreateZone) {
    // A new list takes the files, shown in the management view, and is named
    // after the first dropped folder.
    PlaylistManager& m = manager();
    const int index = m.NewList(u"新建播放列表");
    if (index < 0) {
      ShowMessage(u"无法创建新的播放列表");
      return;
    }
    m.SetEditing(index);
    m.SelectOnly(index);
    SetView(kManagement);
    flags = kDropNameAfterFolder;
  }
  commands_.PostWorker(kAddDrop, flags, std::move(paths));
  Rebuild();
}

// --- tick -------------------------------------------------------------------------------------

void PlaylistWindow::Tick(bool visible) {
  if (bar_.StepMessage(GuiClock().NowMs())) dirty_ = true;
  if (drops_.Forget(GuiClock().NowMs())) dirty_ = true;  // the drag went elsewhere
  if (lists_.rename_end_pending()) lists_.EndRename(true);
  if (loading_ && visible) {
    // The spinner counts ticks, those slept through between its pictures too.
    const int64_t index = GuiTickIndex();
    // The elapsed tick count is clamped to 1..16, and the frame wraps at 16 with a new picture
    // every 4 frames. Example: frame 6 plus 3 steps gives 9, picture 1 becomes 2 and the window
    // repaints.
    const int64_t steps = loading_tick_ < 0 ? 1 : std::clamp<int64_t>(index - loading_tick_, 1, 16);
    loading_tick_ = index;
    const int before = loading_frame_ / 4;
    loading_frame_ = static_cast<int>((loading_frame_ + steps) % 16);
    if (loading_frame_ / 4 != before) dirty_ = true;
  }
  GuiWindow::Tick(visible);
}

int64_t PlaylistWindow::NextChangeUs() const {
  if (!IsVisible()) return kNoChangeUs;
  // Pending paint, unsettled animations or a rename that is waiting to end all need the very next
  // tick.
  if (dirty_ || !AnimationsSettled() || lists_.rename_end_pending()) return GuiTickAfter(1);
  int64_t next = std::min(WidgetsNextChangeUs(), bar_.MessageChangeUs(GuiClock().NowMs()));
  next = std::min(next, drops_.ForgetAtUs());
  // The next spinner picture is 4 - frame % 4 ticks away. Example: frame 9 gives 3 ticks.
  if (loading_) next = std::min(next, GuiTickAfter(4 - loading_frame_ % 4));
  // A pause in type-ahead ends unseen: the next key reads the clock itself.
  return next;
}

void PlaylistWindow::OnClose() {
  // Closing ends any rename and hides an open tool-tip before the base class closes the window.
  lists_.EndRename(true);
  HideHint();
  GuiWindow::OnClose();
}

}  // namespace lyravox
