/*
 * Runs the mini bar's state and input. Event handlers mark the bar dirty and wake the GUI tick.
 * Tick advances the title cycle, the spinner and the volume fade, and polls the player.
 * NextChangeUs tells the tick loop when the next frame is due. The controls are widgets registered
 * with the bar: LayoutControls places them from ButtonX after changes of width, play state or time
 * text, and their clicks reach Act, which posts commands to the base window. The switch back and
 * the menu are posted through poster_, because either may end with the bar destroyed.
 */
#include "views/mini/mini_bar.h"

#include <algorithm>
#include <optional>

#include "config/options.h"
#include "config/window_settings.h"
#include "gfx/skin_images.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/hint_popup.h"
#include "gui/menu.h"
#include "gui/menu_popup.h"
#include "gui/time_label.h"
#include "gui/wheel.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "platform/ui/desktop.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

// Without a current entry the bar shows the program's own lines.
constexpr std::u16string_view kIdleLines[3] = {u"LyraVox", u"Lovin' Music", u"音乐为我而生"};

}  // namespace

MiniBar::MiniBar() {
  SetWidthLimits(kMinWidth, kMaxWidth);
  static const char* const kNames[] = {"stop", "previous", "play", "pause", "next", "open",
                                       "info", "playlist", "time", "back", "exit"};
  static const char16_t* const kTips[] = {u"停止", u"上一首", u"播放", u"暂停", u"下一首", u"打开文件",
                                          u"歌词信息", u"播放列表", u"", u"", u""};
  // Control ids index kNames and kTips directly, so both arrays must keep the kStop..kExit order.
  for (int c = kStop; c <= kExit; ++c) {
    ThreeStateWidget& w = controls_[c];
    w.name = kNames[c];
    w.tool_tip = kTips[c];
    // The transport's round buttons answer inside their circle.
    if (c <= kOpen) w.hit_shape = HitShape::kEllipse;
    w.on_click = [this, c] { Act(c); };
    w.Register(this);
  }
  // The subscriptions live as long as the bar, so the reports are heard whether it is shown or
  // not.
  subscriptions_.push_back(Hear(this, &MiniBar::OnArchiveProgress));
  subscriptions_.push_back(Hear(this, &MiniBar::OnEntryChanged));
  subscriptions_.push_back(Hear(this, &MiniBar::OnTagsDownloaded));
  subscriptions_.push_back(Hear(this, &MiniBar::OnPlayerState));
  subscriptions_.push_back(Hear(this, &MiniBar::OnPlayerSwitching));
}

MiniBar::~MiniBar() {
  // The program's pointer is cleared only while it still names this bar; another bar stored there
  // is left alone.
  if (TheWindows().mini == this) TheWindows().mini = nullptr;
}

// --- showing and switching ----------------------------------------------------------------

void MiniBar::Show() {
  if (!native_) {
    const WindowRect& stored = TheWindowSettings().main_mini.rect;
    ScreenRect at{stored.x, stored.y, stored.w, kHeight};
    // A stored width of zero or less means no usable rectangle was saved; the height is always
    // kHeight, whatever was stored.
    if (stored.w <= 0) {
      // Where the main window's client area is: the leader while the main window shows.
      if (auto* main = dynamic_cast<GuiWindow*>(Leader())) {
        const ScreenRect m = main->screen_rect();
        at = {m.x + GuiWindow::kMarginX, m.y + GuiWindow::kMarginY, main->client_rect().w, kHeight};
      } else {
        const WindowRect& m = TheWindowSettings().main.rect;
        at = {m.x, m.y, m.w, kHeight};
      }
    }
    Create(nullptr, at.x, at.y, at.w, kHeight);
  }
  TheWindowSettings().main_mini.show = true;
  snapshot_name = "mini";
  playing_ = Now().playing();
  RefreshTitle();
  PollPlayer();
  SetAcceptDrops(true);
  SetLeader(this);
  Open(true);
}

void MiniBar::SwitchToNormal() {
  SaveSettings();
  TheWindowSettings().main_mini.show = false;
  // The hook hides or destroys this bar: nothing of it is touched afterwards.
  if (const auto& leave = TheWindows().leave_mini_mode) leave();
}

void MiniBar::RequestSwitchToNormal() {
  // Posted so the switch runs after the current input handler returns, since SwitchToNormal may
  // destroy the bar that handler belongs to.
  poster_.Post([this] { SwitchToNormal(); });
}

void MiniBar::SaveSettings() const {
  if (!native_) return;
  const ScreenRect c = ClientScreenRect();
  TheWindowSettings().main_mini.rect = {c.x, c.y, c.w, kHeight};
}

void MiniBar::LightVolume() {
  volume_level_ = 255;
  dirty_ = true;
  WakeGuiTick();
}

