// The mini bar, headless on the simulated clock with a real player on a null
// output: which buttons show at which width, the double click back to the main
// window, buttons only while hovered, the commands its controls post to the
// base window, the time text and the title lines' cycle.
#include "views/mini/mini_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/menu.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "playlist/playlist.h"
#include "views/program_windows.h"
#include "gui/shading.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class MiniBarTest : public ::testing::Test {
 protected:
  MiniBarTest() : output_(player_clock_, CreateNullSink(player_clock_)), player_(player_clock_, output_) {}
  ~MiniBarTest() override { output_.Shutdown(); }

  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_settings_ = TheWindowSettings();
    saved_options_ = TheOptions();
    // The base window: records the commands it is left.
    base_ = Events<ProgramCommand>().Subscribe([this](const ProgramCommand& c) { commands_.push_back(c.command); });
    TheWindows() = {};
    TheWindows().playback = &playback_;
    TheWindows().leave_mini_mode = [this] { ++left_; };
    TheWindowSettings().main_mini.rect = {200, 200, 230, 20};
  }
  void TearDown() override {
    DispatchMessages();
    TheWindows() = {};
    base_.Reset();
    TheWindowSettings() = saved_settings_;
    TheOptions() = saved_options_;
    SetGuiClock(nullptr);
  }

  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  static void Mouse(MiniBar& bar, MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
    in.x = x, in.y = y;
    in.screen_x = bar.screen_rect().x + x, in.screen_y = bar.screen_rect().y + y;
    in.left_down = action == MouseAction::kPress;
    bar.OnNativeMouse(in);
  }
  static void Click(MiniBar& bar, int x, int y) {
    Mouse(bar, MouseAction::kMove, x, y);
    Mouse(bar, MouseAction::kPress, x, y);
    Mouse(bar, MouseAction::kRelease, x, y);
  }
  // The window position of a control's centre.
  static ScreenPoint Centre(const MiniBar& bar, int control) {
    const int x = bar.client_rect().x + bar.ButtonX(control), y = bar.client_rect().y;
    switch (control) {
      case MiniBar::kInfo:
      case MiniBar::kPlaylist: return {x + 6, y + 12};
      case MiniBar::kBack:
      case MiniBar::kExit: return {x + 4, y + 5};
      default: return {x + 8, y + 8};
    }
  }
  // A place on the bar away from every control.
  static ScreenPoint Empty(const MiniBar& bar) { return {bar.client_rect().x + 12, bar.client_rect().y + 4}; }
  // The bar as it would be presented now, straight alpha.
  static Surface Picture(MiniBar& bar) {
    Surface s;
    s.Create(bar.screen_rect().w, bar.screen_rect().h, false);
    bar.Paint(s);
    return s;
  }
  std::vector<intptr_t> Commands() {
    commands_.clear();
    DispatchMessages();
    return commands_;
  }

  SimulatedClock clock_{1'000'000'000};
  SimulatedClock player_clock_;
  AudioOutput output_;
  Player player_;
  EnginePlayback playback_{player_, nullptr};
  Subscription base_;  // what the base window is left
  std::vector<intptr_t> commands_;
  int left_ = 0;
  WindowSettings saved_settings_;
  Options saved_options_;
};

TEST_F(MiniBarTest, ShowPlacesTheBarFromTheStoredRectangleAndLeads) {
  MiniBar bar;
  bar.Show();
  EXPECT_EQ(bar.ClientScreenRect(), (ScreenRect{200, 200, 230, 20}));
  EXPECT_EQ(SnapWindow::Leader(), &bar);
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_EQ(bar.snapshot_name, "mini");
  EXPECT_TRUE(TheWindowSettings().main_mini.show);
  // Stored widths outside 180..800 are brought into them; the rect goes back on saving.
  bar.SetClientScreenRect({150, 120, 1000, 20});
  bar.SaveSettings();
  EXPECT_EQ(TheWindowSettings().main_mini.rect, (WindowRect{150, 120, 800, 20}));
}

TEST_F(MiniBarTest, WithoutAStoredRectangleTheBarTakesTheMainWindowsPlace) {
  TheWindowSettings().main_mini.rect = {};
  TheWindowSettings().main.rect = {310, 220, 330, 62};
  MiniBar bar;
  bar.Show();
  EXPECT_EQ(bar.ClientScreenRect(), (ScreenRect{310, 220, 330, 20}));
}

