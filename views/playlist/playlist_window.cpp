#include "views/playlist/playlist_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/options.h"
#include "config/window_settings.h"
#include "gfx/skin_images.h"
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
constexpr uint32_t kVkTab = 9, kVkEnter = 13, kVkEscape = 27, kVkPrior = 33, kVkNext = 34, kVkEnd = 35,
                   kVkHome = 36, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkDelete = 46,
                   kVkF2 = 113;

// ICONBUTTON row 1 cells as PlaylistRows counts them (eleven to a row).
constexpr int kIconPlay = 11, kIconList = 12, kIconStar = 14, kIconSearch = 15, kIconFolder = 17,
              kIconCross = 20, kIconArchive = 21;

constexpr int kDefaultPaneWidth = 110;
constexpr int kCreateZoneHeight = 40;  // the strip at the bottom of the rows that makes a new list

// Headers, default widths, whether shown and fixed.
struct ColumnDefault {
  const char16_t* title;
  int kind;
  bool shown;
  bool fixed;
  uint32_t align;
};
constexpr ColumnDefault kColumns[PlaylistWindowSettings::kColumns] = {
    {u"", kColumnImage, true, true, 0},
    {u"#", kColumnText, true, true, kTextCentre},
    {u"名称", kColumnText, true, false, 0},
    {u"歌手", kColumnText, true, false, 0},
    {u"专辑", kColumnText, true, false, 0},
    {u"时间", kColumnDuration, true, false, kTextRight},
    {u"最后播放", kColumnText, false, false, 0},
    {u"音轨", kColumnText, true, false, kTextRight},
    {u"类型", kColumnText, false, false, 0},
    {u"年代", kColumnText, false, false, 0},
    {u"评分", kColumnImage, true, true, 0},
    {u"心情指数", kColumnText, false, false, 0},
    {u"聆听情景", kColumnText, false, false, 0},
    {u"音量修正", kColumnText, false, false, 0},
    {u"均衡器", kColumnText, false, false, 0},
};
constexpr int kFixedWidths[PlaylistWindowSettings::kColumns] = {22, 32, 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0};