// Each report: the snapshot is read afresh, the bar shows it on its next tick.
void MiniBar::OnArchiveProgress(const ArchiveProgress&) {
  NowPlayingChanged();
  // The spinner only: the bar has no room for the percentage.
  if (spinner_countdown_ <= 0) spinner_countdown_ = 48;
  else if (spinner_countdown_ <= 16) spinner_countdown_ += 16;
  Changed();
}

void MiniBar::OnPlayerState(const PlayerState&) {
  NowPlayingChanged();
  PollPlayer();
  RefreshTitle();
  Changed();
}

void MiniBar::OnEntryChanged(const EntryChanged&) {
  NowPlayingChanged();
  RefreshTitle();
  Changed();
}

// Downloaded tags change the entry's lines, so they take the same path as a change of entry.
void MiniBar::OnTagsDownloaded(const TagsDownloaded&) { OnEntryChanged({}); }

void MiniBar::OnPlayerSwitching(const PlayerSwitching&) {
  NowPlayingChanged();
  // While the player switches, the lines are emptied rather than read from the entry being left.
  ClearTitle();
  Changed();
}

void MiniBar::Changed() {
  dirty_ = true;
  // A hidden bar only stays dirty; its tick is woken once it shows.
  if (IsVisible()) WakeGuiTick();
}

// --- title lines and the player's state ------------------------------------------------------

void MiniBar::RefreshTitle() {
  const std::optional<PlaylistEntry>& entry = Now().entry;
  if (entry) lines_ = {entry->title, entry->artist, entry->album};
  else lines_ = {std::u16string(kIdleLines[0]), std::u16string(kIdleLines[1]), std::u16string(kIdleLines[2])};
  line_ = 0;
  while (line_ < 2 && lines_[line_].empty()) ++line_;
  // kRefreshCycle is 20 ticks shorter than kCycleTicks, so the first line after a refresh stays up
  // for a shorter time than the lines that follow.
  cycle_ = kRefreshCycle;
  dirty_ = true;
}

void MiniBar::ClearTitle() {
  lines_ = {};
  line_ = 0;
  dirty_ = true;
}

int MiniBar::NextLine() const {
  // Step 3 comes back to line_, so a single non-empty line returns itself; with all three empty,
  // line_ is returned.
  for (int step = 1; step <= 3; ++step) {
    const int i = (line_ + step) % 3;
    if (!lines_[i].empty()) return i;
  }
  return line_;
}

bool MiniBar::PollPlayer() {
  const NowPlaying& now = Now();
  bool changed = false;
  const bool playing = now.playing();
  if (playing != playing_) {
    playing_ = playing;
    changed = true;
    // Play and pause share a slot: the control under the cursor is another one now.
    LayoutControls();
    if (cursor_inside()) RouteMouseMove(mouse_x_, mouse_y_);
  }
  const bool open = now.open;
  if (open != stream_open_) stream_open_ = open, changed = true;
  // A closed stream shows 0 with the length unknown (-1), which rules out the remaining-time form.
  const int32_t position = open ? std::max(0, now.position_ms) : 0;
  const int32_t length = open ? now.length_ms : -1;
  const bool rest = TheOptions().time_rest && length > 0;
  const int32_t shown = rest ? position - length : position;
  // Rebuilt only when the shown second changes.
  const int64_t key = int64_t{shown / 1000} * 2 + (rest ? 1 : 0);
  if (key != time_key_) {
    time_key_ = key;
    time_text_ = TimeText(position, length, rest);
    changed = true;
  }
  return changed;
}

std::u16string MiniBar::TimeText(int32_t position, int32_t length, bool remaining) {
  return TimeLabelText(remaining && length > 0 ? position - length : position);
}

// --- layout and hit tests ------------------------------------------------------------------------

int MiniBar::ButtonX(int control) const {
  // The transport spans 96 pixels (five 16-pixel buttons, 20 apart) centred in the width. At w =
  // 300, b = 102: stop is at 102 and open at 182. Play and pause share a slot; the other buttons
  // hang from the right edge.
  const int w = client_rect_.w, b = (w - 96) / 2;
  switch (control) {
    case kStop: return b;
    case kPrevious: return b + 20;
    case kPlay:
    case kPause: return b + 40;
    case kNext: return b + 60;
    case kOpen: return b + 80;
    case kInfo: return w - 51;
    case kPlaylist: return w - 38;
    case kBack: return w - 21;
    case kExit: return w - 12;
    default: return -1;
  }
}