TEST_F(MiniBarTest, ViewButtonsShowByWidth) {
  MiniBar bar;
  bar.Show();
  struct Case {
    int width;
    bool info, playlist;
  } cases[] = {{180, false, false}, {220, false, false}, {221, false, true}, {230, false, true},
               {246, false, true},  {247, true, true},   {250, true, true},  {800, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    bar.SetClientScreenRect({200, 200, c.width, 20});
    EXPECT_EQ(bar.InfoButtonShown(), c.info);
    EXPECT_EQ(bar.PlaylistButtonShown(), c.playlist);
    // A hidden button cannot be hit either.
    const ScreenPoint info = Centre(bar, MiniBar::kInfo), list = Centre(bar, MiniBar::kPlaylist);
    EXPECT_EQ(bar.HitTest(info.x, info.y) == MiniBar::kInfo, c.info);
    EXPECT_EQ(bar.HitTest(list.x, list.y) == MiniBar::kPlaylist, c.playlist);
  }
}

TEST_F(MiniBarTest, DoubleClickOutsideTheControlsGoesBackToTheMainWindow) {
  MiniBar bar;
  bar.Show();
  const ScreenPoint stop = Centre(bar, MiniBar::kStop);
  // A double click on a control is two clicks on it.
  Click(bar, stop.x, stop.y);
  Click(bar, stop.x, stop.y);
  DispatchMessages();
  EXPECT_EQ(left_, 0);
  const ScreenPoint empty = Empty(bar);
  ASSERT_EQ(bar.HitTest(empty.x, empty.y), MiniBar::kNone);
  Click(bar, empty.x, empty.y);
  clock_.Advance((DoubleClickTimeMs() + 1) * 1000LL);
  Click(bar, empty.x, empty.y);  // too late: a first click again
  DispatchMessages();
  EXPECT_EQ(left_, 0);
  Click(bar, empty.x, empty.y);
  // The switch runs once the input is handled (it may destroy the bar).
  EXPECT_EQ(left_, 0);
  DispatchMessages();
  EXPECT_EQ(left_, 1);
  EXPECT_FALSE(TheWindowSettings().main_mini.show);
  // The dot in the corner does the same.
  const ScreenPoint dot = Centre(bar, MiniBar::kBack);
  Click(bar, dot.x, dot.y);
  DispatchMessages();
  EXPECT_EQ(left_, 2);
}

TEST_F(MiniBarTest, ButtonsAreNeverDrawnWhileTheFadeLevelIsZero) {
  MiniBar bar;
  bar.Show();
  Events<PlayerSwitching>().Publish({});  // no title lines: only the bar and its buttons could show
  Ticks(20);
  ASSERT_EQ(bar.fade_level(), 0);
  const ScreenPoint stop = Centre(bar, MiniBar::kStop), exit = Centre(bar, MiniBar::kExit);
  Surface idle = Picture(bar);
  int most = 0;
  for (int y = 0; y < idle.Height(); ++y)
    for (int x = 0; x < idle.Width(); ++x) most = std::max<int>(most, idle.AlphaAt(x, y));
  EXPECT_LT(most, 8);  // nearly transparent all over
  // The cursor comes over the bar: the buttons fade in; it leaves: they go again.
  Mouse(bar, MouseAction::kMove, Empty(bar).x, Empty(bar).y);
  Ticks(30);
  EXPECT_EQ(bar.fade_level(), 255);
  Surface hovered = Picture(bar);
  EXPECT_GT(hovered.AlphaAt(stop.x, stop.y), 128);
  EXPECT_GT(hovered.AlphaAt(exit.x, exit.y), 128);
  Mouse(bar, MouseAction::kLeave, 0, 0);
  Ticks(30);
  EXPECT_EQ(bar.fade_level(), 0);
  Surface gone = Picture(bar);
  EXPECT_EQ(gone.AlphaAt(stop.x, stop.y), idle.AlphaAt(stop.x, stop.y));
  EXPECT_EQ(gone.AlphaAt(exit.x, exit.y), idle.AlphaAt(exit.x, exit.y));
}

TEST_F(MiniBarTest, ReleaseOverAControlPostsItsCommand) {
  MiniBar bar;
  bar.Show();
  bar.SetClientScreenRect({200, 200, 300, 20});
  ASSERT_FALSE(bar.playing());
  struct Case {
    int control;
    intptr_t command;
  } cases[] = {{MiniBar::kStop, kCmdStop},         {MiniBar::kPrevious, kCmdPrevious},
               {MiniBar::kPlay, kCmdPlay},         {MiniBar::kNext, kCmdNext},
               {MiniBar::kOpen, kCmdOpenFiles},    {MiniBar::kInfo, kCmdToggleInfo},
               {MiniBar::kPlaylist, kCmdTogglePlaylist}, {MiniBar::kExit, kCmdExit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const ScreenPoint p = Centre(bar, c.control);
    ASSERT_EQ(bar.HitTest(p.x, p.y), c.control);
    Mouse(bar, MouseAction::kMove, p.x, p.y);
    Mouse(bar, MouseAction::kPress, p.x, p.y);
    EXPECT_EQ(bar.pressed(), c.control);
    Mouse(bar, MouseAction::kRelease, p.x, p.y);
    EXPECT_EQ(Commands(), std::vector<intptr_t>{c.command});
    clock_.Advance((DoubleClickTimeMs() + 1) * 1000LL);
  }
  // Pressed on one control and released on another, or off it: nothing.
  const ScreenPoint stop = Centre(bar, MiniBar::kStop), next = Centre(bar, MiniBar::kNext);
  Mouse(bar, MouseAction::kMove, stop.x, stop.y);
  Mouse(bar, MouseAction::kPress, stop.x, stop.y);
  Mouse(bar, MouseAction::kRelease, next.x, next.y);
  Mouse(bar, MouseAction::kPress, stop.x, stop.y);
  Mouse(bar, MouseAction::kRelease, Empty(bar).x, Empty(bar).y);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(left_, 0);
}

TEST_F(MiniBarTest, TimeTextFormats) {
  struct Case {
    int32_t position, length;
    bool remaining;
    std::u16string text;
  } cases[] = {
      {0, 200000, false, u"0:00"},         {59000, 200000, false, u"0:59"},
      {61000, 200000, false, u"1:01"},     {3660000, 4000000, false, u"1:01:00"},
      {61000, 200000, true, u"-2:19"},     {199500, 200000, true, u"0:00"},
      {5000, -1, true, u"0:05"},  // the length unknown: the elapsed time
      {1000, 3700000, true, u"-1:01:39"},
  };
  for (const Case& c : cases) EXPECT_EQ(MiniBar::TimeText(c.position, c.length, c.remaining), c.text) << c.position;
  // No stream open: no time shows, and there is no time control to click.
  MiniBar bar;
  bar.Show();
  const ScreenPoint time{bar.client_rect().x + 8, bar.client_rect().y + bar.client_rect().h - 5};
  EXPECT_EQ(bar.HitTest(time.x, time.y), MiniBar::kNone);
}

// The bar is nearly clear, so its time is read against the desktop: laid over
// a black and a white desktop, each digit's core stands out from the dark
// shadow beside it, and on black from the desktop itself.
TEST_F(MiniBarTest, TheTimeReadsOnDarkAndLightDesktops) {
  test::TempDir dir;
  test::WriteSparseWav(dir / "song.wav", 60 * 1000);
  Playlist list;
  PlaylistEntry entry;
  entry.path = Utf8ToUtf16((dir / "song.wav").string());
  entry.title = u"晴天";
  list.Append(entry, false);
  list.SetCurrent(0);
  player_.SetPlaylist(&list);
  player_.StartThread();
  // Taking part in the player's clock to the end holds it still once the song
  // is open: left to itself it would play the song out, as fast as the machine runs.
  SimulatedClock::Participation taking_part(&player_clock_);
  player_.PlayCurrent();
  for (int i = 0; i < 200 && !player_.IsOpen(); ++i) player_clock_.SleepMs(10);
  ASSERT_TRUE(player_.IsOpen());
  MiniBar bar;
  bar.Show();
  Ticks(20);
  ASSERT_EQ(bar.fade_level(), 0);
  Surface picture = Picture(bar);  // premultiplied
  const int x0 = bar.client_rect().x + 6, y0 = bar.client_rect().y + bar.client_rect().h - 9;
  auto over = [&](int x, int y, uint32_t desktop) {
    const uint32_t p = picture.Pixel(x, y), a = p >> 24;
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
      out |= std::min<uint32_t>(255, ((p >> shift) & 0xFF) + ((desktop >> shift) & 0xFF) * (255 - a) / 255) << shift;
    return out;
  };
  int cores = 0;
  for (int y = y0; y < y0 + 7; ++y) {
    for (int x = x0; x < x0 + 4 * 7; ++x) {
      if (picture.AlphaAt(x, y) < 250 || picture.AlphaAt(x + 1, y + 1) >= 250) continue;  // a core with its shadow
      ++cores;
      for (uint32_t desktop : {0x000000u, 0xFFFFFFu}) {
        EXPECT_GE(ContrastRatio(over(x, y, desktop), over(x + 1, y + 1, desktop)), kReadableContrast)
            << x << "," << y << " over " << std::hex << desktop;
      }
      EXPECT_GE(ContrastRatio(over(x, y, 0), 0), kReadableContrast);
    }
  }
  EXPECT_GT(cores, 5);
  player_.StopThread();
  player_.SetPlaylist(nullptr);
}

TEST_F(MiniBarTest, TitleCyclesThroughTheNonEmptyLines) {
  Playlist list;
  PlaylistEntry entry;
  entry.path = u"/music/a.mp3";
  entry.artist = u"歌手";
  entry.album = u"专辑";
  ASSERT_EQ(list.Append(entry, false), 0);
  list.SetCurrent(0);
  player_.SetPlaylist(&list);
  MiniBar bar;
  bar.Show();
  // The title is empty: the artist comes first, then the album, then the artist again.
  EXPECT_EQ(bar.lines()[1], u"歌手");
  EXPECT_EQ(bar.line(), 1);
  Ticks(MiniBar::kRefreshCycle);
  EXPECT_EQ(bar.line(), 1);
  Ticks(1);
  EXPECT_EQ(bar.line(), 2);
  Ticks(MiniBar::kCycleTicks);
  EXPECT_EQ(bar.line(), 2);
  Ticks(1);
  EXPECT_EQ(bar.line(), 1);
  // A title arrives: title, artist, album in turn, from a fresh cycle.
  list.At(0)->title = u"标题";
  Events<TagsDownloaded>().Publish({});
  std::vector<int> seen = {bar.line()};
  Ticks(MiniBar::kRefreshCycle + 1);
  seen.push_back(bar.line());
  for (int i = 0; i < 2; ++i) {
    Ticks(MiniBar::kCycleTicks + 1);
    seen.push_back(bar.line());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  // Switching tracks clears the lines; no entry at all shows the program's own.
  Events<PlayerSwitching>().Publish({});
  EXPECT_EQ(bar.lines(), (std::array<std::u16string, 3>{}));
  EXPECT_EQ(bar.NextLine(), bar.line());
  player_.SetPlaylist(nullptr);
  Events<EntryChanged>().Publish({});
  EXPECT_EQ(bar.lines()[0], u"LyraVox");
  EXPECT_EQ(bar.lines()[2], u"音乐为我而生");
}

TEST_F(MiniBarTest, WheelChangesTheVolumeAndLightsTheIndicator) {
  MiniBar bar;
  bar.Show();
  player_.SetVolume(50);
  player_.SetMute(true);
  MouseInput wheel;
  wheel.action = MouseAction::kWheel;
  wheel.wheel = 240;
  bar.OnNativeMouse(wheel);
  EXPECT_EQ(player_.Volume(), 58);
  EXPECT_FALSE(player_.Mute());
  EXPECT_EQ(bar.volume_level(), 255);
  Ticks(1);
  EXPECT_EQ(bar.volume_level(), 255 - (255 / 8 + 1));
  Ticks(60);
  EXPECT_EQ(bar.volume_level(), 0);
}

TEST_F(MiniBarTest, ExtractionProgressRunsTheSpinner) {
  MiniBar bar;
  bar.Show();
  Events<ArchiveProgress>().Publish({10, 100});
  EXPECT_EQ(bar.spinner_countdown(), 48);
  Events<ArchiveProgress>().Publish({20, 100});  // still fading in: left alone
  EXPECT_EQ(bar.spinner_countdown(), 48);
  Ticks(40);
  EXPECT_EQ(bar.spinner_countdown(), 8);
  Events<ArchiveProgress>().Publish({30, 100});  // fading out: kept up 16 ticks longer
  EXPECT_EQ(bar.spinner_countdown(), 24);
  Ticks(30);
  EXPECT_EQ(bar.spinner_countdown(), 0);
}

TEST_F(MiniBarTest, MenuMarksShuffleAndTheRepeatMode) {
  MiniBar bar;
  player_.SetRandom(true);
  player_.SetRepeat(2);
  Menu menu;
  bar.BuildMenu(menu);
  struct Row {
    std::u16string text;
    int command;
    bool checked;
  } rows[] = {{u"随机播放", kCmdToggleShuffle, true}, {u"", 0, false},
              {u"循环关闭", kCmdRepeatOff, false},   {u"全部循环", kCmdRepeatAll, false},
              {u"单曲循环", kCmdRepeatOne, true},    {u"", 0, false},
              {u"软件设置", kCmdSettings, false},    {u"", 0, false},
              {u"退出 LyraVox", kCmdExit, false}};
  ASSERT_EQ(menu.ItemCount(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu.ItemAt(i).text, rows[i].text);
    EXPECT_EQ(menu.ItemAt(i).command, rows[i].command);
    EXPECT_EQ(menu.ItemAt(i).icon_sheet != nullptr, rows[i].checked);
  }
}

}  // namespace
}  // namespace lyravox
