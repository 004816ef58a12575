#pragma once
// MiniBar: the main window's small form. A thin, mostly transparent bar 20
// pixels high that shows the track's title lines in turn with a halo, the
// elapsed or remaining time and, while the cursor is over it, small transport
// buttons, the info-view and playlist buttons and two corner buttons (back to
// the main window, exit). It leads the dock group while shown and hands every
// command to the base window.
#include <array>
#include <cstdint>
#include <string>

#include "gfx/surface.h"
#include "gui/popup_bar.h"
#include "gui/three_state_widget.h"
#include "platform/messages.h"
#include "views/program_events.h"

namespace lyravox {

class Menu;

class MiniBar : public PopupBar {
 public:
  static constexpr int kHeight = 20, kMinWidth = 180, kMaxWidth = 800;
  // Controls (hovered and pressed): the transport in MINICONTROL order, the two
  // view buttons, the time and the corner buttons.
  enum Control : int {
    kNone = -1, kStop = 0, kPrevious = 1, kPlay = 2, kPause = 3, kNext = 4, kOpen = 5,
    kInfo = 6, kPlaylist = 7, kTime = 8, kBack = 9, kExit = 10,
  };
  // The title lines' cycle (ticks) and the last ticks of it that scroll to the next line.
  static constexpr int kCycleTicks = 145, kScrollTicks = 20, kRefreshCycle = 125;

  MiniBar();
  ~MiniBar() override;
  using GuiObject::Show;  // the plain show of a window object, as the base window's hide and show use it

  // The time text: the elapsed time, or the remaining one (negative) when
  // asked for and the length is known.
  static std::u16string TimeText(int32_t position, int32_t length, bool remaining);

  // Places the bar (the stored rectangle, else the main window's client
  // position and width), shows it growing open and makes it the dock leader.
  void Show();
  // Back to the main window: the program's start-up code does the switch.
  void SwitchToNormal();
  // What it follows, for as long as it lives (shown or not).
  void OnArchiveProgress(const ArchiveProgress&);
  void OnEntryChanged(const EntryChanged&);
  void OnTagsDownloaded(const TagsDownloaded&);
  void OnPlayerState(const PlayerState&);
  void OnPlayerSwitching(const PlayerSwitching&);
  // The volume keys changed the volume: the indicator shows at full strength.
  void LightVolume();
  // The bar's client rectangle into the stored settings.
  void SaveSettings() const;

  // --- state for tests and tools ---------------------------------------------------
  int hovered() const;
  int pressed() const;
  bool playing() const { return playing_; }
  const std::u16string& time_text() const { return time_text_; }
  int volume_level() const { return volume_level_; }
  int spinner_countdown() const { return spinner_countdown_; }
  int cycle() const { return cycle_; }
  // The title line shown now (0 title, 1 artist, 2 album) and the three lines.
  int line() const { return line_; }
  const std::array<std::u16string, 3>& lines() const { return lines_; }
  // The line that follows the current one (skipping empty ones); itself when none.
  int NextLine() const;
  bool InfoButtonShown() const { return client_rect_.w > 246; }
  bool PlaylistButtonShown() const { return client_rect_.w > 220; }
  // Client x of a control's button (the transport, the view buttons and the corner ones).
  int ButtonX(int control) const;
  // The control at a window position, or kNone.
  int HitTest(int x, int y) const;
  // The control's widget: it hears the mouse, the bar draws it.
  ThreeStateWidget& control(int c) { return controls_[c]; }
  // The right-click menu as it would open now.
  void BuildMenu(Menu& menu) const;

  // --- handlers ------------------------------------------------------------------------
  bool OnMouseMove(int x, int y) override;
  bool OnRightUp() override;
  void OnWheel(int delta) override;
  void OnMouseLeave() override;
  void OnDoubleClick() override;
  void OnSize() override;
  // Closing the bar from the window manager is its exit button.
  void OnCloseRequest() override;
  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintBar(Surface& canvas) override;

 private:
  // Reads the title lines from the player's current entry (the program's
  // own lines when there is none) and restarts the cycle.
  void RefreshTitle();
  void ClearTitle();
  // A report changed what the bar shows: painted on its next tick.
  void Changed();
  // Reads the player's state; true when something shown changed.
  bool PollPlayer();
  // Places the controls' widgets where the bar draws them now (its width, the
  // play or pause slot, the time's length), with their tool-tips.
  void LayoutControls();
  // Every control idle (the cursor left, a menu opens).
  void ResetControls();
  void Act(int control);
  // The switch runs after the input that asked for it: it may destroy the bar.
  void RequestSwitchToNormal();
  // The context menu at menu_at_ (posted to the window thread by the right click).
  void OpenMenu();
  // Renders lines into the title surface when they or the width changed.
  void PrepareTitle(int next);
  void PaintTime(Surface& canvas, bool alpha_pass);
  void PaintSpinner(Surface& canvas, bool alpha_pass);
  void PaintVolume(Surface& canvas, bool alpha_pass);
  void PaintTitle(Surface& canvas, bool alpha_pass);
  void PaintButtons(Surface& canvas, bool alpha_pass);
  void PaintCorner(Surface& canvas, bool alpha_pass);

  // What runs once the input that asked for it has been handled, because it
  // may end with the bar destroyed (the switch back to the main window; the
  // context menu, whose nested loop may see the switch).
  UiPoster poster_;
  std::vector<Subscription> subscriptions_;
  ScreenPoint menu_at_;
  bool playing_ = false;
  bool stream_open_ = false;
  std::u16string time_text_;
  int64_t time_key_ = INT64_MIN;  // the second (and sign) the time text shows
  int64_t stepped_at_ = -1;        // the tick index of the last step; -1: hidden then
  int wheel_rest_ = 0;             // wheel delta short of a whole notch
  int volume_level_ = 0;
  int spinner_countdown_ = 0, spinner_frame_ = 0;
  std::array<std::u16string, 3> lines_;
  int line_ = 0;
  int cycle_ = kCycleTicks;
  // Rows 0..19 the current line, 20..39 the next one, each with its halo.
  Surface title_;
  std::u16string title_cached_[2];
  int title_cached_w_ = -1;
  uint32_t title_cached_body_ = 0, title_cached_pen_ = 0;
  // kStop..kExit: hit shapes, hover and press; drawn in the bar's two passes.
  ThreeStateWidget controls_[kExit + 1];
};

}  // namespace lyravox