int MiniBar::HitTest(int x, int y) const {
  for (int c = kStop; c <= kExit; ++c) {
    const ThreeStateWidget& w = controls_[c];
    // x and y are window coordinates. The client origin and the widget's offset are taken off so
    // Hit gets widget-local ones. The first visible control in id order wins.
    if (w.IsVisible() && w.Hit(x - client_rect_.x - w.x, y - client_rect_.y - w.y)) return c;
  }
  return kNone;
}

int MiniBar::hovered() const {
  for (int c = kStop; c <= kExit; ++c) {
    if (controls_[c].state == ThreeStateWidget::kHovered) return c;
  }
  return kNone;
}

int MiniBar::pressed() const {
  for (int c = kStop; c <= kExit; ++c) {
    if (controls_[c].state == ThreeStateWidget::kPressed) return c;
  }
  return kNone;
}

void MiniBar::LayoutControls() {
  const int h = client_rect_.h;
  for (int c = kStop; c <= kOpen; ++c) controls_[c].SetGeometry(ButtonX(c), 0, 16, 16);
  for (int c : {kInfo, kPlaylist}) controls_[c].SetGeometry(ButtonX(c), 6, 13, 13);
  for (int c : {kBack, kExit}) controls_[c].SetGeometry(ButtonX(c), 1, 8, 8);
  // Both ends of the digits count.
  controls_[kTime].SetGeometry(6, h - 10, 7 * static_cast<int>(time_text_.size()) + 1, 10);
  controls_[kTime].tool_tip = TheOptions().time_rest ? u"剩余时间" : u"播放时间";
  auto show = [this](int c, bool on) {
    // A control is reset before it hides, so it cannot stay hovered or pressed while invisible, as
    // play does when pause takes its slot.
    if (!on) controls_[c].Reset();
    controls_[c].SetVisible(on);
  };
  show(kPlay, !playing_);
  show(kPause, playing_);
  show(kInfo, InfoButtonShown());
  show(kPlaylist, PlaylistButtonShown());
  show(kTime, stream_open_);
}

void MiniBar::ResetControls() {
  for (ThreeStateWidget& w : controls_) w.Reset();
}

// --- input ----------------------------------------------------------------------------------------

bool MiniBar::OnMouseMove(int x, int y) {
  // Laid out before the move is routed, so hit tests see the current slots and sizes.
  LayoutControls();
  return PopupBar::OnMouseMove(x, y);
}

void MiniBar::OnMouseLeave() {
  ResetControls();
  PopupBar::OnMouseLeave();
}

void MiniBar::Act(int control) {
  switch (control) {
    case kStop: PostCommand(kCmdStop); break;
    case kPrevious: PostCommand(kCmdPrevious); break;
    case kPlay: PostCommand(kCmdPlay); break;
    case kPause: PostCommand(kCmdPause); break;
    case kNext: PostCommand(kCmdNext); break;
    case kOpen: PostCommand(kCmdOpenFiles); break;
    case kInfo: PostCommand(kCmdToggleInfo); break;
    case kPlaylist: PostCommand(kCmdTogglePlaylist); break;
    case kExit: OnCloseRequest(); break;
    case kBack: RequestSwitchToNormal(); break;
    case kTime:
      TheOptions().time_rest = !TheOptions().time_rest;
      // INT64_MIN matches no real key, so the poll that follows rebuilds the time text in the new
      // mode.
      time_key_ = INT64_MIN;
      PollPlayer();
      break;
    default: break;
  }
  dirty_ = true;
}

void MiniBar::OnDoubleClick() { RequestSwitchToNormal(); }

void MiniBar::OnWheel(int delta) {
  // WheelSteps keeps the part of a notch left over in wheel_rest_, so small deltas add up. The
  // volume changes only while a playback window exists, but the indicator lights on every wheel
  // event.
  const int notches = WheelSteps(wheel_rest_, delta);
  if (TheWindows().playback && notches) WheelVolume(notches * 120);
  LightVolume();
}

void MiniBar::BuildMenu(Menu& menu) const {
  const bool have = TheWindows().playback != nullptr;
  const NowPlaying& now = Now();
  const auto check = [&menu](Menu::Item& item, bool on) {
    if (!on) return;
    item.icon_sheet = &MenuIconImage();
    item.icon_cell = {0, 0, 14, 14};
  };
  check(menu.AddItem(u"随机播放", kCmdToggleShuffle), have && now.random);
  menu.AddItem(u"");
  // Without a playback window, shuffle reads as off and so does repeat.
  const int repeat = have ? now.repeat : 0;
  check(menu.AddItem(u"循环关闭", kCmdRepeatOff), repeat == 0);
  check(menu.AddItem(u"全部循环", kCmdRepeatAll), repeat == 1);
  check(menu.AddItem(u"单曲循环", kCmdRepeatOne), repeat == 2);
  menu.AddItem(u"");
  check(menu.AddItem(u"软件设置", kCmdSettings), TheWindows().settings && TheWindows().settings->IsVisible());
  menu.AddItem(u"");
  menu.AddItem(u"退出 LyraVox", kCmdExit);
  menu.Layout();
}

