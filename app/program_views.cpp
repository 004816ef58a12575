#include "app/program_views.h"

#include <vector>

#include "config/window_settings.h"
#include "gui/gui_window.h"
#include "views/base/base_window.h"
#include "views/info/info_view.h"
#include "views/info/mini_info_view.h"
#include "views/main/main_window.h"
#include "views/mini/mini_bar.h"
#include "views/browser/browser_window.h"
#include "views/playlist/playlist_window.h"
#include "views/settings/settings_dialog.h"
#include "views/program_windows.h"

namespace lyravox {

struct ProgramViews::Parts {
  MainWindow main;
  MiniBar mini;
  InfoView info;
  MiniInfoView info_mini;
  PlaylistWindow playlist;
  SettingsDialog settings;
  BrowserWindow browser;
};

namespace {

WindowRect ClientRectOf(const GuiWindow& window) {
  const ScreenRect r = window.screen_rect();
  const ScreenRect c = window.client_rect();
  return {r.x + GuiWindow::kMarginX, r.y + GuiWindow::kMarginY, c.w, c.h};
}

void MoveTo(GuiWindow& window, const WindowRect& client) {
  if (client.w <= 0 || client.h <= 0) return;  // nothing stored for this mode yet
  window.SetWindowRect({client.x - GuiWindow::kMarginX, client.y - GuiWindow::kMarginY,
                        client.w + 2 * GuiWindow::kMarginX, client.h + 2 * GuiWindow::kMarginY});
}

// The playlist window and the info view keep a place for each mode, and which
// of them is open in each mode (info: 0 none, 1 the view, 2 its small form).
struct ModeWindows {
  GuiWindow* playlist;
  GuiWindow* info;
  GuiObject* info_mini;

  bool Shown(GuiObject* w) const { return w && w->IsVisible(); }
  int InfoForm() const { return Shown(info) ? 1 : Shown(info_mini) ? 2 : 0; }

