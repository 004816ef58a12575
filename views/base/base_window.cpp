#include "views/base/base_window.h"

#include <algorithm>

#include "config/keyboard.h"
#include "config/options.h"
#include "config/window_settings.h"
#include "gfx/icon_png.h"
#include "gfx/skin_images.h"
#include "gui/gui_window.h"
#include "gui/menu_popup.h"
#include "gui/message_box.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "platform/ui/desktop.h"
#include "platform/ui/url_opener.h"
#include "views/program_events.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

constexpr size_t kTipLength = 63;

void SetMenuIcon(Menu::Item& item, int cell) {
  item.icon_sheet = &MenuIconImage();
  item.icon_cell = SurfaceRect{cell * 14, 0, 14, 14};
}

bool Shown(const GuiObject* window) { return window && window->IsVisible(); }

void Toggle(GuiWindow* window) {
  if (!window) return;
  if (window->IsVisible())
    window->OnClose();
  else
    window->Open(true);
}

// The info view has two forms. A toggle closes whichever is open and
// remembers it for the mode; with none open it opens the form the mode's
// settings remember (1 the view, 2 the small form), else in mini mode the
// small form beside the bar and in normal mode the view.
void ToggleInfoView() {
  ProgramWindows& w = TheWindows();
  ModeSwitchSettings& s = TheWindowSettings().minibar_switch;
  int32_t& remembered = w.mini_mode ? s.mini_info : s.norm_info;
  if (Shown(w.info) || Shown(w.info_mini)) {
    remembered = Shown(w.info) ? 1 : 2;
    if (Shown(w.info)) w.info->OnClose();
    if (Shown(w.info_mini)) w.info_mini->Hide();
    return;
  }
  const bool small = w.info_mini && (remembered == 2 || (remembered != 1 && w.mini_mode));
  if (small)
    w.info_mini->Show(true);
  else if (w.info)
    w.info->Open(true);
}

}  // namespace

std::u16string TrayTip(const PlaylistEntry* current) {
  std::u16string tip = u"Lyravox";
  if (current) {
    tip += u" - ";
    if (!current->artist.empty()) tip += current->artist + u" - ";
    tip += current->title;
  }
  if (tip.size() > kTipLength) tip.resize(kTipLength);
  return tip;
}

BaseWindow::BaseWindow() { Subscribe(); }

namespace {

// What the player and the workers report may change what the windows read:
// the snapshot is read afresh first, then the base window's own part runs.
template <typename Event>
Subscription AfterChange(std::function<void(const Event&)> then = {}) {
  return Events<Event>().Subscribe([then = std::move(then)](const Event& e) {
    NowPlayingChanged();
    if (then) then(e);
  });
}

}  // namespace

void BaseWindow::Subscribe() {
  auto all_dirty = [this] {
    for (GuiObject* window : Windows()) window->SetDirty();
  };
  std::vector<Subscription>& s = subscriptions_;
  s.push_back(AfterChange<ArchiveProgress>());
  s.push_back(AfterChange<EntryChanged>([this](const EntryChanged&) { UpdateTrayTip(); }));
  s.push_back(AfterChange<EntriesAdded>());
  s.push_back(AfterChange<DurationMeasured>());
  s.push_back(AfterChange<AdderState>());
  s.push_back(AfterChange<LyricsLoaded>());
  s.push_back(AfterChange<PicturesChanged>());
  s.push_back(AfterChange<TagsDownloaded>([this](const TagsDownloaded&) { UpdateTrayTip(); }));
  // The lookup was reset: the views read the stored file now.
  s.push_back(AfterChange<LyricsDownloaded>([all_dirty](const LyricsDownloaded&) {
    Events<LyricsLoaded>().Publish({});
    all_dirty();
  }));
  s.push_back(AfterChange<PlayerState>());
  s.push_back(AfterChange<PlayerSwitching>([all_dirty](const PlayerSwitching&) { all_dirty(); }));
  s.push_back(AfterChange<NewVersionFound>([this](const NewVersionFound&) { AskAboutUpdate(); }));
  s.push_back(AfterChange<ProgramCommand>([this](const ProgramCommand& c) { OnCommand(c.command); }));
  s.push_back(Events<GlobalKeyAction>().Subscribe([this](const GlobalKeyAction& k) { OnKeyAction(k.action); }));
}

