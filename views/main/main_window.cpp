/*
 * Drives the full player window. The constructor wires each transport button, toggle, label, the
 * seek bar and the volume meter to player calls and posted commands. Create sizes the window from
 * the stored settings and subscribes to player and playlist events. Each visible Tick advances the
 * title swap, spinner, sheen and fades, and then ReadPlayer copies the player's snapshot into the
 * widgets. NextChangeUs turns those animations and the playing position into the time the window
 * next needs a paint. FormatPanelLines turns stream information into short text lines.
 */
#include "views/main/main_window.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

#include "config/options.h"
#include "config/window_settings.h"
#include "engine/stream_info.h"
#include "gfx/skin_images.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/menu.h"
#include "gui/menu_popup.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "gui/wheel.h"
#include "playlist/playlist_manager.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

// ICONBUTTON cells are 15 x 15, eleven to a row.
SurfaceRect IconCell(int cell) { return {cell % 11 * 15, cell / 11 * 15, 15, 15}; }
// Menu icons sit in a single row of 14 x 14 cells.
SurfaceRect MenuIconCell(int cell) { return {cell * 14, 0, 14, 14}; }
// MAINCONTROL: one 32 x 32 cell per transport slot.
SurfaceRect TransportCell(int control) {
  return {control * MainWindow::kButtonSize, 0, MainWindow::kButtonSize, MainWindow::kButtonSize};
}

// These are icon-sheet cells: shuffle uses 0 or 1, repeat uses 2 to 4 by mode, and mute uses 5
// when muted, otherwise 6 to 10 by volume in steps of 20. Volume 88 gives 88 / 20 = 4, so cell 10.
int ShuffleCell(bool on) { return on ? 0 : 1; }
int RepeatCell(int mode) { return 2 + mode; }
int MuteCell(bool muted, int volume) { return muted ? 5 : std::min(volume / 20, 4) + 6; }

const char16_t* ShuffleTip(bool on) { return on ? u"随机播放" : u"顺序播放"; }
const char16_t* RepeatTip(int mode) {
  static const char16_t* const kTips[] = {u"循环关闭", u"全部循环", u"单曲循环"};
  // Modes out of range clamp to the nearest tip instead of reading past the table.
  return kTips[std::clamp(mode, 0, 2)];
}
const char16_t* MuteTip(bool muted) { return muted ? u"静音" : u"音量打开"; }

const char16_t* ControlTip(int control) {
  static const char16_t* const kTips[] = {u"停止", u"上一首", u"播放", u"暂停", u"下一首", u"打开文件",
                                          u"音量调节 (滚轮或上下拖动)"};
  // A negative control, or one beyond kVolume, gets an empty tip.
  return control >= 0 && control <= MainWindow::kVolume ? kTips[control] : u"";
}

// The transport slots' names among the window's rectangles.
const char* const kControlNames[] = {"stop", "previous", "play", "pause", "next", "open"};

// What each transport slot asks of the base window.
constexpr intptr_t kControlCommand[] = {kCmdStop, kCmdPrevious, kCmdPlay, kCmdPause, kCmdNext, kCmdOpenFiles};

// Widens each byte to one char16_t, which suits the ASCII text built below.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

bool Shown(const GuiObject* w) { return w && w->IsVisible(); }

}  // namespace

std::vector<std::u16string> FormatPanelLines(const StreamInfo& info) {
  std::vector<std::u16string> lines;
  char buf[32];
  if (const int rate = info.sample_rate; rate > 0) {
    std::snprintf(buf, sizeof buf, "%d Hz", rate);
    lines.push_back(Ascii(buf));
  }
  static const char* const kChannels[] = {"STEREO", "JOINT ST", "DUAL", "MONO"};
  // Channel modes 1 to 4 map into the table, and any other value adds no line. For example, 44100,
  // mode 4, 128 and bitrate mode 2 yield "44100 Hz", "MONO", "128k bps" and "VBR".
  if (const int mode = info.channel_mode; mode >= 1 && mode <= 4) lines.push_back(Ascii(kChannels[mode - 1]));
  if (const int kbps = info.bitrate; kbps > 0) {
    std::snprintf(buf, sizeof buf, "%dk bps", kbps);
    lines.push_back(Ascii(buf));
  }
  static const char* const kModes[] = {"CBR", "VBR", "ABR"};
  if (const int mode = info.bitrate_mode; mode >= 1 && mode <= 3) lines.push_back(Ascii(kModes[mode - 1]));
  return lines;
}

