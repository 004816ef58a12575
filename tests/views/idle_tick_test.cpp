// The windows' tick sleeps while nothing changes: run on the simulated clock
// as the program's loop runs it (each run at the time the tick asked for),
// the main window shown and at rest costs no runs at all, its title cycle
// wakes the tick only for the scroll, and a playing time label once a second;
// the playlist window wakes only while a hovered row's text moves, a message
// fades, a drop zone waits to be forgotten or the spinner turns.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/window_settings.h"
#include "gui/gui_tick.h"
#include "gui/text_label.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"
#include "tests/views/fake_playback.h"
#include "tests/test_util.h"
#include "views/info/info_view.h"
#include "views/info/mini_info_view.h"
#include "views/main/main_window.h"
#include "views/mini/mini_bar.h"
#include "views/playlist/playlist_window.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class IdleTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_ = TheWindowSettings().main;
    TheWindowSettings().main = MainWindowSettings();
    playback_.now.list = &list_;
    TheWindows() = ProgramWindows();
    TheWindows().playback = &playback_;
  }
  void TearDown() override {
    window_.reset();
    TheWindows() = ProgramWindows();
    TheWindowSettings().main = saved_;
    SetGuiClock(nullptr);
  }

  void Open() {
    window_ = std::make_unique<MainWindow>();
    window_->Create(nullptr);
    window_->Open(false);
  }
  void AddEntry(std::u16string title, std::u16string artist) {
    PlaylistEntry e;
    e.path = u"/none.wav";
    e.title = std::move(title), e.artist = std::move(artist);
    list_.SetCurrent(list_.Append(e, false));
  }
  // The program's loop on the simulated clock for ms: the tick runs whenever
  // it asked to, and nothing else happens. Returns how many times it ran.
  int Run(int64_t ms) {
    const int64_t end = clock_.NowUs() + ms * 1000;
    const uint64_t before = GuiTickRuns();
    for (;;) {
      const int64_t due = GuiTickDueUs();
      if (due == kNoChangeUs || due > end) break;
      if (due > clock_.NowUs()) clock_.Advance(due - clock_.NowUs());
      GuiTick();
    }
    clock_.Advance(end - clock_.NowUs());
    return static_cast<int>(GuiTickRuns() - before);
  }
  MainWindow& w() { return *window_; }

  SimulatedClock clock_{1'000'000'000};
  test::FakePlayback playback_{&clock_};
  Playlist list_;
  MainWindowSettings saved_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(IdleTickTest, AWindowAtRestDoesNotWakeTheThread) {
  AddEntry(u"晴天", u"");  // a title alone does not take turns with anything
  Open();
  EXPECT_GT(Run(3000), 0);  // the opening, the reflection, the first pictures
  EXPECT_EQ(Run(10'000), 0);
  EXPECT_EQ(GuiTickDueUs(), kNoChangeUs);
  // Input wakes it at the next boundary of its grid; it settles again.
  WakeGuiTick();
  EXPECT_LE(GuiTickDueUs() - clock_.NowUs(), kGuiTickUs);
  EXPECT_GE(Run(1000), 1);
  EXPECT_EQ(Run(10'000), 0);
  // Hidden, nothing runs either.
  w().Hide();
  EXPECT_EQ(Run(10'000), 0);
}

TEST_F(IdleTickTest, TheTitleCycleWakesTheTickOnlyForItsScroll) {
  AddEntry(u"晴天", u"周杰伦");
  Open();
  Run(kGuiTickMs);  // tick 1 of the cycle
  // 125 ticks to the first swap, whose scroll takes its last 17 ticks.
  Run(100 * kGuiTickMs);
  EXPECT_EQ(w().SecondLine(), u"晴天");
  const int scroll = Run(30 * kGuiTickMs);
  EXPECT_EQ(w().SecondLine(), u"周杰伦");
  EXPECT_GE(scroll, 17);
  EXPECT_LE(scroll, 18);
  // Then every 142 ticks: the next swap (tick 267) comes on time after sleeping.
  Run(135 * kGuiTickMs);
  EXPECT_EQ(w().SecondLine(), u"周杰伦");
  Run(2 * kGuiTickMs);
  EXPECT_EQ(w().SecondLine(), u"晴天");
  // About 17 runs a cycle instead of 142.
  EXPECT_LE(Run(10'000), 2 * 17 + 2);
}

TEST_F(IdleTickTest, APlayingTimeLabelWakesTheTickOnceASecond) {
  AddEntry(u"晴天", u"");
  Open();
  Run(3000);
  playback_.StartPlaying(0, 62 * 60 * 1000);
  const int64_t started = clock_.NowUs();
  // Runs the loop until the position is at ms.
  auto until = [&](int64_t ms) { Run((started + ms * 1000 - clock_.NowUs()) / 1000); };
  WakeGuiTick();  // the player's report
  Run(kGuiTickMs);
  EXPECT_EQ(w().position_label().text(), u"0:00");
  // Ten seconds: ten new seconds on the label, and the seek bar's thumb
  // (21.5 s a pixel) moves at most once.
  const int runs = Run(10'000);
  EXPECT_GE(runs, 10);
  EXPECT_LE(runs, 12);
  EXPECT_EQ(w().position_label().text(), u"0:10");
  // Each second shows on the first tick at or after it, as with a tick
  // every period.
  for (int second = 11; second <= 13; ++second) {
    until(second * 1000 - 1);
    EXPECT_EQ(w().position_label().text(), TimeLabelText((second - 1) * 1000)) << second;
    until(second * 1000 + kGuiTickMs);
    EXPECT_EQ(w().position_label().text(), TimeLabelText(second * 1000)) << second;
  }
  // Paused, it sleeps again.
  playback_.now.state = PlayState::kPaused;
  WakeGuiTick();
  Run(kGuiTickMs);
  EXPECT_EQ(Run(10'000), 0);
}

TEST_F(IdleTickTest, TheMiniBarWakesTheTickOnlyToScrollItsLines) {
  const WindowSettings saved = TheWindowSettings();
  TheWindowSettings().main_mini.rect = {200, 200, 230, 20};
  PlaylistEntry entry;
  entry.path = u"/music/a.mp3";
  entry.artist = u"歌手", entry.album = u"专辑";
  list_.SetCurrent(list_.Append(entry, false));
  {
    MiniBar bar;
    bar.Show();
    // As with a tick every period: the album after 126 ticks, the artist
    // again 146 ticks later, though the thread slept in between.
    Run(125 * kGuiTickMs);
    EXPECT_EQ(bar.line(), 1);
    Run(kGuiTickMs);
    EXPECT_EQ(bar.line(), 2);
    Run(145 * kGuiTickMs);
    EXPECT_EQ(bar.line(), 2);
    Run(kGuiTickMs);
    EXPECT_EQ(bar.line(), 1);
    // 21 ticks of every 146 (the scroll and the switch) instead of all.
    EXPECT_LE(Run(10'000), 2 * 21 + 2);
  }
  TheWindowSettings() = saved;
}

TEST_F(IdleTickTest, ThePlaylistWindowWakesOnlyForWhatMoves) {
  test::TempDir dir;
  PlaylistManager manager(dir.path());
  manager.StartUp();
  TheWindows().manager = &manager;
  const WindowSettings saved = TheWindowSettings();
  TheWindowSettings() = WindowSettings{};
  Playlist& list = manager.PlayingList();
  for (const std::u16string& title : {std::u16string(u"晴天"), std::u16string(30, u'长')}) {
    PlaylistEntry e;
    e.path = u"/m/" + title.substr(0, 1) + u".mp3";
    e.title = title;
    e.time = 200000;  // known lengths: nothing goes to the duration scan
    list.Append(e, false);
  }
  {
    PlaylistWindow window;
    window.Create(nullptr);
    window.Open(false, false);
    auto move = [&](int x, int y) {
      MouseInput in;
      in.action = MouseAction::kMove;
      in.x = in.screen_x = x, in.y = in.screen_y = y;
      window.OnNativeMouse(in);
      WakeGuiTick();  // input wakes the tick as the platform's does
    };
    const int row_x = GuiWindow::kMarginX + 60;
    auto row_y = [&](int row) { return GuiWindow::kMarginY + window.now_rows().y + row * PlaylistRows::kRowHeight + 9; };
    EXPECT_GT(Run(3000), 0);
    EXPECT_EQ(Run(10'000), 0);  // shown and idle
    // Under the cursor, a row whose text fits: its picture, then sleep.
    move(row_x, row_y(0));
    Run(3000);
    EXPECT_EQ(Run(10'000), 0);

    // A row too long for its text: it moves as with a tick every period,
    // and the thread wakes for the moves only, not through the pauses.
    move(row_x, row_y(1));
    const TextLabel& label = window.now_rows().hover_label();
    Run(0);  // the new hover's picture, on this grid point; the label takes its width
    ASSERT_GT(label.text_width(), label.width());
    TextLabel ideal(label.width(), PlaylistRows::kRowHeight);
    ideal.SetText(label.text());
    ideal.Tick();
    int moves = 0, runs = 0;
    for (int tick = 0; tick < 400; ++tick) {
      runs += Run(kGuiTickMs);
      moves += ideal.Tick() ? 1 : 0;
      ASSERT_EQ(label.offset(), ideal.offset()) << tick;
    }
    EXPECT_GT(moves, 0);
    EXPECT_EQ(runs, moves);  // a run for every move, none between
    EXPECT_LT(moves, 360);  // pauses at either end, which the thread sleeps through
    // Off the rows, it sleeps again.
    move(row_x, row_y(0));
    Run(1000);
    EXPECT_EQ(Run(10'000), 0);

    // A passing message: its fade in, its end and the fade out.
    window.ShowMessage(u"提示", 2000);
    const int message_runs = Run(5000);
    EXPECT_TRUE(window.message().empty());
    EXPECT_LE(message_runs, 16);
    EXPECT_EQ(Run(10'000), 0);
    // Files dragged over and away: the zone is forgotten after a while.
    EXPECT_TRUE(window.OnDragOver(row_x, row_y(0)));
    EXPECT_NE(window.drop_zone(), PlaylistWindow::kNoZone);
    const int drop_runs = Run(3000);
    EXPECT_EQ(window.drop_zone(), PlaylistWindow::kNoZone);
    EXPECT_LE(drop_runs, 4);
    // The spinner: a new picture every fourth tick.
    Events<AdderState>().Publish({true});
    const int spinner_runs = Run(100 * kGuiTickMs);
    EXPECT_GE(spinner_runs, 24);
    EXPECT_LE(spinner_runs, 27);
    Events<AdderState>().Publish({false});
    Run(1000);
    EXPECT_EQ(Run(10'000), 0);
    window.Destroy();
  }
  TheWindows().manager = nullptr;
  TheWindowSettings() = saved;
}

TEST_F(IdleTickTest, TheInfoViewWakesTheTickForItsLinesAndLooksForThePointerOutside) {
  test::TempDir dir;
  std::string lrc;
  for (int k = 0; k < 8; ++k) lrc += "[00:" + std::to_string(10 + 2 * k) + ".00]line " + std::to_string(k) + "\n";
  test::WriteFile(dir / "song.lrc", lrc);
  PlaylistEntry e;
  e.path = (dir / "song.wav").u16string();
  e.lyrics = (dir / "song.lrc").u16string();
  list_.SetCurrent(list_.Append(e, false));
  InfoView view;
  view.Create(nullptr);
  view.Open(false);
  view.SettleLoads();
  ASSERT_EQ(view.content().lyrics->StampCount(), 8);
  Run(3000);
  // At rest with the pointer elsewhere it only looks where the pointer is,
  // two or three times a second (the strip also shows just above the window).
  int runs = Run(10'000);
  EXPECT_GE(runs, 23);
  EXPECT_LE(runs, 27);
  // With the pointer inside, its own events wake the tick: nothing runs.
  MouseInput in;
  in.action = MouseAction::kMove;
  in.x = view.client_rect().x + 40, in.y = view.client_rect().y + 80;
  view.OnNativeMouse(in);
  WakeGuiTick();
  Run(3000);
  EXPECT_EQ(Run(5000), 0);
  // Playing from 9 s: each line shows on the tick nearest its stamp (its
  // glide follows), and nothing runs in between.
  playback_.StartPlaying(9000, 60000);
  const int64_t started = clock_.NowUs();
  auto until = [&](int64_t ms) { return Run((started + (ms - 9000) * 1000 - clock_.NowUs()) / 1000); };
  WakeGuiTick();
  runs = until(9500);
  EXPECT_EQ(view.current_line(), -1);
  for (int k = 0; k < 5; ++k) {
    const int64_t stamp = 10000 + 2000 * k;
    runs += until(stamp - kGuiTickMs / 2 - 1);
    EXPECT_EQ(view.current_line(), k - 1) << k;
    runs += until(stamp + kGuiTickMs / 2);
    EXPECT_EQ(view.current_line(), k) << k;
  }
  EXPECT_LE(runs, 5 * 16);  // a tick every period would be 450
  view.Destroy();
}

TEST_F(IdleTickTest, TheMiniInfoViewSleepsUnlessItsLinesMove) {
  test::TempDir dir;
  test::WriteFile(dir / "song.lrc", "[00:10.00]故事的小黄花\n[00:14.00]从出生那年就飘着\n");
  PlaylistEntry e;
  e.path = (dir / "song.wav").u16string();
  e.lyrics = (dir / "song.lrc").u16string();
  list_.SetCurrent(list_.Append(e, false));
  MiniInfoView mini;
  mini.Create(nullptr);
  mini.Open(false);
  mini.SettleLoads();
  ASSERT_EQ(mini.content().lyrics->StampCount(), 2);
  Run(3000);
  EXPECT_EQ(Run(10'000), 0);
  // Before the first line it waits for it; then the sung line moves on.
  playback_.StartPlaying(5000, 60000);
  WakeGuiTick();
  EXPECT_LE(Run(4900), 3);
  EXPECT_EQ(mini.position().current, -1);
  Run(200);
  EXPECT_EQ(mini.position().current, 0);
  const int progress = mini.position().progress;
  Run(1000);
  EXPECT_GT(mini.position().progress, progress);
  // Paused, it sleeps again.
  playback_.now.state = PlayState::kPaused;
  WakeGuiTick();
  Run(kGuiTickMs);
  EXPECT_EQ(Run(10'000), 0);
  mini.Destroy();
}

TEST(GuiTickScheduleRunFor, ChangesRunOnTheFirstBoundaryAtOrAfterThem) {
  GuiTickSchedule s;
  EXPECT_EQ(s.RunFor(5000), 5000);  // before the first run: at once
  s.due_us = 1'000'000;
  const struct {
    int64_t change, run;
  } cases[] = {{0, 1'000'000},          {1'000'000, 1'000'000}, {1'000'001, 1'040'000},
               {1'040'000, 1'040'000}, {1'100'000, 1'120'000}, {kNoChangeUs, kNoChangeUs}};
  for (const auto& c : cases) EXPECT_EQ(s.RunFor(c.change), c.run) << c.change;
}

}  // namespace
}  // namespace lyravox