std::u16string Number(int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

std::u16string UnplayableHint(UnplayableReason reason) {
  switch (reason) {
    case UnplayableReason::kFileMissing: return u"无法播放：文件不存在";
    case UnplayableReason::kUndecodable: return u"无法播放：无法解码";
    default: return u"无法播放";
  }
}

namespace {

int IconFor(const ListedEntry& e, bool matched) {
  if (matched) return kIconSearch;
  if (e.unplayable) return kIconCross;
  if (e.playing) return kIconPlay;
  if (!e.package.empty()) return kIconArchive;
  return -1;
}

}  // namespace

// --- what the lists show -------------------------------------------------------------------

// The playing list's rows (view 0); unknown lengths go to the duration scan.
class PlaylistWindow::NowPlayingSource : public RowSource {
 public:
  explicit NowPlayingSource(PlaylistWindow& window) : window_(window) {}
  int RowCount() const override { return window_.manager().PlayingList().Count(); }
  void Rows(int first, std::vector<RowLook>& looks) const override {
    std::vector<TrackItem> unknown;
    const int mode = PlaylistEntry::GlobalDisplayMode();
    window_.manager().PlayingList().WithEntries([&](const std::vector<ListedEntry*>& entries) {
      for (size_t i = 0; i < looks.size(); ++i) {
        const size_t at = static_cast<size_t>(first) + i;
        RowLook& look = looks[i];
        if (at >= entries.size()) {
          look = RowLook();
          continue;
        }
        const ListedEntry& e = *entries[at];
        look.icon = IconFor(e, window_.marks_.Matches(e));
        BuildDisplayTextInto(e, mode, look.text);
        look.duration_ms = e.time >= 0 ? e.time : -1;
        look.selected = e.selected;
        look.highlight = e.playing;
        if (e.unplayable) look.hint = UnplayableHint(e.unplayable_reason);
        if (e.time < 0) unknown.push_back(e);
      }
    });
    // Outside the list's lock: the scan takes its own.
    for (const TrackItem& item : unknown) EnqueueDuration(item);
  }

 private:
  PlaylistWindow& window_;
};

// The managed lists (view 1, left): the playing one highlighted with its icon,
// the edited one selected.
class PlaylistWindow::ListsSource : public RowSource {
 public:
  explicit ListsSource(PlaylistWindow& window) : window_(window) {}
  int RowCount() const override { return window_.manager().Count(); }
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

// The edited list's table (view 1, right). The list view asks cell by cell;
// one copy of the row's entry serves all its cells.
class PlaylistWindow::TableSource : public ListRows {
 public:
  explicit TableSource(PlaylistWindow& window) : window_(window) {}
  int RowCount() const override { return window_.manager().EditingList().Count(); }
  bool RowSelected(int row) const override { return window_.manager().EditingList().IsSelected(row); }
  void RowCell(int row, int column, ListCell& cell) const override {
    if (row != row_) {
      row_ = row;
      entry_ = window_.manager().EditingList().CopyAt(row);
      if (entry_ && entry_->time < 0) EnqueueDuration(*entry_);
    }
    if (!entry_) return;
    const PlaylistEntry& e = *entry_;
    switch (column) {
      case 1: text_ = Number(int64_t{e.order} + 1); break;
      case 2: text_ = e.title; break;
      case 3: text_ = e.artist; break;
      case 4: text_ = e.album; break;
      case 5: cell.number = e.time; return;
      case 7: text_ = e.track_index > 0 ? Number(e.track_index) : std::u16string(); break;
      case 10:
        if (e.rating >= 1 && e.rating <= 5) {
          cell.image = &window_.rating_strip_;
          cell.image_cell = {0, 0, 10 * e.rating, 12};
        }
        return;
      default: return;  // the columns this window sets nothing in
    }
    // Each column its own text: the view reads them while the row paints.
    texts_[static_cast<size_t>(column)] = text_;
    cell.text = texts_[static_cast<size_t>(column)];
  }
  // A new frame or new contents: read the rows again.
  void Forget() const { row_ = -1; }

 private:
  PlaylistWindow& window_;
  mutable int row_ = -1;
  mutable std::optional<PlaylistEntry> entry_;
  mutable std::u16string text_;
  mutable std::u16string texts_[PlaylistWindowSettings::kColumns];
};

// --- the table ------------------------------------------------------------------------------

bool EntryTable::OnMouseMove(int mx, int my) {
  const bool repaint = ListView::OnMouseMove(mx, my);
  if (pressed_ && on_drag) on_drag(mx, my);
  return repaint || pressed_;
}

bool EntryTable::OnLeftUp() {
  ListView::OnLeftUp();
  if (pressed_) {
    pressed_ = false;
    SetDragging(false);
    if (on_release) on_release();
  }
  return true;
}

void EntryTable::Paint(Surface& canvas, int px, int py) {
  if (before_paint) before_paint();
  ListView::Paint(canvas, px, py);
  if (insertion_ >= 0) {
    const int ly = py + kHeaderHeight + insertion_ * kRowHeight - scroll();
    if (ly >= py + kHeaderHeight - 1 && ly <= py + height) {
      const SurfaceRect outer = canvas.Region();
      canvas.SelectRegion(px, py + kHeaderHeight, std::max(0, width - kBarThickness), std::max(0, height - kHeaderHeight));
      canvas.SetPen(0xFF000000u | (TheOptions().color_click & 0xFFFFFFu));
      canvas.FillRect(px, ly - 1, width - kBarThickness, 2);
      canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
    }
  }
}

void EntryTable::SetInsertionLine(int before) {
  if (before == insertion_) return;
  insertion_ = before;
  if (owner()) owner()->SetDirty();
}

int EntryTable::GapAt(int ly) const {
  const int rows_h = std::max(1, height - kHeaderHeight);
  // The row under the pointer; the caller clamps it to the count.
  return (std::clamp(ly - kHeaderHeight, 0, rows_h - 1) + scroll()) / kRowHeight;
}

int EntryTable::RowAtClamped(int ly) const {
  const int rows_h = std::max(1, height - kHeaderHeight);
  return (std::clamp(ly - kHeaderHeight, 0, rows_h - 1) + scroll()) / kRowHeight;
}

// --- the window ------------------------------------------------------------------------------

std::u16string EntryMenuTitle(std::u16string_view title) {
  std::u16string shown(title.substr(0, 32));
  if (title.size() > 32) shown += u"...";
  return u"『 " + shown + u" 』";
}

std::u16string StatusText(int count, int64_t total_seconds) {
  char16_t duration[24];
  const size_t n = FormatDuration(std::max<int64_t>(0, total_seconds) * 1000, duration);
  return Number(count) + u"   -   " + std::u16string(duration, n);
}

PlaylistWindow::PlaylistWindow()
    : now_source_(std::make_unique<NowPlayingSource>(*this)),
      lists_source_(std::make_unique<ListsSource>(*this)),
      table_source_(std::make_unique<TableSource>(*this)),
      now_rows_(this, 0, 0, kDefaultWidth, 200),
      lists_rows_(this, 0, 0, kDefaultPaneWidth, 200),
      search_(this, 38, 0, 200, 18),
      previous_list_(this, 4, 0, &WindowButtonImage(), SurfaceRect{8 * 13, 13, 13, 13}, u"前一列表"),
      next_list_(this, 20, 0, &WindowButtonImage(), SurfaceRect{7 * 13, 13, 13, 13}, u"后一列表") {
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
  services.edit_tags = [this](Playlist& list, int entry) { OpenTagEditor(list, entry); };

  // Rating stars for the table: five filled stars side by side.
  rating_strip_.Create(50, 12, true);
  rating_strip_.FillRaw(0);
  Surface& stars = RatingImage();
  for (int i = 0; i < 5; ++i) {
    stars.SelectRegion(0, 0, 10, 12);
    rating_strip_.Blit(stars, i * 10, 0, true);
  }
  stars.SelectAll();

  now_rows_.name = "now_rows", lists_rows_.name = "lists", search_.name = "search";
  previous_list_.name = "previous_list", next_list_.name = "next_list";
  static const char16_t* const kViewTips[] = {u"正在播放", u"列表管理", u"目录列表", u"智能列表"};
  static const int kViewIcons[] = {kIconPlay, kIconList, kIconFolder, kIconStar};
  for (int i = 0; i < 4; ++i) {
    const SurfaceRect cell{kViewIcons[i] % 11 * 15, kViewIcons[i] / 11 * 15, 15, 15};
    view_buttons_.push_back(std::make_unique<IconButton>(this, 0, 0, &IconButtonImage(), cell, kViewTips[i]));
    view_buttons_.back()->name = "view." + std::to_string(i);
  }
  view_buttons_[0]->on_click = [this] { SetView(kNowPlaying); };
  view_buttons_[1]->on_click = [this] { SetView(kManagement); };
  // No view stands behind these two yet: they say so rather than do nothing silently.
  view_buttons_[2]->on_click = [this] { ShowMessage(u"目录列表 暂未开放", 2000); };
  view_buttons_[3]->on_click = [this] { ShowMessage(u"智能列表 暂未开放", 2000); };

  previous_list_.on_click = [this] {
    PlaylistManager& m = manager();
    const int to = m.AdjacentList(m.PlayingIndex(), -1);
    if (to < 0) return;
    SwitchPlaying(to);
    ShowHint(this, previous_list_.tool_tip, 1000);
  };
  next_list_.on_click = [this] {
    PlaylistManager& m = manager();
    const int to = m.AdjacentList(m.PlayingIndex(), 1);
    if (to < 0) return;
    SwitchPlaying(to);
    ShowHint(this, next_list_.tool_tip, 1000);
  };

  search_.on_text_changed = [this] { SearchChanged(); };
  search_.on_enter = [this] { FindNext(1); };
  search_.on_escape = [this] { EndSearch(); };
  search_.on_find_next = [this] { FindNext(1); };
  search_.on_find_previous = [this] { FindNext(-1); };
  search_.on_close_search = [this] { EndSearch(); };

  now_rows_.on_press = [this](int row) { PressRow(manager().PlayingList(), row); };
  now_rows_.on_drag = [this](int row, int gap) { DragRow(manager().PlayingList(), row, gap); };
  now_rows_.on_release = [this] { ReleaseRow(manager().PlayingList()); };
  now_rows_.on_double_click = [this](int row) { PlayEntry(manager().PlayingList(), row); };
  lists_rows_.on_press = [this](int row) { PressListRow(row); };
  lists_rows_.on_drag = [this](int row, int gap) { DragListRow(row, gap); };
  lists_rows_.on_release = [this] { ReleaseListRow(); };
  lists_rows_.on_double_click = [this](int row) {
    if (row < 0) return;
    SwitchPlaying(row);
    Playlist& list = manager().PlayingList();
    PlayEntry(list, std::max(0, list.CurrentIndex()));
  };
}

PlaylistWindow::~PlaylistWindow() {
  if (rename_box_) rename_box_->on_focus_lost = nullptr;
  if (tag_editor_ && TheWindows().tag_editor == tag_editor_.get()) TheWindows().tag_editor = nullptr;
  tag_editor_.reset();
  if (TheWindows().playlist == this) TheWindows().playlist = nullptr;
}

void PlaylistWindow::OpenTagEditor(Playlist& list, int entry) {
  if (!tag_editor_) {
    tag_editor_ = std::make_unique<TagEditor>();
    tag_editor_->Create(this);
    tag_editor_->on_confirmed = [this] { Rebuild(); };
    TheWindows().tag_editor = tag_editor_.get();
  }
  if (tag_editor_->busy()) return;  // still reading the tags of the last one
  // The editor names the list by its id: switching lists meanwhile does not
  // send the edit elsewhere.
  PlaylistManager& m = manager();
  const int id = &list == &m.PlayingList() ? m.PlayingId() : &list == &m.EditingList() ? m.EditingId() : 0;
  if (tag_editor_->Edit(list, entry, id)) tag_editor_->Open(true);
}

PlaylistManager& PlaylistWindow::manager() const {
  PlaylistManager* m = TheWindows().manager;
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
  if (r.w <= 0 || r.h <= 0) {
    // Below the main window, at least as wide as it, frames touching (so it is docked).
    const WindowRect& main = TheWindowSettings().main.rect;
    const ScreenRect c = ClientBelow({main.x, main.y, main.w, main.h}, std::max(main.w, kDefaultWidth), kDefaultHeight);
    r = {c.x, c.y, c.w, c.h};
  }
  GuiWindow::Create(owner, r.x - kMarginX, r.y - kMarginY, std::max(r.w, 260), std::max(r.h, 160));
  PlaylistEntry::SetGlobalDisplayMode(TheOptions().playlist_display_style);
  now_rows_.SetSource(now_source_.get());
  lists_rows_.SetSource(lists_source_.get());
  Layout();
  SetView(s.bar);  // the view the window was left in
  Rebuild();
}

void PlaylistWindow::SaveSettings() const {
  PlaylistWindowSettings& s = TheWindowSettings().playlist;
  s.rect = {screen_rect_.x + kMarginX, screen_rect_.y + kMarginY, client_rect_.w, client_rect_.h};
  if (native()) s.show = IsVisible();  // it opens again at the next start
  s.reflect = reflection();
  s.topmost = topmost();
  s.bar = view_;
  s.barw = lists_rows_.width;
  if (table_) {
    const std::vector<ListColumn>& columns = table_->columns();
    for (size_t i = 0; i < columns.size() && i < s.grid.size(); ++i) {
      // A column hidden although shown by default keeps its width, stored negative.
      if (!kColumns[i].fixed)
        s.grid[i] = columns[i].visible || !kColumns[i].shown ? columns[i].width : -columns[i].width;
    }
  }
}

std::vector<ListColumn> PlaylistWindow::TableColumns() const {
  const PlaylistWindowSettings& s = TheWindowSettings().playlist;
  std::vector<ListColumn> columns;
  for (int i = 0; i < PlaylistWindowSettings::kColumns; ++i) {
    const ColumnDefault& d = kColumns[i];
    ListColumn c;
    c.kind = d.kind;
    c.title = d.title;
    const int stored = s.grid[static_cast<size_t>(i)];
    c.width = d.fixed ? kFixedWidths[i] : std::clamp(std::abs(stored), 16, 600);
    // Shown as by default; a width stored as 0 or below hides a column.
    c.visible = d.shown && (d.fixed || stored > 0);
    c.format = kTextSingleLine | kTextVCentre | kTextEndEllipsis | d.align;
    columns.push_back(std::move(c));
  }
  return columns;
}

void PlaylistWindow::Layout() {
  const int W = client_rect_.w, H = client_rect_.h;
  if (W <= 0 || H <= 0) return;
  const int list_h = std::max(0, H - kBarHeight - kStatusHeight);
  now_rows_.SetShown(view_ == kNowPlaying);
  const int panel_h = std::min(kPanelHeight, list_h);
  now_rows_.SetBounds(0, panel_h, W, list_h - panel_h);
  const int pane_w = std::clamp(TheWindowSettings().playlist.barw > 0 ? TheWindowSettings().playlist.barw : kDefaultPaneWidth,
                                60, std::max(60, W / 2));
  lists_rows_.SetShown(view_ == kManagement);
  lists_rows_.SetBounds(0, 0, pane_w, list_h);
  const int table_x = pane_w + 4, table_w = std::max(40, W - table_x);
  // The table (with its scroll bar) exists only while its view is shown; a
  // new size moves and resizes it.
  if (view_ != kManagement) {
    table_.reset();
  } else if (table_) {
    table_->SetGeometry(table_x, 0, table_w, list_h);
  } else {
    table_ = std::make_unique<EntryTable>(this, table_x, 0, table_w, list_h, TableColumns(), true);
    table_->name = "table";
    table_->SetRows(table_source_.get());
    table_->before_paint = [this] { table_source_->Forget(); };
    table_->on_row_down = [this](int row, int) {
      FocusPane(kTablePane);
      if (row < 0) {
        manager().EditingList().ClearSelection();
        table_->RowsChanged();
        return;
      }
      table_->pressed_ = true;
      table_->SetDragging(true);
      PressRow(manager().EditingList(), row);
    };
    table_->on_drag = [this](int mx, int my) {
      // Over the lists pane: the rows would be copied into the list there.
      const int wx = table_->x + mx, wy = table_->y + my;
      int target = -1;
      if (row_mode_ == 1 && wx >= lists_rows_.x && wx < lists_rows_.x + lists_rows_.width) {
        target = lists_rows_.RowAt(wy - lists_rows_.y);
        if (target == manager().EditingIndex()) target = -1;
      }
      if (target != drag_list_target_) {
        drag_list_target_ = target;
        dirty_ = true;
      }
      DragRow(manager().EditingList(), table_->RowAtClamped(my), target >= 0 ? -1 : table_->GapAt(my));
    };
    table_->on_release = [this] {
      if (drag_list_target_ >= 0) {
        const int target = drag_list_target_;
        drag_list_target_ = -1;
        row_mode_ = 0;
        table_->SetInsertionLine(-1);
        DropRowsOnList(target);
        return;
      }
      ReleaseRow(manager().EditingList());
    };
    table_->on_row_double_click = [this](int row) {
      SwitchPlaying(manager().EditingIndex());
      PlayEntry(manager().PlayingList(), row);
    };
  }

  const int bar_y = H - kBarHeight;
  previous_list_.x = 4, previous_list_.y = bar_y + 5;
  next_list_.x = 19, next_list_.y = bar_y + 5;
  const int views_x = W - 4 * 17 - 2;
  for (int i = 0; i < 4; ++i) {
    view_buttons_[static_cast<size_t>(i)]->x = views_x + i * 17;
    view_buttons_[static_cast<size_t>(i)]->y = bar_y + 4;
  }
  // The search box: its edit part, then its three buttons 15 pixels apart.
  const int search_x = 38, search_w = std::max(90, views_x - 8 - search_x);
  search_.x = search_x, search_.y = bar_y + 3;
  search_.width = search_w - 50, search_.height = 18;
  const int by = search_.y + (18 - 13) / 2, bx = search_x + search_w - 46;
  search_.previous_button().x = bx, search_.previous_button().y = by;
  search_.next_button().x = bx + 15, search_.next_button().y = by;
  search_.close_button().x = bx + 30, search_.close_button().y = by;
  // The drop zones: over the lists the rows add and the lists pane (or the
  // rows' bottom strip) makes a new list; the bar adds.
  const int create_h = std::min(list_h, kCreateZoneHeight), pane_right = lists_rows_.x + lists_rows_.width;
  if (view_ == kManagement)
    drops_.Layout({pane_right, 0, W - pane_right, list_h}, {0, 0, pane_right, list_h}, {0, list_h, W, H - list_h});
  else
    drops_.Layout({0, 0, W, list_h - create_h}, {0, list_h - create_h, W, create_h}, {0, list_h, W, H - list_h});
  if (rename_box_) EndRename(true);
  dirty_ = true;
}

void PlaylistWindow::SetView(int view) {
  view = view == kManagement ? kManagement : kNowPlaying;
  if (view == view_) return;
  if (rename_box_) EndRename(true);
  EndSearch();
  view_ = view;
  if (view_ == kManagement) {
    PlaylistManager& m = manager();
    if (m.EditingIndex() < 0 && m.PlayingIndex() >= 0) m.SetEditing(m.PlayingIndex());
    pane_ = kTablePane;
  }
  cursor_row_ = -1;
  Layout();
  Rebuild();
}

void PlaylistWindow::FocusPane(int pane) {
  if (view_ != kManagement || pane == pane_) return;
  pane_ = pane;
  dirty_ = true;
}

void PlaylistWindow::Rebuild() {
  now_rows_.RowsChanged();
  lists_rows_.RowsChanged();
  if (table_) {
    table_source_->Forget();
    table_->RowsChanged();
  }
  RefreshTips();
  dirty_ = true;
}

void PlaylistWindow::FillTable() {
  // Every unknown length of the edited list goes to the scan once it is shown.
  Playlist& list = manager().EditingList();
  std::vector<TrackItem> unknown;
  list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (const ListedEntry* e : entries)
      if (e->time < 0) unknown.push_back(*e);
  });
  for (const TrackItem& item : unknown) EnqueueDuration(item);
  if (table_) {
    table_source_->Forget();
    table_->RowsChanged();
  }
  lists_rows_.RowsChanged();
}