MainWindow::MainWindow()
    : seek_bar_(this, 70, 47, 180),
      shuffle_(this, 4, 4, &IconButtonImage(), IconCell(1), ShuffleTip(false)),
      repeat_(this, 4, 20, &IconButtonImage(), IconCell(2), RepeatTip(0)),
      mute_(this, 300, 4, &IconButtonImage(), IconCell(MuteCell(false, 88)), MuteTip(false)),
      position_label_(this, 62, 47, true, remaining_time() ? u"剩余时间" : u"播放时间"),
      length_label_(this, 258, 47, false, u"歌曲长度"),
      transport_{{this, 0, 0, &MainControlImage(), TransportCell(kStop), ControlTip(kStop)},
                 {this, 0, 0, &MainControlImage(), TransportCell(kPrevious), ControlTip(kPrevious)},
                 {this, 0, 0, &MainControlImage(), TransportCell(kPlay), ControlTip(kPlay)},
                 {this, 0, 0, &MainControlImage(), TransportCell(kPause), ControlTip(kPause)},
                 {this, 0, 0, &MainControlImage(), TransportCell(kNext), ControlTip(kNext)},
                 {this, 0, 0, &MainControlImage(), TransportCell(kOpen), ControlTip(kOpen)}},
      volume_meter_(this) {
  // Each transport button only posts its slot's command to the base window; nothing is played from
  // here.
  for (int i = kStop; i <= kOpen; ++i) {
    IconButton& button = transport_[i];
    button.name = std::string("transport.") + kControlNames[i];
    // Round buttons: only the circle answers, and they stand out less at rest.
    button.hit_shape = HitShape::kEllipse;
    button.idle_opacity = {0, 192, 256};
    button.on_click = [this, i] { PostCommand(kControlCommand[i]); };
  }
  volume_meter_.name = "volume";
  // Pressing the meter unmutes the player and hands the current volume to the meter; with no
  // playback it returns 0.
  volume_meter_.on_press = [this] {
    if (!TheWindows().playback) return 0;
    Playback().SetMute(false);
    RefreshToggles();
    return Now().volume;
  };
  ShowPlayOrPause();
  // Clicking the length hides it. The next click on the position label brings it back, and only
  // clicks after that toggle remaining and elapsed time.
  length_label_.on_click = [this] {
    length_shown_ = false;
    length_label_.visible = false;
    dirty_ = true;
  };
  seek_bar_.on_drag_end = [this] {
    // The position shows the dragged value even when the stream cannot seek; the next ReadPlayer
    // replaces it with the player's own value.
    if (seek_bar_.seekable()) Playback().Seek(seek_bar_.value());
    position_ms_ = seek_bar_.value();
  };
  shuffle_.on_click = [this] {
    Playback().SetRandom(!Now().random);
    RefreshToggles();
    PlayerSettingsChanged();
    ShowHint(this, shuffle_.tool_tip, 1000);
  };
  repeat_.on_click = [this] {
    // Repeat cycles through 0, 1, 2 and back to 0.
    Playback().SetRepeat((Now().repeat + 1) % 3);
    RefreshToggles();
    PlayerSettingsChanged();
    ShowHint(this, repeat_.tool_tip, 1000);
  };
  mute_.on_click = [this] {
    Playback().SetMute(!Now().mute);
    RefreshToggles();
    PlayerSettingsChanged();
    ShowHint(this, mute_.tool_tip, 1000);
  };
  position_label_.on_click = [this] {
    if (!length_shown_) length_shown_ = true;
    else TheOptions().time_rest = !TheOptions().time_rest;
    position_label_.tool_tip = TheOptions().time_rest ? u"剩余时间" : u"播放时间";
    dirty_ = true;
  };
  seek_bar_.name = "seek", shuffle_.name = "shuffle", repeat_.name = "repeat", mute_.name = "mute";
  position_label_.name = "position", length_label_.name = "length";
  // Nothing is open yet.
  seek_bar_.visible = position_label_.visible = length_label_.visible = false;
  RefreshTitle();
}

