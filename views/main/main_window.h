#pragma once
// MainWindow: the program's compact control bar and the leader of the dock
// group. A 62-pixel strip with the transport buttons, the shuffle, repeat and
// mute toggles, elapsed and total time, the seek bar, a volume meter, the
// two-line title display, the format panel that fades in under the cursor and
// the archive-extraction spinner. It reads the player on its tick and hands
// every command to the base window (PostCommand), which carries it out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_window.h"
#include "gui/icon_button.h"
#include "gui/slider.h"
#include "gui/time_label.h"
#include "views/main/volume_meter.h"
#include "views/program_events.h"

namespace lyravox {

class Menu;
struct StreamInfo;

// The format panel's lines below the codec name, each only when its value is
// known: "%d Hz", the channel mode, "%dk bps", the bit-rate mode.
std::vector<std::u16string> FormatPanelLines(const StreamInfo& info);

// The seek bar: a slider that ignores presses while the stream cannot seek.
class SeekBar : public Slider {
 public:
  SeekBar(GuiObject* owner, int x, int y, int w) : Slider(owner, x, y, w, 7, true, 7) {}
  void SetSeekable(bool seekable) {
    if (seekable == seekable_) return;
    seekable_ = seekable;
    SetInactive(!seekable);
  }
  bool seekable() const { return seekable_; }
  bool OnLeftDown() override { return seekable_ && Slider::OnLeftDown(); }

 private:
  bool seekable_ = true;
};

class MainWindow : public GuiWindow {
 public:
  // The controls: transport slots, then the volume meter.
  enum Control : int { kNone = -1, kStop = 0, kPrevious, kPlay, kPause, kNext, kOpen, kVolume };
  static constexpr int kHeight = 62;     // client height, always
  static constexpr int kButtonSize = 32;  // MAINCONTROL cells
  static constexpr int kCycleTicks = 142;  // title / artist alternation
  static constexpr int kFirstSwapTicks = 125;

  MainWindow();
  ~MainWindow() override;

  // Makes the window (hidden) from TheWindowSettings().main and becomes the
  // dock leader; it follows the player and the unpacking of archives until
  // Destroy.
  void Create(GuiObject* owner);
  void Destroy() override;
  // Writes the rectangle, reflection and topmost flags back to TheWindowSettings().main.
  void SaveSettings() const;
  // What it follows (subscribed from Create).
  void OnArchiveProgress(const ArchiveProgress& e);
  void OnEntryChanged(const EntryChanged&);
  void OnTagsDownloaded(const TagsDownloaded&);
  void OnPlayerState(const PlayerState&);
  void OnPlayerSwitching(const PlayerSwitching&);
  // The mouse wheel (and the volume keys): volume by 4 per notch, unmuted, meter shown.
  void Wheel(int delta);

  // --- state for tests and pictures ---------------------------------------------------
  // Window coordinates of the top-left corner of transport control i (kStop..kOpen).
  ScreenPoint ControlPosition(int control) const;
  // The control at a window position: a transport button inside its circle
  // (play or pause, whichever shows), the volume meter, or kNone.
  int ControlAt(int x, int y) const;
  // The control under the cursor, and the one held down.
  int hovered() const;
  int pressed() const;
  bool playing() const { return playing_; }
  int panel_level() const { return panel_level_; }
  int sheen_offset() const { return sheen_offset_; }
  int volume_level() const { return volume_level_; }
  int spinner_countdown() const { return spin_countdown_; }
  int spinner_frame() const { return spin_frame_; }
  int extraction_percent() const { return spin_percent_; }
  int title_counter() const { return title_counter_; }
  bool title_swapped() const { return title_swapped_; }
  // One flag with the mini bar's, kept in the settings ("time" "rest").
  bool remaining_time() const;
  // The line shown in the second row now: the title or the artist.
  const std::u16string& SecondLine() const;
  const std::u16string& title() const { return title_; }
  const std::u16string& artist() const { return artist_; }
  const std::u16string& album() const { return album_; }
  TimeLabel& position_label() { return position_label_; }
  TimeLabel& length_label() { return length_label_; }
  IconButton& transport_button(int control) { return transport_[control]; }
  VolumeMeter& volume_meter() { return volume_meter_; }
  SeekBar& seek_bar() { return seek_bar_; }
  IconButton& shuffle_button() { return shuffle_; }
  IconButton& repeat_button() { return repeat_; }
  IconButton& mute_button() { return mute_; }
  // The context menu's items, with check marks for the windows open now.
  void FillContextMenu(Menu& menu) const;

  // --- handlers ----------------------------------------------------------------------
  bool OnMouseMove(int x, int y) override;
  bool OnRightUp() override;
  void OnWheel(int delta) override { Wheel(delta); }
  void OnMouseLeave() override;
  void OnMinimise() override;
  void OnMaximise() override {}
  void OnClose() override;
  void OnMiniMode() override;
  void OnDoubleClick() override;
  void OnCustomButton(int index) override;
  void OnSize() override { Layout(); }
  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintContent(Surface& canvas) override;

 private:
  void Layout();
  // The title, artist and album as the player and the tags say now.
  void RefreshNowPlaying();
  // The widget of a control (kStop..kVolume), null for kNone.
  ThreeStateWidget* Control(int control);
  const ThreeStateWidget* Control(int control) const;
  // The transport slot's middle shows play or pause: the other one sleeps.
  void ShowPlayOrPause();
  void RefreshTitle();
  void RefreshToggles();
  // The position label: the time played, or with the remaining-time flag and a
  // known length the time left (negative).
  void ShowPosition();
  void ShowContextMenu();
  // The tick's steps before the frame's own; steps: the ticks since the
  // last step (more than one when the tick slept meanwhile).
  void StepTick(int64_t steps);
  // The title cycle's counter over that many ticks.
  void AdvanceTitleCycle(int64_t steps);
  // When the time label or the seek bar next moves while playing.
  int64_t NextPlayingChangeUs() const;
  void ReadPlayer();

  void PaintTitle(Surface& canvas);
  void PaintSheen(Surface& canvas);
  void PaintFormatPanel(Surface& canvas);
  void PaintSpinner(Surface& canvas);

  bool playing_ = false;
  bool mouse_in_ = false;
  int wheel_rest_ = 0;  // wheel delta short of a whole notch
  int panel_level_ = 0;
  bool panel_rising_ = false;
  int sheen_offset_ = 0, sheen_target_ = 0;
  int volume_level_ = 0;
  int spin_countdown_ = 0, spin_frame_ = 0, spin_percent_ = 0;
  std::u16string title_, artist_, album_;
  bool title_swapped_ = false;
  int title_counter_ = kFirstSwapTicks;
  int64_t stepped_at_ = -1;  // the tick index of the last step; -1: hidden then
  bool length_shown_ = true;
  bool menu_open_ = false;
  // What the tick read from the player last.
  int32_t position_ms_ = 0, length_ms_ = 0;
  int32_t bitrate_ = 0;
  bool length_unknown_ = false;
  std::u16string codec_;
  int sample_rate_ = 0, channel_mode_ = 0, bitrate_mode_ = 0;

  int toggle_cells_[3] = {-1, -1, -1};  // ICONBUTTON cells shown: shuffle, repeat, mute

  SeekBar seek_bar_;
  IconButton shuffle_, repeat_, mute_;
  TimeLabel position_label_, length_label_;
  // The transport slots (kStop..kOpen): round buttons of MAINCONTROL cells.
  IconButton transport_[kOpen + 1];
  VolumeMeter volume_meter_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace lyravox
