#include "views/playlist/playlist_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "config/options.h"
#include "gfx/skin_images.h"
#include "gui/menu_popup.h"
#include "online/lyric_service.h"
#include "platform/fs/paths.h"
#include "playlist/file_add_worker.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "playlist/random_cycle.h"
#include "views/browser/browser_window.h"
#include "views/playlist/playlist_window.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

constexpr const char16_t* kDisplayModes[] = {u"名称",          u"名称 - 歌手",       u"歌手 - 名称",
                                             u"名称 - 专辑",   u"专辑 - 名称",       u"名称 - 歌手 - 专辑",
                                             u"歌手 - 专辑 - 名称", u"专辑 - 歌手 - 名称"};

// The video search the program sends its users to (a site with Chinese music videos).
constexpr char kVideoSearchBase[] = "https://www.bilibili.com/search?keyword=";

// The file a physical delete removes: the whole archive for an archive track.
std::u16string FileOf(const PlaylistEntry& e) { return e.package.empty() ? e.path : e.package.str(); }

}  // namespace

std::u16string EntryMenuTitle(std::u16string_view title) {
  std::u16string shown(title.substr(0, 32));
  if (title.size() > 32) shown += u"...";
  return u"『 " + shown + u" 』";
}

std::string VideoSearchUrl(std::u16string_view title, std::u16string_view artist) {
  std::u16string words(title);
  if (!artist.empty()) words += u" " + std::u16string(artist);
  words += u" MV";
  return kVideoSearchBase + PercentEncodeAll(words);
}

void PlaylistCommands::BuildMenu(ContextMenu& menu, int entry) const {
  PlaylistManager& m = window_.manager();
  Playlist& list = window_.ShownList();
  const bool any = list.Count() > 0;
  menu.main.AddItem(u"添加文件", kListAddFiles);
  menu.main.AddItem(u"添加文件夹", kListAddFolder);
  menu.main.AddItem(u"添加列表", kListAddPlaylists);
  menu.main.AddItem(u"");
  menu.main.AddItem(u"删除当前播放歌曲", kListRemoveCurrent, window_.view() == PlaylistWindow::kNowPlaying && any);
  const bool selected = window_.view() == PlaylistWindow::kManagement && window_.focused_pane() == PlaylistWindow::kListsPane
                            ? m.EditingIndex() >= 0
                            : list.SelectedCount() > 0;
  menu.main.AddItem(u"删除选择的歌曲", kListRemoveSelected, selected);
  menu.main.AddItem(u"删除无法播放的歌曲", kListRemoveUnplayable, any);
  menu.main.AddItem(u"删除全部歌曲", kListRemoveAll, any);
  if (window_.view() == PlaylistWindow::kManagement) {
    menu.lists.AddItem(u"新建播放列表", kListNew);
    menu.lists.AddItem(u"删除当前播放列表", kListDelete, m.Count() > 1);
    menu.lists.AddItem(u"重命名播放列表", kListRename);
    menu.main.AddItem(u"");
    menu.main.AddItem(menu.lists.title(), 0).submenu = &menu.lists;
  } else {
    const int mode = PlaylistEntry::GlobalDisplayMode();
    for (int i = 0; i < 8; ++i) {
      Menu::Item& item = menu.display.AddItem(kDisplayModes[i], kListDisplayMode + i);
      if (i == mode) {
        item.icon_sheet = &MenuIconImage();
        item.icon_cell = SurfaceRect{0, 0, 14, 14};  // the check mark
      }
    }
    menu.display.Layout();
    menu.main.AddItem(u"");
    menu.main.AddItem(menu.display.title(), 0).submenu = &menu.display;
  }
  menu.entry_index = -1;
  if (entry >= 0) {
    if (std::optional<PlaylistEntry> e = list.CopyAt(entry)) {
      menu.entry_index = entry;
      menu.entry = Menu(EntryMenuTitle(e->title));
      menu.entry.AddItem(u"编辑歌曲信息", kListEditTags, static_cast<bool>(window_.services.edit_tags));
      menu.entry.AddItem(u"查询歌曲MV", kListVideoSearch);
      menu.entry.AddItem(u"打开歌曲文件夹", kListOpenFolder);
      menu.entry.AddItem(u"");
      menu.entry.AddItem(u"物理删除文件", kListTrashFile);
      menu.main.AddItem(menu.entry.title(), 0).submenu = &menu.entry;
    }
  }
  menu.lists.Layout();
  menu.main.Layout();
}

void PlaylistCommands::ShowMenu() {
  // The entry under the pointer, if any, is the one the entry sub-menu is about.
  const int entry = window_.EntryUnderPointer();
  Playlist& list = window_.ShownList();
  if (entry >= 0 && !list.IsSelected(entry)) {
    window_.gestures().SelectOnly(list, entry);
    window_.Rebuild();
  }
  ContextMenu menu;
  BuildMenu(menu, entry);
  context_entry_ = menu.entry_index;
  const ScreenRect& r = window_.screen_rect();
  const int command = lyravox::ShowMenu(&window_, menu.main, r.x + window_.mouse_x(), r.y + window_.mouse_y());
  if (command > 0) Run(command);
  context_entry_ = -1;
}