void PlaylistWindow::RefreshTips() {
  // The tips name the lists the buttons would switch to.
  PlaylistManager& m = manager();
  const std::vector<PlaylistDescriptor> lists = m.Descriptors();
  const int playing = m.PlayingIndex();
  auto tip = [&](const char16_t* base, int step) {
    std::u16string text = base;
    const int to = m.AdjacentList(playing, step);
    if (to >= 0 && to < static_cast<int>(lists.size())) text += u": " + lists[static_cast<size_t>(to)].title;
    return text;
  };
  previous_list_.tool_tip = tip(u"前一列表", -1);
  next_list_.tool_tip = tip(u"后一列表", 1);
  previous_list_.enabled = next_list_.enabled = lists.size() >= 2;
}

std::u16string PlaylistWindow::Status() {
  Playlist& list = ShownList();
  return StatusText(list.Count(), list.TotalSeconds());
}

void PlaylistWindow::ShowMessage(std::u16string text, int ms) {
  message_ = std::move(text);
  message_until_ms_ = GuiClock().NowMs() + ms;
  dirty_ = true;
  WakeGuiTick();
}

void PlaylistWindow::StepMessage() {
  // The message fades in over the status line and the status fades back after it.
  const bool on = !message_.empty() && GuiClock().NowMs() < message_until_ms_;
  const int target = on ? 255 : 0;
  if (message_level_ == target) {
    if (!on && !message_.empty()) message_.clear();
    return;
  }
  message_level_ = on ? std::min(255, message_level_ + 51) : std::max(0, message_level_ - 51);
  if (message_level_ == 0 && !on) message_.clear();  // faded out: gone
  dirty_ = true;
}