void BaseWindow::OnCommand(intptr_t command) {
  ProgramWindows& w = TheWindows();
  switch (command) {
    case kCmdPlay:
      // An empty list asks for files instead.
      if (const NowPlaying& now = Now(); !now.list || now.list->Count() == 0)
        OpenFileDialog();
      else
        Playback().Play();
      break;
    case kCmdPause: Playback().Pause(); break;
    case kCmdStop: Playback().Stop(); break;
    case kCmdPrevious: Playback().Previous(); break;
    case kCmdNext: Playback().Next(); break;
    case kCmdExit:
      if (w.exit_program) w.exit_program();
      break;
    case kCmdOpenFiles:
      OpenFileDialog();
      break;
    case kCmdSettings:
      Toggle(w.settings);
      break;
    case kCmdTogglePlaylist:
      Toggle(w.playlist);
      break;
    case kCmdToggleInfo:
      ToggleInfoView();
      break;
    case kCmdToggleShuffle:
      Playback().SetRandom(!Now().random);
      PlayerSettingsChanged();
      break;
    case kCmdRepeatOff:
    case kCmdRepeatAll:
    case kCmdRepeatOne:
      Playback().SetRepeat(static_cast<int32_t>(command - kCmdRepeatOff));
      PlayerSettingsChanged();
      break;
    case kCmdWebSite:
      OpenUrlInBrowser(kWebSiteUrl);
      break;
    default:
      break;
  }
}

void BaseWindow::OpenFileDialog() {
  ProgramWindows& w = TheWindows();
  // The worker runs the dialog; while it is busy with another job the request
  // waits its turn. The files go to the played list (whatever the playlist
  // window shows), which they replace only when the settings say so.
  if (!w.worker || !w.manager) return;
  w.worker->Post(kAddOpenFiles, w.manager->PlayingId(),
                 kOpenTitled | (TheOptions().clear_playinglist_when_open ? kOpenClearFirst : 0));
}

void BaseWindow::OnKeyAction(int action) {
  ProgramWindows& w = TheWindows();
  if (!w.playback) return;
  NowPlayingChanged();
  switch (action) {
    case kActionPlayPause: PostCommand(Now().playing() ? kCmdPause : kCmdPlay); break;
    case kActionStop: PostCommand(kCmdStop); break;
    case kActionPrevious: PostCommand(kCmdPrevious); break;
    case kActionNext: PostCommand(kCmdNext); break;
    case kActionOpenFiles: OpenFileDialog(); break;
    case kActionMute:
      Playback().SetMute(!Now().mute);
      if (w.mute_changed) w.mute_changed();
      PlayerSettingsChanged();
      break;
    case kActionVolumeDown:
    case kActionVolumeUp: {
      const int delta = action == kActionVolumeUp ? 120 : -120;
      if (w.volume_wheel)
        w.volume_wheel(delta);
      else
        WheelVolume(delta);
      break;
    }
    default:
      break;
  }
}

// --- tray ------------------------------------------------------------------------

bool BaseWindow::AddTrayIcon() {
  const std::optional<std::string> png = IconPng("APPICON", 48);
  if (!png) return false;
  if (!tray_.Show(*png, TrayTip(nullptr), [this](TrayIcon::Click click) { OnTrayClick(click); })) return false;
  UpdateTrayTip();
  TrayIcon::WatchHost([this] {
    UpdateTaskbarEntry();
    // Windows hidden behind an icon that went away would be lost.
    if (!tray_.visible()) ShowAll();
  });
  return true;
}

void BaseWindow::UpdateTaskbarEntry() {
  const ProgramWindows& w = TheWindows();
  const bool entry = !tray_.visible();
  GuiObject* leading = w.mini_mode ? w.mini : w.main;
  for (GuiObject* window : {static_cast<GuiObject*>(w.main), w.mini}) {
    if (window && window->native()) window->native()->SetTaskbarEntry(entry && window == leading);
  }
}

void BaseWindow::BringForward() {
  ShowAll();
  const ProgramWindows& w = TheWindows();
  GuiObject* leading = w.mini_mode ? w.mini : w.main;
  BringAllToTop();
  if (leading && leading->native()) leading->native()->BringToFront();
}

void BaseWindow::UpdateTrayTip() {
  if (!tray_.shown()) return;
  const NowPlaying& now = Now();
  tray_.SetTip(TrayTip(now.entry ? &*now.entry : nullptr));
}