void PlaylistCommands::Run(int command) {
  if (window_.loading() && command != kListAddFiles && command != kListAddPlaylists && command != kListAddFolder) return;
  Playlist& list = window_.ShownList();
  // The entry commands act on the entry the menu was opened on, else on the
  // first selected one.
  const int entry = context_entry_ >= 0 ? context_entry_ : list.FirstSelected();
  switch (command) {
    case kListAddFiles: PostWorker(kAddOpenFiles, 0); break;
    case kListAddPlaylists: PostWorker(kAddPlaylists, 0); break;
    case kListAddFolder: PostWorker(kAddFolder, TheOptions().scan_package_when_add_folder ? 1 : 0); break;
    case kListRemoveCurrent:
      if (window_.view() == PlaylistWindow::kNowPlaying) RemoveCurrent();
      break;
    case kListRemoveSelected: RemoveSelected(true); break;
    case kListRemoveAll: RemoveAll(); break;
    case kListRemoveUnplayable:
      list.WithEntriesMutable([](std::vector<ListedEntry*>& entries) {
        for (ListedEntry* e : entries) e->selected = e->unplayable;
      });
      RemoveSelected(true);
      break;
    case kListNew: NewList(); break;
    case kListDelete: DeleteList(); break;
    case kListRename: RenameList(); break;
    case kListEditTags:
      if (entry >= 0 && window_.services.edit_tags) window_.services.edit_tags(list, entry);
      break;
    case kListVideoSearch: VideoSearch(entry); break;
    case kListOpenFolder: OpenEntryFolder(entry); break;
    case kListTrashFile: TrashEntryFile(entry); break;
    default:
      if (command >= kListDisplayMode && command < kListDisplayMode + 8) SetDisplayMode(command - kListDisplayMode);
      break;
  }
  window_.Rebuild();
}

// --- removals -------------------------------------------------------------------------------

void PlaylistCommands::RemoveCurrent() {
  Playlist& list = window_.manager().PlayingList();
  if (list.Count() == 0) return;
  int current = list.CurrentIndex();
  if (current < 0) current = list.CurrentIndex();  // none was marked: entry 0 is now
  list.RemoveAt(current);
  InvalidateRandomCycle();
  Playback().Stop();
  const int count = list.Count();
  if (count > 0) {
    const int now = std::min(current, count - 1);
    list.SetCurrent(now);
    window_.gestures().SelectOnly(list, now);
  }
  list.Renumber();
}

void PlaylistCommands::RemoveSelected(bool stop_and_wait) {
  Playlist& list = window_.ShownList();
  const int first = list.FirstSelected();
  if (first < 0) return;
  // CurrentIndex marks entry 0 when none is marked; the playing mark decides.
  bool current_removed = false;
  list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (const ListedEntry* e : entries)
      if (e->playing && e->selected) current_removed = true;
  });
  list.RemoveSelected();
  AfterRemoval(list, first, current_removed, stop_and_wait);
}

void PlaylistCommands::AfterRemoval(Playlist& list, int first_removed, bool current_removed, bool stop_and_wait) {
  InvalidateRandomCycle();
  const int count = list.Count();
  if (current_removed) {
    if (&list == Now().list || &list == &window_.manager().PlayingList()) Playback().Stop(stop_and_wait);
    if (count > 0) list.SetCurrent(std::min(first_removed, count - 1));
  }
  if (count > 0) {
    const int select = std::min(first_removed, count - 1);
    window_.gestures().SelectOnly(list, select);
    window_.SetCursorRow(select);
  }
  list.Renumber();
  list.InvalidateTotal();
}

void PlaylistCommands::RemoveAll() {
  Playlist& list = window_.ShownList();
  if (list.Count() == 0) return;
  // As many entries as a whole list can hold go only when the user says so,
  // as deleting the list itself asks.
  PlaylistManager& m = window_.manager();
  const int index = m.IndexOfId(window_.ShownListId());
  const std::vector<PlaylistDescriptor> lists = m.Descriptors();
  const std::u16string title = index >= 0 ? lists[static_cast<size_t>(index)].title : u"";
  const auto& confirm = window_.services.confirm;
  if (!confirm || !confirm(&window_, u"播放列表「" + title + u"」中的全部歌曲将被删除，请确认")) return;
  if (&list != &window_.ShownList()) return;  // the lists changed while the box was open
  const bool playing_list = &list == &m.PlayingList();
  list.Clear();
  InvalidateRandomCycle();
  list.InvalidateTotal();
  if (playing_list) Playback().Stop();
  window_.SetCursorRow(-1);
}

// --- lists ----------------------------------------------------------------------------------