// --- messages ---------------------------------------------------------------------------------

intptr_t PlaylistWindow::OnMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case MSG_COMMAND:
      RunCommand(static_cast<int>(lparam));
      break;
    case MSG_ENTRY_CHANGED:
      Rebuild();
      break;
    case MSG_ENTRIES_ADDED:
      // The view follows a running addition to the list it shows: its last
      // entry alone is selected (an addition to another list leaves it be).
      if (view_ == kNowPlaying && (wparam == 0 || wparam == reinterpret_cast<uintptr_t>(&manager().PlayingList()))) {
        Playlist& list = manager().PlayingList();
        const int last = list.Count() - 1;
        if (last >= 0) {
          gestures_.SelectOnly(list, last);
          now_rows_.RowsChanged();
          now_rows_.ScrollIntoView(last);
        }
      }
      Rebuild();
      break;
    case MSG_DURATION:
      ShownList().InvalidateTotal();
      Rebuild();
      break;
    case MSG_ADDER_BUSY:
      if (!loading_) loading_tick_ = -1;  // it counts from the next tick on
      loading_ = true;
      if (rename_box_) EndRename(true);
      dirty_ = true;
      WakeGuiTick();
      break;
    case MSG_ADDER_IDLE:
      loading_ = false;
      FillTable();
      Rebuild();
      break;
    case MSG_PICTURES_CHANGED:
    case MSG_DOWNLOAD_TAGS:
    case MSG_DOWNLOAD_PICTURE:
    case MSG_PLAYER_SWITCHING:
      dirty_ = true;
      break;
    default:
      break;
  }
  if (dirty_) WakeGuiTick();
  return 0;
}