MainWindow::~MainWindow() = default;

void MainWindow::Create(GuiObject* owner) {
  const MainWindowSettings& s = TheWindowSettings().main;
  SetFrameButtons(kButtonMinimise | kButtonMiniMode | kButtonTopmost | kButtonClose | kButtonExpand);  // 0x75
  SetResizeFlags(kSizeLeft | kSizeRight);
  // The height is fixed at kHeight; only the width can change, between 320 and 800, and the stored
  // width is clamped to the same range.
  SetMinClientSize(320, kHeight);
  SetMaxClientSize(800, kHeight);
  SetAcceptDrops(true);
  AddCustomButton(6, u"歌词信息");
  AddCustomButton(5, u"播放列表");
  SetTopmost(s.topmost);
  SetReflection(s.reflect);
  snapshot_name = "main";
  const int w = std::clamp(s.rect.w, 320, 800);
  // The stored rectangle is the client's, so the window is placed kMarginX and kMarginY further up
  // and left; SaveSettings adds them back.
  GuiWindow::Create(owner, s.rect.x - kMarginX, s.rect.y - kMarginY, w, kHeight);
  SetLeader(this);
  // Layout needs the client size that Create set, and the toggles are read once so their cells
  // match the player before the first tick.
  Layout();
  RefreshToggles();
  subscriptions_.push_back(Hear(this, &MainWindow::OnArchiveProgress));
  subscriptions_.push_back(Hear(this, &MainWindow::OnEntryChanged));
  subscriptions_.push_back(Hear(this, &MainWindow::OnTagsDownloaded));
  subscriptions_.push_back(Hear(this, &MainWindow::OnPlayerState));
  subscriptions_.push_back(Hear(this, &MainWindow::OnPlayerSwitching));
}

void MainWindow::Destroy() {
  subscriptions_.clear();
  GuiWindow::Destroy();
}

bool MainWindow::remaining_time() const { return TheOptions().time_rest; }

void MainWindow::SaveSettings() const {
  MainWindowSettings& s = TheWindowSettings().main;
  s.rect = {screen_rect_.x + kMarginX, screen_rect_.y + kMarginY, client_rect_.w, kHeight};
  s.reflect = reflection();
  s.topmost = topmost();
}

// --- layout and hit tests -------------------------------------------------------------

ScreenPoint MainWindow::ControlPosition(int control) const {
  // The five visible slots are centred, with play and pause sharing one. With width 400 and c 32,
  // d = (400 - 160 - 6) / 2 = 117, so stop sits at X + 117 and the others follow at +32, +67, +102
  // and +134.
  const int c = kButtonSize, X = client_rect_.x, Y = client_rect_.y;
  const int d = (client_rect_.w - 5 * c - 6) / 2 + X;
  static const int kOffsets[] = {0, c, 2 * c + 3, 2 * c + 3, 3 * c + 6, 4 * c + 6};
  if (control < kStop || control > kOpen) return {-1, -1};
  return {d + kOffsets[control], (kHeight - c) / 2 + Y - 6};
}

ThreeStateWidget* MainWindow::Control(int control) {
  if (control >= kStop && control <= kOpen) return &transport_[control];
  return control == kVolume ? &volume_meter_ : nullptr;
}