void BaseWindow::RemoveTrayIcon() { tray_.Remove(); }

void BaseWindow::OnTrayClick(TrayIcon::Click click) {
  const bool mini = TheWindows().mini_mode;
  switch (click) {
    case TrayIcon::Click::kLeft:
      if (!mini && !hidden_) {
        HideAll();
      } else {
        if (!mini) ShowAll();
        BringAllToTop();
      }
      break;
    case TrayIcon::Click::kContext:
      // Only on the context request: opening it on a left click as well
      // would swallow the double click.
      ShowTrayMenu();
      break;
    default:
      break;
  }
}

void BaseWindow::BuildTrayMenu(Menu& menu) const {
  const bool playing = Now().playing();
  SetMenuIcon(menu.AddItem(playing ? u"暂停" : u"播放", playing ? kCmdPause : kCmdPlay), playing ? 3 : 2);
  SetMenuIcon(menu.AddItem(u"停止", kCmdStop), 4);
  menu.AddItem(u"");
  SetMenuIcon(menu.AddItem(u"上一首", kCmdPrevious), 5);
  SetMenuIcon(menu.AddItem(u"下一首", kCmdNext), 6);
  menu.AddItem(u"");
  SetMenuIcon(menu.AddItem(u"打开歌曲文件", kCmdOpenFiles), 7);
  menu.AddItem(u"");
  Menu::Item& settings = menu.AddItem(u"软件设置", kCmdSettings);
  if (Shown(TheWindows().settings)) SetMenuIcon(settings, 0);
  menu.AddItem(u"");
  menu.AddItem(u"官方网站", kCmdWebSite);
  menu.AddItem(u"");
  menu.AddItem(u"退出 LyraVox", kCmdExit);
  menu.Layout();
}

void BaseWindow::ShowTrayMenu() {
  if (tray_menu_open_) return;  // a second right click while it is open
  tray_menu_open_ = true;
  Menu menu;
  BuildTrayMenu(menu);
  const ScreenPoint cursor = CursorPosition();
  // Right edge at the cursor, bottom 10 pixels above it.
  const int command = ShowMenu(nullptr, menu, cursor.x - menu.Width(), cursor.y - 10 - menu.Height());
  if (command >= 0) PostCommand(command);
  tray_menu_open_ = false;
}

void BaseWindow::AskAboutUpdate() {
  if (AskBox(nullptr, u"软件已有更新, 是否查看?", false)) OpenUrlInBrowser(kWebSiteUrl);
}

// --- all windows ---------------------------------------------------------------------

std::vector<GuiObject*> BaseWindow::Windows() const {
  const ProgramWindows& w = TheWindows();
  std::vector<GuiObject*> windows;
  for (GuiObject* o : {static_cast<GuiObject*>(w.main), static_cast<GuiObject*>(w.playlist),
                       static_cast<GuiObject*>(w.info), w.info_mini, w.mini, static_cast<GuiObject*>(w.tag_editor),
                       static_cast<GuiObject*>(w.browser), static_cast<GuiObject*>(w.settings)}) {
    if (o) windows.push_back(o);
  }
  return windows;
}

void BaseWindow::Minimise() {
  if (tray_.visible()) {
    HideAll();
    return;
  }
  UpdateTaskbarEntry();
  if (GuiWindow* main = TheWindows().main; main && main->native()) main->native()->Minimize();
}

void BaseWindow::HideAll() {
  if (hidden_) return;
  hidden_ = true;
  hidden_windows_.clear();
  for (GuiObject* window : Windows()) {
    if (!window->IsVisible()) continue;
    hidden_windows_.push_back(window);
    window->Hide();
  }
}

void BaseWindow::ShowAll() {
  if (!hidden_) return;
  hidden_ = false;
  const std::vector<GuiObject*> existing = Windows();
  GuiObject* main = TheWindows().main;
  for (GuiObject* window : hidden_windows_) {
    // Only windows that still exist come back; the main window takes the focus.
    if (std::find(existing.begin(), existing.end(), window) != existing.end()) window->Show(window == main);
  }
  hidden_windows_.clear();
}

void BaseWindow::BringAllToTop() {
  for (GuiObject* window : Windows()) {
    if (window->IsVisible()) window->native()->Raise();
  }
}

}  // namespace lyravox