// --- mouse ------------------------------------------------------------------------------------

void PlaylistWindow::OnNativeMouse(const MouseInput& input) {
  mouse_modifiers_ = input.modifiers;
  // While the worker adds files the window only draws: presses and the wheel
  // go nowhere (a release still ends what was started before).
  if (loading_ && (input.action == MouseAction::kPress || input.action == MouseAction::kWheel)) {
    const int cx = input.x - client_rect_.x, cy = input.y - client_rect_.y;
    if (cx >= 0 && cy >= 0 && cx < client_rect_.w && cy < client_rect_.h) return;
  }
  if (input.action == MouseAction::kMove && drops_.End()) dirty_ = true;  // no files come with a plain move
  GuiWindow::OnNativeMouse(input);
}

void PlaylistWindow::PressRow(Playlist& list, int row) {
  if (rename_box_) EndRename(true);
  row_moved_ = false;
  drag_gap_ = -1;
  if (row < 0) {
    list.ClearSelection();
    row_mode_ = 0;
    Rebuild();
    return;
  }
  const bool ctrl = mouse_modifiers_ & kModCtrl, shift = mouse_modifiers_ & kModShift;
  pressed_row_ = row;
  cursor_row_ = row;
  if (ctrl || shift) {
    gestures_.Click(list, row, ctrl, shift);
    row_mode_ = 0;
  } else if (list.IsSelected(row)) {
    row_mode_ = 1;  // the selection will move
  } else {
    gestures_.SelectOnly(list, row);
    row_mode_ = 2;  // a range from here
  }
  Rebuild();
}