const ThreeStateWidget* MainWindow::Control(int control) const {
  return const_cast<MainWindow*>(this)->Control(control);
}

int MainWindow::ControlAt(int x, int y) const {
  for (int i = kStop; i <= kVolume; ++i) {
    // Every index from kStop to kVolume must map to a control, because Control returns null
    // otherwise. Hits are tested in widget-local coordinates, and the first visible hit in index
    // order wins.
    const ThreeStateWidget& w = *Control(i);
    if (w.IsVisible() && w.Hit(x - client_rect_.x - w.x, y - client_rect_.y - w.y)) return i;
  }
  return kNone;
}

int MainWindow::hovered() const {
  for (int i = kStop; i <= kVolume; ++i) {
    if (Control(i)->state == ThreeStateWidget::kHovered) return i;
  }
  return kNone;
}

int MainWindow::pressed() const {
  for (int i = kStop; i <= kVolume; ++i) {
    if (Control(i)->state == ThreeStateWidget::kPressed) return i;
  }
  return kNone;
}

void MainWindow::ShowPlayOrPause() {
  // Play and pause share a slot, and the hidden one is reset so it keeps no hover or press state
  // for when it shows again.
  IconButton& shown = transport_[playing_ ? kPause : kPlay];
  IconButton& asleep = transport_[playing_ ? kPlay : kPause];
  asleep.Reset();
  asleep.SetVisible(false);
  shown.SetVisible(true);
}

void MainWindow::Layout() {
  const int W = client_rect_.w;
  if (W <= 0) return;
  length_label_.SetAnchor(W - 62, 47);
  // The seek bar runs from x 70 to 70 pixels short of the right edge, and its width never goes
  // below 0.
  seek_bar_.SetGeometry(70, 47, std::max(0, W - 140), seek_bar_.height);
  shuffle_.Move(4, 4);
  repeat_.Move(4, 20);
  mute_.Move(W - 20, 4);
  for (int i = kStop; i <= kOpen; ++i) {
    const ScreenPoint p = ControlPosition(i);
    transport_[i].Move(p.x - client_rect_.x, p.y - client_rect_.y);
  }
  volume_meter_.Move(W - 20, kHeight - 41);
  dirty_ = true;
}

// --- what the window shows ---------------------------------------------------------------

const std::u16string& MainWindow::SecondLine() const {
  // When title or artist is empty the other one shows; when both are set, the swap flag picks
  // between them.
  if (title_.empty()) return artist_;
  if (artist_.empty()) return title_;
  return title_swapped_ ? artist_ : title_;
}

void MainWindow::RefreshTitle() {
  const std::optional<PlaylistEntry>& entry = Now().entry;
  if (entry) {
    title_ = entry->title, artist_ = entry->artist, album_ = entry->album;
  } else {
    title_ = u"LyraVox", artist_ = u"Lovin' Music", album_ = u"音乐为我而生";
  }
  title_swapped_ = false;
  // Each refresh restarts the cycle from the unswapped title.
  title_counter_ = kFirstSwapTicks;
  dirty_ = true;
}

void MainWindow::RefreshToggles() {
  if (!TheWindows().playback) return;
  const NowPlaying& now = Now();
  auto set = [](IconButton& button, int& shown, int cell, const char16_t* tip) {
    // Only a real change touches the button (and marks the window dirty).
    if (button.tool_tip != tip) button.tool_tip = tip;
    // toggle_cells_ remembers the cell shown, so SetImage runs only when the cell actually
    // changes.
    if (cell != shown) button.SetImage(&IconButtonImage(), IconCell(cell)), shown = cell;
  };
  set(shuffle_, toggle_cells_[0], ShuffleCell(now.random), ShuffleTip(now.random));
  set(repeat_, toggle_cells_[1], RepeatCell(now.repeat), RepeatTip(now.repeat));
  set(mute_, toggle_cells_[2], MuteCell(now.mute, now.volume), MuteTip(now.mute));
}