  // Leaves a mode: remembers what was open and where, and closes it.
  void Leave(bool mini) {
    ModeSwitchSettings& open = TheWindowSettings().minibar_switch;
    (mini ? open.mini_list : open.norm_list) = Shown(playlist) ? 1 : 0;
    (mini ? open.mini_info : open.norm_info) = InfoForm();
    StoreRects(mini);
    if (Shown(playlist)) playlist->Hide();
    if (Shown(info)) info->Hide();
    if (Shown(info_mini)) info_mini->Hide();
  }
  // Enters a mode: the windows go to that mode's places and open as they were.
  void Enter(bool mini) {
    WindowSettings& s = TheWindowSettings();
    if (playlist) MoveTo(*playlist, mini ? s.playlist.mini : s.playlist.normal);
    if (info) MoveTo(*info, mini ? s.infoshow.mini : s.infoshow.normal);
    const int list = mini ? s.minibar_switch.mini_list : s.minibar_switch.norm_list;
    const int form = mini ? s.minibar_switch.mini_info : s.minibar_switch.norm_info;
    if (playlist && list) playlist->Open(true, false);
    if (info && form == 1) info->Open(true, false);
    if (info_mini && form == 2) info_mini->Show(false);
  }
  // The places of the current mode's windows, as shutdown records them:
  // every window that has a place, open or not.
  void StoreRects(bool mini) const {
    WindowSettings& s = TheWindowSettings();
    auto placed = [](GuiWindow* w) { return w && w->native() && w->client_rect().w > 0 && w->client_rect().h > 0; };
    if (placed(playlist)) (mini ? s.playlist.mini : s.playlist.normal) = ClientRectOf(*playlist);
    if (placed(info)) (mini ? s.infoshow.mini : s.infoshow.normal) = ClientRectOf(*info);
  }
};

ModeWindows CurrentModeWindows() {
  const ProgramWindows& w = TheWindows();
  return {w.playlist, w.info, w.info_mini};
}

}  // namespace

ProgramViews::ProgramViews(BaseWindow& base) : base_(base) {}
ProgramViews::~ProgramViews() { Destroy(); }

void ProgramViews::Create() {
  if (parts_) return;
  parts_ = std::make_unique<Parts>();
  ProgramWindows& w = TheWindows();
  MainWindow& main = parts_->main;
  MiniBar& mini = parts_->mini;

  InfoView& info = parts_->info;
  MiniInfoView& info_mini = parts_->info_mini;

  main.Create(nullptr);
  main.native()->SetTitle(u"LyraVox");
  info.Create(&main);
  info.native()->SetTitle(u"LyraVox 歌词信息");
  info_mini.Create(&main);
  PlaylistWindow& playlist = parts_->playlist;
  playlist.Create(&main);
  playlist.native()->SetTitle(u"LyraVox 播放列表");
  w.playlist = &playlist;
  parts_->settings.Create(&main);
  parts_->settings.native()->SetTitle(u"LyraVox 软件设置");
  parts_->browser.Create(&main);
  w.settings = &parts_->settings;
  w.browser = &parts_->browser;
  w.main = &main;
  w.mini = &mini;
  w.info = &info;
  w.info_mini = &info_mini;
  w.enter_mini_mode = [this] { EnterMiniMode(); };
  w.leave_mini_mode = [this] { LeaveMiniMode(); };
  w.volume_wheel = [&main, &mini](int delta) {
    main.Wheel(delta);
    mini.LightVolume();
  };

  // The program was left in mini mode: the bar comes back instead. The info
  // view shows in the form the settings left open.
  const WindowSettings& s = TheWindowSettings();
  if (s.main_mini.show) {
    w.mini_mode = true;
    mini.Show();
    mini.native()->SetTitle(u"LyraVox");
  } else {
    // Its type is set before it first maps: changing it later means unmapping it again.
    base_.UpdateTaskbarEntry();
    main.Open(true);
  }
  base_.UpdateTaskbarEntry();
  if (s.playlist.show) playlist.Open(true, false);
  if (s.infoshow_mini.show)
    info_mini.Show(false);
  else if (s.infoshow.show)
    info.Open(true, false);
}

void ProgramViews::EnterMiniMode() {
  if (!parts_ || TheWindows().mini_mode) return;
  CurrentModeWindows().Leave(false);
  TheWindows().mini_mode = true;
  parts_->main.Hide();
  parts_->mini.Show();
  parts_->mini.native()->SetTitle(u"LyraVox");
  base_.UpdateTaskbarEntry();
  CurrentModeWindows().Enter(true);
}

void ProgramViews::LeaveMiniMode() {
  if (!parts_ || !TheWindows().mini_mode) return;
  CurrentModeWindows().Leave(true);
  TheWindows().mini_mode = false;
  parts_->mini.Destroy();
  GuiWindow::SetLeader(&parts_->main);
  parts_->main.Open(true);
  base_.UpdateTaskbarEntry();
  CurrentModeWindows().Enter(false);
}

void ProgramViews::SaveSettings() {
  if (!parts_) return;
  parts_->main.SaveSettings();
  if (TheWindows().mini_mode) parts_->mini.SaveSettings();
  parts_->info.SaveSettings();
  parts_->info_mini.SaveSettings();
  parts_->playlist.SaveSettings();
  CurrentModeWindows().StoreRects(TheWindows().mini_mode);
  TheWindowSettings().main_mini.show = TheWindows().mini_mode;
}

void ProgramViews::CloseDialogs() {
  const ProgramWindows& w = TheWindows();
  for (GuiWindow* dialog : {w.tag_editor, w.settings, w.browser}) {
    if (dialog && dialog->IsVisible()) dialog->OnClose();
  }
  // A change of the file associations still under way ends first: it records
  // the previous default applications, which the configuration keeps.
  if (parts_) parts_->settings.WaitForAssociations();
}

void ProgramViews::Destroy() {
  if (!parts_) return;
  ProgramWindows& w = TheWindows();
  w.enter_mini_mode = w.leave_mini_mode = nullptr;
  w.volume_wheel = nullptr;
  w.main = nullptr;
  w.mini = nullptr;
  w.info = nullptr;
  w.info_mini = nullptr;
  w.playlist = nullptr;
  w.tag_editor = nullptr;
  w.settings = nullptr;
  w.browser = nullptr;
  // The info views' loader reads the lyric and picture holders: it ends here,
  // before the holders do.
  parts_->info_mini.Destroy();
  parts_->info.Destroy();
  parts_->playlist.Destroy();
  parts_->browser.Destroy();
  parts_->settings.Destroy();
  parts_->mini.Destroy();
  parts_->main.Destroy();
  parts_.reset();
}

}  // namespace lyravox