void PlaylistCommands::NewList() {
  std::u16string name = u"新建播放列表";
  const auto& ask = window_.services.ask_text;
  if (!ask || !ask(&window_, u"输入新建播放列表名称", name) || name.empty()) return;
  PlaylistManager& m = window_.manager();
  const int index = m.NewList(name);
  if (index < 0) {
    window_.ShowMessage(u"无法创建新的播放列表");
    return;
  }
  m.SetEditing(index);
  m.SelectOnly(index);
  window_.FillTable();
}

void PlaylistCommands::DeleteList() {
  PlaylistManager& m = window_.manager();
  if (m.Count() <= 1) return;
  const int index = window_.view() == PlaylistWindow::kManagement ? m.EditingIndex() : m.PlayingIndex();
  const std::vector<PlaylistDescriptor> lists = m.Descriptors();
  if (index < 0 || index >= static_cast<int>(lists.size())) return;
  // Chinese quotation marks and punctuation around the (usually Chinese) name.
  const std::u16string text = u"播放列表「" + lists[static_cast<size_t>(index)].title + u"」将被删除，请确认";
  if (!window_.services.confirm || !window_.services.confirm(&window_, text)) return;
  // The manager makes the list now at its place the edited one, and the
  // edited one the played one when it was played; the player follows.
  m.DeleteList(index);
  Playback().FollowPlayingList(false);
  window_.FillTable();
}

void PlaylistCommands::RenameList() {
  PlaylistManager& m = window_.manager();
  if (window_.view() == PlaylistWindow::kNowPlaying) {
    // The title is edited where the lists are: the playing list in the management view.
    const int playing = m.PlayingIndex();
    if (playing < 0) return;
    m.SetEditing(playing);
    m.SelectOnly(playing);
    window_.SetView(PlaylistWindow::kManagement);
  }
  window_.lists_pane().BeginRename();
}

// --- one entry --------------------------------------------------------------------------------

void PlaylistCommands::VideoSearch(int entry) {
  const std::optional<PlaylistEntry> e = window_.ShownList().CopyAt(entry);
  if (!e) return;
  // The music-video window, where the program has one; else straight to the browser.
  if (auto* browser = static_cast<BrowserWindow*>(TheWindows().browser)) {
    browser->ShowFor(e->artist.empty() ? e->title : e->title + u" " + e->artist);
    return;
  }
  if (window_.services.open_url) window_.services.open_url(VideoSearchUrl(e->title, e->artist));
}

void PlaylistCommands::OpenEntryFolder(int entry) {
  const std::optional<PlaylistEntry> e = window_.ShownList().CopyAt(entry);
  if (!e || !window_.services.show_in_folder) return;
  if (!window_.services.show_in_folder(FileOf(*e))) window_.ShowMessage(u"无法打开歌曲文件夹");
}

void PlaylistCommands::TrashEntryFile(int entry) {
  Playlist& list = window_.ShownList();
  const std::optional<PlaylistEntry> e = list.CopyAt(entry);
  if (!e) return;
  const std::u16string file = FileOf(*e);
  const bool archive = !e->package.empty();
  const std::u16string name(NamePart(file));
  const auto& confirm = window_.services.confirm;
  if (!confirm || !confirm(&window_, u"确定要把 『 " + name + u" 』 放入回收站吗？")) return;
  // Every entry of that file: each track of the archive, or each cut of the file.
  bool current_among = false;
  list.WithEntriesMutable([&](std::vector<ListedEntry*>& entries) {
    for (ListedEntry* x : entries) {
      x->selected = archive ? x->package == file : x->package.empty() && x->path == file;
      if (x->selected && x->playing) current_among = true;
    }
  });
  // The player lets go of the file before it moves.
  if (current_among && &list == &window_.manager().PlayingList()) {
    Playback().Stop(true);
  }
  if (!window_.services.trash || !window_.services.trash(file)) {
    // Nothing is lost: the file stays, and so do its entries.
    window_.gestures().SelectOnly(list, entry);
    window_.ShowMessage(u"无法将 『 " + name + u" 』 放入回收站");
    return;
  }
  const int first = list.FirstSelected();
  list.RemoveSelected();
  AfterRemoval(list, first, current_among, false);
  window_.ShowMessage(u"『 " + name + u" 』 已放入回收站");
}

void PlaylistCommands::SetDisplayMode(int mode) {
  TheOptions().SetPlaylistDisplayStyle(mode);
  PlaylistEntry::SetGlobalDisplayMode(mode);
  // The marks were made with the old names: the search starts again when typed on.
  window_.ForgetSearchMarks();
}

void PlaylistCommands::PostWorker(int command, uint32_t flags, std::vector<std::u16string> paths) {
  FileAddWorker* worker = TheWindows().worker;
  if (!worker) return;
  // The list shown now is the target, whatever the window shows when the
  // command's turn comes. A command left while another runs waits behind it.
  if (!worker->Post(command, window_.ShownListId(), flags, std::move(paths)))
    window_.ShowMessage(u"正在添加文件, 请稍候");
}

}  // namespace lyravox