void MainWindow::ShowPosition() {
  const bool length_known = length_ms_ > 0 && !length_unknown_;
  // Remaining time is passed as a negative value: position 30000 of length 200000 gives -170000.
  // An unknown length falls back to elapsed time.
  position_label_.SetValue(TheOptions().time_rest && length_known ? position_ms_ - length_ms_ : position_ms_);
}

// --- messages ----------------------------------------------------------------------------

void MainWindow::OnArchiveProgress(const ArchiveProgress& e) {
  // An idle spinner gets 48 ticks. Once it is down to 16 or fewer, each event adds 16, so a steady
  // run of events keeps it turning; between 17 and 48 the count is left alone.
  if (spin_countdown_ <= 0) spin_countdown_ = 48;
  else if (spin_countdown_ <= 16) spin_countdown_ += 16;
  if (e.total > 0) {
    // Two digits: a finished archive shows 99 until the spinner fades.
    spin_percent_ = std::clamp(static_cast<int>(100.0 * static_cast<double>(e.done) / static_cast<double>(e.total)), 0, 99);
  }
  dirty_ = true;
}

void MainWindow::OnPlayerState(const PlayerState&) {
  if (TheWindows().playback) {
    NowPlayingChanged();
    const NowPlaying& now = Now();
    position_ms_ = now.position_ms;
    length_ms_ = now.length_ms;
    ShowPosition();
    length_label_.SetValue(length_ms_);
    // The seek range follows the reported length at once, without waiting for the next ReadPlayer.
    seek_bar_.SetRange(0, length_ms_);
  }
  RefreshNowPlaying();
}

void MainWindow::OnEntryChanged(const EntryChanged&) { RefreshNowPlaying(); }
void MainWindow::OnTagsDownloaded(const TagsDownloaded&) { RefreshNowPlaying(); }

void MainWindow::RefreshNowPlaying() {
  NowPlayingChanged();
  RefreshTitle();
}

void MainWindow::OnPlayerSwitching(const PlayerSwitching&) {
  // Switching players hides the time widgets and clears the names until ReadPlayer and the next
  // refresh restore them.
  seek_bar_.SetValue(0);
  seek_bar_.visible = position_label_.visible = length_label_.visible = false;
  title_.clear(), artist_.clear(), album_.clear();
  dirty_ = true;
}

// --- mouse ---------------------------------------------------------------------------------

bool MainWindow::OnMouseMove(int x, int y) {
  mouse_in_ = true;
  if (volume_meter_.state == ThreeStateWidget::kPressed) {
    // The drag holds the meter wherever the cursor goes, frame buttons included.
    volume_meter_.mouse_y = y - client_rect_.y - volume_meter_.y;
    Playback().SetVolume(volume_meter_.DragVolume(volume_meter_.mouse_y));  // a step per pixel, upward louder
    // Any volume drag also unmutes.
    Playback().SetMute(false);
    RefreshToggles();
    PlayerSettingsChanged();
    return true;
  }
  if (!enabled()) {
    // Dimmed under a menu or a box: no control stays lit.
    for (int i = kStop; i <= kVolume; ++i) Control(i)->Reset();
  }
  bool repaint = GuiWindow::OnMouseMove(x, y);
  // The sheen heads to 62 with the cursor near the top and to 0 near the bottom; between 40 and 80
  // its target does not change.
  if (y < 40) sheen_target_ = 62;
  else if (y > 80) sheen_target_ = 0;
  return repaint;
}

void MainWindow::OnMouseLeave() {
  GuiWindow::OnMouseLeave();
  mouse_in_ = false;
}

bool MainWindow::OnRightUp() {
  // A right release outside the window's rectangle opens no menu and is reported as unhandled.
  if (mouse_x_ < 0 || mouse_y_ < 0 || mouse_x_ >= screen_rect_.w || mouse_y_ >= screen_rect_.h) return false;
  ShowContextMenu();
  return true;
}