void PlaylistWindow::DragRow(Playlist& list, int row, int gap) {
  if (row_mode_ == 0 || row < 0) return;
  if (row != pressed_row_) row_moved_ = true;
  if (row_mode_ == 1) {
    drag_gap_ = gap;
    if (view_ == kNowPlaying) now_rows_.SetInsertionLine(row_moved_ ? gap : -1);
    else if (table_) table_->SetInsertionLine(row_moved_ && gap >= 0 ? std::min(gap, list.Count()) : -1);
  } else {
    // Exactly the rows from the pressed one to the one under the pointer.
    const int a = std::min(pressed_row_, row), b = std::max(pressed_row_, row);
    list.WithEntriesMutable([&](std::vector<ListedEntry*>& entries) {
      for (int i = 0; i < static_cast<int>(entries.size()); ++i) entries[static_cast<size_t>(i)]->selected = i >= a && i <= b;
    });
    Rebuild();
  }
}

void PlaylistWindow::ReleaseRow(Playlist& list) {
  const int mode = std::exchange(row_mode_, 0);
  now_rows_.SetInsertionLine(-1);
  if (table_) table_->SetInsertionLine(-1);
  if (mode == 1) {
    if (row_moved_ && drag_gap_ >= 0) list.MoveSelectedBefore(std::clamp(drag_gap_, 0, list.Count()));
    else gestures_.SelectOnly(list, pressed_row_);
  } else if (mode == 2 && !row_moved_) {
    gestures_.SelectOnly(list, pressed_row_);
  }
  Rebuild();
}

void PlaylistWindow::PressListRow(int row) {
  if (rename_box_) EndRename(true);
  FocusPane(kListsPane);
  list_pressed_ = row;
  list_moved_ = false;
  list_gap_ = -1;
  if (row < 0) return;
  PlaylistManager& m = manager();
  if (m.EditingIndex() != row) {
    m.SetEditing(row);
    m.SelectOnly(row);
    FillTable();
  }
  Rebuild();
}

void PlaylistWindow::DragListRow(int row, int gap) {
  if (list_pressed_ < 0) return;
  if (row != list_pressed_) list_moved_ = true;
  list_gap_ = gap;
  lists_rows_.SetInsertionLine(list_moved_ ? gap : -1);
}

void PlaylistWindow::ReleaseListRow() {
  lists_rows_.SetInsertionLine(-1);
  if (list_pressed_ >= 0 && list_moved_ && list_gap_ >= 0) {
    const int at = manager().MoveEditingBefore(list_gap_);
    if (at >= 0) manager().SelectOnly(at);
    Rebuild();
  }
  list_pressed_ = -1;
}

void PlaylistWindow::DropRowsOnList(int index) {
  PlaylistManager& m = manager();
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
    e.order = target.Count();
    const int at = target.Append(e, true);
    if (at >= 0) gestures_.Select(target, at);
  }
  FillTable();
  Rebuild();
}

bool PlaylistWindow::InRatingArea(int x, int y) const {
  if (view_ != kNowPlaying) return false;
  const int cx = x - client_rect_.x, cy = y - client_rect_.y;
  const int right = client_rect_.w;
  return cx >= right - 76 && cx < right - 10 && cy >= 53 && cy < 71 && now_rows_.y >= 71;
}

bool PlaylistWindow::OnMouseMove(int x, int y) {
  bool repaint = GuiWindow::OnMouseMove(x, y);
  const bool over = enabled_ && !loading_ && InRatingArea(x, y) && manager().PlayingList().Count() > 0;
  if (over != over_rating_) {
    over_rating_ = over;
    if (over) ShowHint(this, u"歌曲评分", 1000);
    repaint = true;
  }
  return repaint;
}