bool MiniBar::OnRightUp() {
  if (!cursor_inside()) return false;
  ResetControls();
  // The position is fixed now in screen coordinates, because the menu opens later from the posted
  // call, when the mouse may have moved.
  menu_at_ = {screen_rect_.x + mouse_x_, screen_rect_.y + mouse_y_};
  poster_.Post([this] { OpenMenu(); });
  return true;
}

void MiniBar::OpenMenu() {
  Menu menu;
  BuildMenu(menu);
  // Its right edge at the cursor, its bottom 10 pixels above it; the choice
  // goes to the base window, which carries out every command.
  const int command = ShowMenu(this, menu, menu_at_.x - menu.Width(), menu_at_.y - 10 - menu.Height());
  if (command >= 0) PostCommand(command);
}

void MiniBar::OnDropFiles(std::vector<std::u16string> paths, int, int) {
  // Into the played list, and played.
  const ProgramWindows& w = TheWindows();
  // The files go only when both the worker and the playlist manager exist; otherwise the drop is
  // ignored. The drop position is not used.
  if (w.worker && w.manager) w.worker->Post(kAddDrop, w.manager->PlayingId(), kDropPlay, std::move(paths));
}

void MiniBar::OnSize() {
  LayoutControls();
  dirty_ = true;
}

// --- the tick -----------------------------------------------------------------------------------------

void MiniBar::Tick(bool visible) {
  // Ticks the window thread slept through count for the line cycle (it
  // sleeps only until the next scroll, so never past a switch of lines).
  const int64_t index = GuiTickIndex();
  // Last stepped at tick 100 and now at 104 gives 4 steps. The first tick after the bar was hidden
  // gives 1, and the clamp keeps it between 1 and kCycleTicks + 1.
  int64_t steps = stepped_at_ >= 0 ? std::clamp<int64_t>(index - stepped_at_, 1, kCycleTicks + 1) : 1;
  // A hidden tick records -1, so the first tick after the bar shows again counts once.
  stepped_at_ = visible ? index : -1;
  if (!visible) return;
  for (; steps > 0; --steps) {
    // At zero the cycle restarts with the next line; below kScrollTicks every tick repaints,
    // because the lines are moving.
    if (cycle_ <= 0) {
      cycle_ = kCycleTicks;
      line_ = NextLine();
      dirty_ = true;
    } else {
      --cycle_;
      if (cycle_ < kScrollTicks) dirty_ = true;
    }
  }
  if (spinner_countdown_ > 0) {
    --spinner_countdown_;
    spinner_frame_ = (spinner_frame_ + 1) % 4;
    dirty_ = true;
  }
  if (volume_level_ > 0) {
    // The indicator loses an eighth plus one per tick: 255, then 223, then 195, down to 0.
    volume_level_ = std::max(0, volume_level_ - (volume_level_ / 8 + 1));
    dirty_ = true;
  }
  if (PollPlayer()) dirty_ = true;
  // Laid out every tick, so changes of width, slot or time text reach the widgets even without
  // mouse input.
  LayoutControls();
  PopupBar::Tick(visible);
}

int64_t MiniBar::NextChangeUs() const {
  if (!IsVisible()) return kNoChangeUs;
  // Under the cursor and while anything fades or spins: every tick.
  if (dirty_ || cursor_inside() || !AnimationsSettled() || spinner_countdown_ > 0 || volume_level_ > 0)
    return GuiTickAfter(1);
  // The lines scroll over the last ticks of their cycle and switch after it.
  int64_t next = GuiTickAfter(cycle_ <= kScrollTicks ? 1 : cycle_ - (kScrollTicks - 1));
  // Playing, the time text changes with each second.
  const NowPlaying& now = Now();
  if (TheWindows().playback && now.open && now.playing()) {
    // While a seek is pending, the bar asks for the very next tick.
    if (now.seek_pending) return GuiTickAfter(1);
    const int32_t position = std::max(0, now.position_ms);
    const bool rest = TheOptions().time_rest && now.length_ms > 0;
    const int64_t shown = rest ? int64_t{position} - now.length_ms : position;
    // The time label's next change is turned from milliseconds into microseconds after the tick's
    // start. Shown 65400 with the next change at 66000 gives 600000 us.
    next = std::min(next, GuiTickStartUs() + (NextTimeLabelChange(shown) - shown) * 1000);
  }
  return std::min(next, WidgetsNextChangeUs());
}

void MiniBar::OnCloseRequest() { PostCommand(kCmdExit); }

}  // namespace lyravox