void MainWindow::Wheel(int delta) {
  if (!TheWindows().playback) return;
  // WheelSteps keeps the leftover in wheel_rest_, and each whole notch becomes 120 units for
  // WheelVolume. The meter is then lit fully and fades from there.
  if (const int notches = WheelSteps(wheel_rest_, delta)) WheelVolume(notches * 120);
  RefreshToggles();
  volume_level_ = 255;
  dirty_ = true;
}

void MainWindow::FillContextMenu(Menu& menu) const {
  const ProgramWindows& windows = TheWindows();
  menu.AddItem(u"播放列表", kCmdTogglePlaylist);
  menu.AddItem(u"歌词信息", kCmdToggleInfo);
  menu.AddItem(u"");
  menu.AddItem(u"软件设置", kCmdSettings);
  menu.AddItem(u"");
  menu.AddItem(u"退出 LyraVox", kCmdExit);
  // A check mark on what is open; the playlist item has an icon of its own otherwise.
  auto icon = [&menu](size_t item, int cell) {
    if (cell < 0) return;
    menu.ItemAt(item).icon_sheet = &MenuIconImage();
    menu.ItemAt(item).icon_cell = MenuIconCell(cell);
  };
  // Items 0, 1 and 3 are the playlist, info and settings entries, and item 2 is a separator. The
  // info entry is checked when either info window shows.
  icon(0, Shown(windows.playlist) ? 0 : 7);
  icon(1, Shown(windows.info) || Shown(windows.info_mini) ? 0 : -1);
  icon(3, Shown(windows.settings) ? 0 : -1);
  menu.Layout();
}

void MainWindow::ShowContextMenu() {
  // menu_open_ stops a second menu from opening while one is still open.
  if (menu_open_) return;
  menu_open_ = true;
  // The window is disabled under the menu: no button stays lit meanwhile.
  for (int i = kStop; i <= kVolume; ++i) Control(i)->Reset();
  Menu menu;
  FillContextMenu(menu);
  // The menu's right edge at the cursor, its bottom 10 pixels above it; the
  // window waits dimmed meanwhile.
  const int cx = screen_rect_.x + mouse_x_, cy = screen_rect_.y + mouse_y_;
  SetDimmed(true);
  // With the cursor at (500, 300) and a 120 x 90 menu, the menu is placed at (380, 200).
  const int command = ShowMenu(this, menu, cx - menu.Width(), cy - menu.Height() - 10);
  SetDimmed(false);
  menu_open_ = false;
  dirty_ = true;
  // Exit goes through OnClose, which posts kCmdExit; a negative result posts nothing.
  if (command == kCmdExit) OnClose();
  else if (command >= 0) PostCommand(command);
}

// --- frame actions ----------------------------------------------------------------------------

void MainWindow::OnMinimise() {
  // hide_all may be empty, and then minimising does nothing.
  if (TheWindows().hide_all) TheWindows().hide_all();
}

void MainWindow::OnClose() { PostCommand(kCmdExit); }

void MainWindow::OnMiniMode() {
  if (TheWindows().enter_mini_mode) TheWindows().enter_mini_mode();
}

void MainWindow::OnDoubleClick() {
  const ScreenRect& c = client_rect_;
  const bool in_client = mouse_x_ >= c.x && mouse_y_ >= c.y && mouse_x_ < c.x + c.w && mouse_y_ < c.y + c.h;
  // Only a double click outside the client rectangle switches to mini mode.
  if (!in_client) OnMiniMode();
}

void MainWindow::OnCustomButton(int index) {
  // Index 0 is the info button and index 1 the playlist button, in the order Create added them.
  if (index == 0) PostCommand(kCmdToggleInfo);
  else if (index == 1) PostCommand(kCmdTogglePlaylist);
}

void MainWindow::OnDropFiles(std::vector<std::u16string> paths, int x, int y) {
  (void)x, (void)y;
  const ProgramWindows& windows = TheWindows();
  // Into the played list, and played.
  if (windows.worker && windows.manager && !paths.empty())
    windows.worker->Post(kAddDrop, windows.manager->PlayingId(), kDropPlay, std::move(paths));
}