void PlaylistWindow::OnWheel(int delta) {
  Playlist& list = manager().PlayingList();
  if (!InRatingArea(mouse_x_, mouse_y_) || list.Count() == 0) {
    GuiWindow::OnWheel(delta);
    return;
  }
  // One star per notch on the current entry, kept within 0 to 5.
  int current = -1;
  int rating = 0;
  list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0 && current < 0; --i)
      if (entries[static_cast<size_t>(i)]->playing) current = i, rating = entries[static_cast<size_t>(i)]->rating;
  });
  if (current < 0) return;
  list.SetRating(current, static_cast<int16_t>(std::clamp(rating + delta / 120, 0, 5)));
  list.SetModified(true);
  Rebuild();
}

bool PlaylistWindow::OnRightUp() {
  if (loading_) return false;
  ShowContextMenu();
  return true;
}

// --- keys -------------------------------------------------------------------------------------

void PlaylistWindow::OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) {
  if (loading_) return;
  // Typing into the search field or a list's name is theirs alone, also the
  // Enter or Escape that ends it (and moves the focus away).
  key_for_field_ = focused_widget_ == &search_ || (rename_box_ && focused_widget_ == rename_box_.get());
  GuiWindow::OnNativeKeyDown(key, modifiers, repeat);
  key_for_field_ = false;
}

void PlaylistWindow::OnKeyDown(uint32_t key, uint32_t flags) {
  if (loading_ || key_for_field_) return;
  const bool ctrl = flags & kModCtrl, alt = flags & kModAlt, shift = flags & kModShift;
  if (key == kVkTab) {
    if (!ctrl && !alt) SetView(view_ == kNowPlaying ? kManagement : kNowPlaying);
    (void)shift;  // both directions lead to the other view
    return;
  }
  if (key == kVkF2) {
    RunCommand(kListRename);
    return;
  }
  if (view_ == kManagement) {
    if (key == kVkLeft) return FocusPane(kListsPane);
    if (key == kVkRight) return FocusPane(kTablePane);
    if (pane_ == kListsPane) return ListsKey(key);
    return RowKey(manager().EditingList(), key, flags);
  }
  RowKey(manager().PlayingList(), key, flags);
}

void PlaylistWindow::RowKey(Playlist& list, uint32_t key, uint32_t flags) {
  (void)flags;
  const int count = list.Count();
  const int page = view_ == kNowPlaying || !table_ ? now_rows_.PageRows() : std::max(1, table_->PageRows());
  int from = cursor_row_;
  if (from < 0 || from >= count || !list.IsSelected(from)) from = list.LastSelected();
  switch (key) {
    case kVkEnter: {
      const int row = list.LastSelected() >= 0 ? list.LastSelected() : list.CurrentIndex();
      if (view_ == kManagement) SwitchPlaying(manager().EditingIndex());
      PlayEntry(view_ == kManagement ? manager().PlayingList() : list, row);
      return;
    }
    case kVkEscape:
      list.ClearSelection();
      Rebuild();
      return;
    case kVkDelete: RunCommand(kListRemoveSelected); return;
    case kVkUp: SelectSingle(list, from < 0 ? 0 : from - 1); return;
    case kVkDown: SelectSingle(list, from < 0 ? 0 : from + 1); return;
    case kVkPrior: SelectSingle(list, from < 0 ? 0 : from - page); return;
    case kVkNext: SelectSingle(list, from < 0 ? 0 : from + page); return;
    case kVkHome: SelectSingle(list, 0); return;
    case kVkEnd: SelectSingle(list, count - 1); return;
    default: return;
  }
}

void PlaylistWindow::ListsKey(uint32_t key) {
  PlaylistManager& m = manager();
  const int count = m.Count(), at = m.EditingIndex();
  int to = -1;
  switch (key) {
    case kVkEnter: {
      if (at < 0) return;
      // The selected list becomes the playing list and starts.
      SwitchPlaying(at);
      Playlist& list = m.PlayingList();
      PlayEntry(list, std::max(0, list.CurrentIndex()));
      return;
    }
    case kVkDelete: RunCommand(kListDelete); return;
    case kVkUp: to = std::max(0, at - 1); break;
    case kVkDown: to = std::min(count - 1, at + 1); break;
    case kVkHome: to = 0; break;
    case kVkEnd: to = count - 1; break;
    default: return;
  }
  if (to < 0 || to == at) return;
  m.SetEditing(to);
  m.SelectOnly(to);
  lists_rows_.ScrollIntoView(to);
  FillTable();
  Rebuild();
}

void PlaylistWindow::SelectSingle(Playlist& list, int row) {
  const int count = list.Count();
  if (count == 0) return;
  row = std::clamp(row, 0, count - 1);
  gestures_.SelectOnly(list, row);
  cursor_row_ = row;
  ScrollShownIntoView(row);
  Rebuild();
}

void PlaylistWindow::ScrollShownIntoView(int row) {
  if (row < 0) return;
  if (view_ == kNowPlaying) now_rows_.ScrollIntoView(row);
  else if (table_) table_->ScrollIntoView(row);
}

void PlaylistWindow::SwitchPlaying(int index) {
  PlaylistManager& m = manager();
  if (index < 0 || index >= m.Count()) return;
  const bool switched = !m.IsPlayingList(index);
  m.SetPlaying(index);
  // A player that plays goes on with the new list's current entry; the
  // windows redraw from its messages.
  Playback().FollowPlayingList(switched);
  Rebuild();
}

void PlaylistWindow::PlayEntry(Playlist& list, int row) {
  if (row < 0 || row >= list.Count()) return;
  list.SetCurrent(row);
  Playback().PlayEntry(list, row);
  Rebuild();
}

void PlaylistWindow::OnNativeChar(char16_t code) {
  if (CurrentKeyInterceptor() || loading_) return;
  if (focused_widget_) {
    GuiWindow::OnNativeChar(code);
    return;
  }
  if (code == 1) {  // Ctrl+A
    Playlist& list = view_ == kManagement ? manager().EditingList() : manager().PlayingList();
    if (view_ == kManagement && pane_ == kListsPane) return;
    list.SelectAll();
    Rebuild();
    return;
  }
  if (code > 0x20) TypeAhead(code);
}

void PlaylistWindow::TypeAhead(char16_t key) {
  // Only while the quick search is not in use.
  if (!search_.text().empty()) return;
  if (view_ == kManagement && pane_ == kListsPane) return;
  Playlist& list = view_ == kManagement ? manager().EditingList() : manager().PlayingList();
  const int row = gestures_.TypeAhead(list, key, GuiClock().NowMs(), PlaylistEntry::GlobalDisplayMode());
  if (row < 0) return;
  cursor_row_ = row;
  ScrollShownIntoView(row);
  Rebuild();
}

// --- quick search -----------------------------------------------------------------------------

void PlaylistWindow::SearchChanged() {
  Playlist& list = view_ == kManagement ? manager().EditingList() : manager().PlayingList();
  const int count = marks_.Mark(list, search_.text(), PlaylistEntry::GlobalDisplayMode());
  search_.SetMatchCount(count);
  if (!marks_.active()) {
    Rebuild();
    return;
  }
  const int row = gestures_.SelectAround(list, 1, [this](const TrackTags& e) { return marks_.Matches(e); }, true);
  if (row >= 0) cursor_row_ = row, ScrollShownIntoView(row);
  Rebuild();
}

void PlaylistWindow::FindNext(int step) {
  Playlist& list = view_ == kManagement ? manager().EditingList() : manager().PlayingList();
  const int row = gestures_.SelectAround(list, step > 0 ? 1 : -1, [this](const TrackTags& e) { return marks_.Matches(e); });
  if (row >= 0) cursor_row_ = row, ScrollShownIntoView(row);
  Rebuild();
}

void PlaylistWindow::EndSearch() {
  const bool had = !search_.text().empty();
  search_.SetText(u"");
  search_.SetMatchCount(0);
  if (focused_widget_ == &search_) SetFocusWidget(nullptr);
  marks_.Clear();
  if (had) Rebuild();
}

void PlaylistWindow::DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const {
  GuiWindow::DescribeState(values);
  values.emplace_back("view", view_);
  values.emplace_back("pane", pane_);
  Playlist& list = const_cast<PlaylistWindow*>(this)->ShownList();
  values.emplace_back("entries", list.Count());
  values.emplace_back("selected", list.FirstSelected());
  values.emplace_back("loading", loading_ ? 1 : 0);
  values.emplace_back("renaming", renaming_);
}

// --- drops ------------------------------------------------------------------------------------

int PlaylistWindow::DropZoneAt(int x, int y) const {
  const int cx = x - client_rect_.x, cy = y - client_rect_.y;
  if (cx < 0 || cy < 0 || cx >= client_rect_.w || cy >= client_rect_.h) return kNoZone;
  return drops_.ZoneAt(cx, cy);
}

bool PlaylistWindow::OnDragOver(int x, int y) {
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
  PostWorker(kAddDrop, flags, std::move(paths));
  Rebuild();
}

void PlaylistWindow::PostWorker(int command, uint32_t flags, std::vector<std::u16string> paths) {
  FileAddWorker* worker = TheWindows().worker;
  if (!worker) return;
  // The list shown now is the target, whatever the window shows when the
  // command's turn comes. A command left while another runs waits behind it.
  if (!worker->Post(command, ShownListId(), TheWindows().base, flags, std::move(paths)))
    ShowMessage(u"正在添加文件, 请稍候");
}

// --- tick -------------------------------------------------------------------------------------

void PlaylistWindow::Tick(bool visible) {
  StepMessage();
  if (drops_.Forget(GuiClock().NowMs())) dirty_ = true;  // the drag went elsewhere
  if (rename_end_pending_) EndRename(true);
  if (loading_ && visible) {
    // The spinner counts ticks, those slept through between its pictures too.
    const int64_t index = GuiTickIndex();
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
  if (dirty_ || !AnimationsSettled() || rename_end_pending_) return GuiTickAfter(1);
  const int64_t now_ms = GuiClock().NowMs();
  const bool message_on = !message_.empty() && now_ms < message_until_ms_;
  if (message_level_ != (message_on ? 255 : 0)) return GuiTickAfter(1);  // fading
  int64_t next = WidgetsNextChangeUs();
  if (message_on) next = std::min(next, message_until_ms_ * 1000);
  next = std::min(next, drops_.ForgetAtUs());
  if (loading_) next = std::min(next, GuiTickAfter(4 - loading_frame_ % 4));
  // A pause in type-ahead ends unseen: the next key reads the clock itself.
  return next;
}

void PlaylistWindow::OnClose() {
  if (rename_box_) EndRename(true);
  HideHint();
  GuiWindow::OnClose();
}

}  // namespace lyravox