// --- the tick --------------------------------------------------------------------------------------

void MainWindow::Tick(bool visible) {
  const int64_t index = GuiTickIndex();
  // steps counts the ticks since the last visible tick, at least 1, so animations catch up after
  // missed ticks. After a hidden tick the count starts again at 1.
  const int64_t steps = stepped_at_ >= 0 ? std::max<int64_t>(1, index - stepped_at_) : 1;
  stepped_at_ = visible ? index : -1;
  if (visible) StepTick(steps);
  GuiWindow::Tick(visible);
}

void MainWindow::AdvanceTitleCycle(int64_t steps) {
  // A whole cycle swaps once.
  if ((steps / kCycleTicks) % 2) title_swapped_ = !title_swapped_;
  for (steps %= kCycleTicks; steps > 0; --steps) {
    if (--title_counter_ < 0) title_counter_ = kCycleTicks - 1;
    if (title_counter_ == 0) title_swapped_ = !title_swapped_;
  }
}

void MainWindow::StepTick(int64_t steps) {
  // Title and artist take turns; the scroll between them is painted.
  AdvanceTitleCycle(steps);
  // The scroll is painted in the last 16 ticks before a swap, so only then does the title make the
  // window dirty.
  if (title_counter_ <= 16 && !title_.empty() && !artist_.empty()) dirty_ = true;

  if (spin_countdown_ > 0) {
    --spin_countdown_;
    spin_frame_ = (spin_frame_ + 1) % 4;
    dirty_ = true;
  }
  if (sheen_offset_ != sheen_target_) {
    // The sheen closes an eighth of the gap plus one each tick. From 0 toward 62 the steps are 8,
    // 7, 6 and so on.
    const int step = std::abs(sheen_target_ - sheen_offset_) / 8 + 1;
    sheen_offset_ = sheen_offset_ < sheen_target_ ? std::min(sheen_target_, sheen_offset_ + step)
                                                  : std::max(sheen_target_, sheen_offset_ - step);
    dirty_ = true;
  }
  // Like the frame's fade: a disabled window (under its menu) counts the cursor as gone.
  if ((enabled() && cursor_inside()) || pressed() != kNone) {
    panel_rising_ = true;
    // The panel eases the same way, toward 255 while hovered or while a control is held, and
    // toward 0 otherwise.
    if (panel_level_ < 255) panel_level_ = std::min(255, panel_level_ + (255 - panel_level_) / 8 + 1), dirty_ = true;
  } else {
    panel_rising_ = false;
    if (panel_level_ > 0) panel_level_ = std::max(0, panel_level_ - (panel_level_ / 8 + 1)), dirty_ = true;
  }
  const int fade = fade_level();
  // The meter's level rises to the frame's fade level at once but falls back gradually.
  if (fade > volume_level_) {
    volume_level_ = fade, dirty_ = true;
  } else if (volume_level_ > fade) {
    volume_level_ = std::max(fade, volume_level_ - ((volume_level_ - fade) / 8 + 1)), dirty_ = true;
  }
  ReadPlayer();
}

// The tick's snapshot of the player.
void MainWindow::ReadPlayer() {
  if (!TheWindows().playback) return;
  const NowPlaying& now = Now();
  RefreshToggles();
  const bool open = now.open;
  const StreamInfo& info = now.stream;
  const int32_t kbps = info.bitrate;
  // A bitrate change causes a repaint only while the panel is at least partly visible.
  if (kbps != bitrate_ && panel_level_ > 0) dirty_ = true;
  bitrate_ = kbps;
  codec_ = open ? info.Name() : std::u16string();
  sample_rate_ = info.sample_rate, channel_mode_ = info.channel_mode, bitrate_mode_ = info.bitrate_mode;

  seek_bar_.SetSeekable(info.seekable);
  length_unknown_ = info.length_unknown;
  if (length_unknown_) length_label_.SetValue(-1);

  if (const bool playing = now.playing(); playing != playing_) {
    playing_ = playing;
    ShowPlayOrPause();
    dirty_ = true;
    // The middle slot changed: hover is looked at again where the cursor is.
    if (mouse_in_ && pressed() == kNone) OnMouseMove(mouse_x_, mouse_y_);
  }

  // While dragging, the seek bar owns the position. While a seek is pending the old values stay,
  // so the bar does not jump back.
  if (seek_bar_.dragging()) {
    position_ms_ = seek_bar_.value();
  } else if (!now.seek_pending) {
    position_ms_ = now.position_ms;
    // An unknown length counts as 0 for the seek range.
    const int32_t length = length_unknown_ ? 0 : now.length_ms;
    if (seek_bar_.max() != std::max(0, length)) seek_bar_.SetRange(0, std::max(0, length));
    length_ms_ = length;
    seek_bar_.SetValue(position_ms_);
    if (!length_unknown_) length_label_.SetValue(length_ms_);
  }
  ShowPosition();

  auto show = [this](Widget& w, bool on) {
    if (w.visible != on) w.visible = on, dirty_ = true;
  };
  show(position_label_, open);
  // The length label also needs length_shown_, which a click on the label clears.
  show(length_label_, open && length_shown_ && !length_unknown_);
  show(seek_bar_, open && !length_unknown_);
}

// --- when the window next changes ---------------------------------------------------------------

int64_t MainWindow::NextChangeUs() const {
  if (!IsVisible()) return kNoChangeUs;
  // Under the cursor (the panel, the hover, a drag) and while anything fades
  // or spins, every tick shows something.
  const bool hovered = cursor_inside() || mouse_in_ || pressed() != kNone;
  // The panel is at rest only at the end it is heading for: 255 when rising, 0 when falling.
  const bool panel_at_rest = panel_level_ == (panel_rising_ ? 255 : 0);
  if (dirty_ || hovered || !AnimationsSettled() || !panel_at_rest || spin_countdown_ > 0 ||
      sheen_offset_ != sheen_target_ || volume_level_ != fade_level())
    return GuiTickAfter(1);
  int64_t next = std::min(WidgetsNextChangeUs(), NextPlayingChangeUs());
  if (!title_.empty() && !artist_.empty()) {
    // The scroll between title and artist takes the last 16 ticks of the cycle.
    const int counter = title_counter_ == 0 ? kCycleTicks : title_counter_;
    next = std::min(next, GuiTickAfter(counter > 16 ? counter - 16 : 1));
  }
  return next;
}

int64_t MainWindow::NextPlayingChangeUs() const {
  const NowPlaying& now = Now();
  // Nothing moves while stopped, paused or closed, or while the seek bar is being dragged.
  if (!TheWindows().playback || !now.open || !now.playing() || seek_bar_.dragging()) return kNoChangeUs;
  // A seek the player has not taken yet: looked at again on every tick until it has.
  if (now.seek_pending) return GuiTickAfter(1);
  // The position moves with the clock from where this tick read it.
  const int64_t position = position_ms_;
  int64_t at = kNoChangeUs;
  if (position_label_.visible) {
    const int64_t shown = position_label_.value();
    // The distance from the shown value to its next change is added to this tick's position.
    at = std::min(at, position + (NextTimeLabelChange(shown) - shown));
  }
  if (seek_bar_.visible) {
    // NextMoveValue returns INT_MAX when the bar has no next move.
    if (const int move = seek_bar_.NextMoveValue(); move != INT_MAX) at = std::min<int64_t>(at, move);
  }
  if (at == kNoChangeUs) return kNoChangeUs;
  // Milliseconds after the position become microseconds after the tick start, so 250 ms ahead
  // gives +250000.
  return GuiTickStartUs() + std::max<int64_t>(0, at - position) * 1000;
}

}  // namespace lyravox
