// The base window: commands and key actions posted from anywhere, the
// commands it carries out itself, the tray's tip, menu and clicks, and hiding
// every window at once. Headless (offscreen Qt), a real player on a simulated
// clock with no sound.
#include "views/base/base_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/keyboard.h"
#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gui/gui_window.h"
#include "gui/popup_bar.h"
#include "media/track.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/ui/ui_loop.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/test_util.h"
#include "views/program_events.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class BaseWindowTest : public ::testing::Test {
 protected:
  BaseWindowTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_) {
    EXPECT_TRUE(kOffscreen);
    ProcessUiEvents();
    player_.SetPlaylist(&list_);
    SetUiThread();
    commands_ = Events<ProgramCommand>().Subscribe([this](const ProgramCommand& c) { posted_.push_back(static_cast<int>(c.command)); });
    ProgramWindows& w = TheWindows();
    w.playback = &playback_;
  }
  ~BaseWindowTest() override {
    TheWindows() = ProgramWindows{};
    commands_.Reset();
    output_.Shutdown();
  }
  std::vector<int> Posted() {
    DispatchMessages();
    return std::exchange(posted_, {});
  }

  SimulatedClock clock_;
  AudioOutput output_;
  Player player_;
  EnginePlayback playback_{player_, nullptr};
  Playlist list_;
  Subscription commands_;  // what is left for the base window
  std::vector<int> posted_;
  BaseWindow base_;
};

TEST(TrayTip, NamesTheCurrentTrackWithinSixtyThreeCharacters) {
  PlaylistEntry both, no_artist, long_title;
  both.title = u"晴天", both.artist = u"周杰伦";
  no_artist.title = u"Song";
  long_title.artist = u"Band", long_title.title = std::u16string(100, u'x');
  EXPECT_EQ(TrayTip(nullptr), u"Lyravox");
  EXPECT_EQ(TrayTip(&both), u"Lyravox - 周杰伦 - 晴天");
  EXPECT_EQ(TrayTip(&no_artist), u"Lyravox - Song");
  EXPECT_EQ(TrayTip(&long_title), (u"Lyravox - Band - " + std::u16string(63 - 17, u'x')));
}

// Commands and global keys are handed over, from the window thread or any
// other: they run later, on the window thread, in the order they came.
TEST_F(BaseWindowTest, PostedCommandsAndKeysRunOnTheWindowThreadInOrder) {
  PostCommand(kCmdToggleShuffle);
  EXPECT_FALSE(player_.Random());  // not inside the caller's handler
  std::thread keys([] {
    Events<GlobalKeyAction>().Post({kActionMute});
    PostCommand(kCmdRepeatOne);
  });
  keys.join();
  EXPECT_FALSE(player_.Mute());
  EXPECT_EQ(Posted(), (std::vector<int>{kCmdToggleShuffle, kCmdRepeatOne}));
  EXPECT_TRUE(player_.Random());
  EXPECT_TRUE(player_.Mute());
  EXPECT_EQ(player_.Repeat(), 2);
}

// A lyric file stored by a download is read by the views like a loaded one.
TEST_F(BaseWindowTest, AStoredLyricFileReachesTheViewsAsLoadedLyrics) {
  int loaded = 0;
  Subscription view = Events<LyricsLoaded>().Subscribe([&](const LyricsLoaded&) { ++loaded; });
  Events<LyricsDownloaded>().Publish({});
  EXPECT_EQ(loaded, 1);
}

TEST_F(BaseWindowTest, ShuffleAndRepeatCommandsSetThePlayer) {
  base_.OnCommand(kCmdToggleShuffle);
  EXPECT_TRUE(player_.Random());
  base_.OnCommand(kCmdToggleShuffle);
  EXPECT_FALSE(player_.Random());
  for (auto [command, mode] : {std::pair{kCmdRepeatOne, 2}, {kCmdRepeatAll, 1}, {kCmdRepeatOff, 0}}) {
    base_.OnCommand(command);
    EXPECT_EQ(player_.Repeat(), mode);
  }
}

TEST_F(BaseWindowTest, KeyActionsBecomeCommandsAndVolumeSteps) {
  base_.OnKeyAction(kActionPlayPause);  // not playing: play
  base_.OnKeyAction(kActionStop);
  base_.OnKeyAction(kActionPrevious);
  base_.OnKeyAction(kActionNext);
  EXPECT_EQ(Posted(), (std::vector<int>{kCmdPlay, kCmdStop, kCmdPrevious, kCmdNext}));

  int mute_refreshed = 0;
  TheWindows().mute_changed = [&] { ++mute_refreshed; };
  base_.OnKeyAction(kActionMute);
  EXPECT_TRUE(player_.Mute());
  EXPECT_EQ(mute_refreshed, 1);

  // Without the main window the shared wheel rule runs: 4 steps, unmuted.
  player_.SetVolume(50);
  base_.OnKeyAction(kActionVolumeUp);
  EXPECT_EQ(player_.Volume(), 54);
  EXPECT_FALSE(player_.Mute());
  base_.OnKeyAction(kActionVolumeDown);
  base_.OnKeyAction(kActionVolumeDown);
  EXPECT_EQ(player_.Volume(), 46);
  // With it, its wheel handling gets the notch.
  std::vector<int> wheel;
  TheWindows().volume_wheel = [&](int delta) { wheel.push_back(delta); };
  base_.OnKeyAction(kActionVolumeUp);
  base_.OnKeyAction(kActionVolumeDown);
  EXPECT_EQ(wheel, (std::vector<int>{120, -120}));
  EXPECT_EQ(player_.Volume(), 46);
}

TEST_F(BaseWindowTest, OpenFilesGoesToThePlayedListAndClearsItOnlyWhenTheSettingsSaySo) {
  test::TempDir dir;
  test::WriteFile(dir / "a.wav", "RIFF");  // any file: an entry is added, measured later
  PlaylistManager manager(dir / "data");
  manager.StartUp();
  std::atomic<int> asked{0};
  std::u16string title;
  AddHooks hooks;
  hooks.open_files = [&](const std::u16string& t, const std::vector<FileFilter>&) {
    title = t;
    ++asked;
    return std::vector<std::u16string>{U16FromPath(dir / "a.wav")};
  };
  FileAddWorker worker(manager, hooks);
  worker.Start();
  TheWindows().worker = &worker;
  TheWindows().manager = &manager;
  player_.SetPlaylist(&manager.PlayingList());
  // The management view edits another list meanwhile: it is not the target.
  manager.NewList(u"B");
  manager.SetEditing(1);
  auto ask = [&](intptr_t command) {
    const int before = asked;
    base_.OnCommand(command);
    for (int i = 0; i < 1000 && (asked == before || worker.Busy() || worker.Queued() > 0); ++i) {
      DispatchMessages();
      RealClock().SleepMs(5);
    }
    EXPECT_EQ(asked, before + 1);
  };
  // Play with an empty list asks for files.
  ask(kCmdPlay);
  EXPECT_EQ(title, u"打开歌曲文件");
  PlaylistEntry other;
  other.path = u"/m/other.mp3";
  manager.PlayingList().Append(other, false);
  struct Case {
    bool clear;
    const char16_t* title;
    int count;  // entries of the played list afterwards
  };
  for (const Case& c : {Case{false, u"打开歌曲文件", 2}, Case{true, u"打开歌曲文件 (当前播放列表内容将被全部清除)", 1}}) {
    TheOptions().clear_playinglist_when_open = c.clear;
    ask(kCmdOpenFiles);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(manager.PlayingList().Count(), c.count);
    EXPECT_EQ(manager.EditingList().Count(), 0);
  }
  TheOptions().clear_playinglist_when_open = false;
  worker.Stop();
  TheWindows().manager = nullptr;
}

TEST_F(BaseWindowTest, TrayMenuFollowsThePlayerAndTheSettingsDialog) {
  Menu menu;
  base_.BuildTrayMenu(menu);
  std::vector<std::u16string> texts;
  std::vector<int> commands;
  for (size_t i = 0; i < menu.ItemCount(); ++i) {
    texts.push_back(menu.ItemAt(i).text);
    commands.push_back(menu.ItemAt(i).command);
  }
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"播放", u"停止", u"", u"上一首", u"下一首", u"", u"打开歌曲文件", u"",
                                                u"软件设置", u"", u"官方网站", u"", u"退出 LyraVox"}));
  EXPECT_EQ(commands[0], kCmdPlay);
  EXPECT_EQ(commands[12], kCmdExit);
  EXPECT_EQ(menu.ItemAt(8).icon_sheet, nullptr);  // the settings dialog is closed

  GuiWindow settings;
  settings.Create(nullptr, 10, 10, 200, 100);
  settings.Open(false);
  TheWindows().settings = &settings;
  Menu with_settings;
  base_.BuildTrayMenu(with_settings);
  EXPECT_NE(with_settings.ItemAt(8).icon_sheet, nullptr);  // the check mark
}

TEST_F(BaseWindowTest, LeftClicksOnTheTrayHideAndShowEveryWindow) {
  GuiWindow main, playlist, closed;
  main.Create(nullptr, 10, 10, 320, 62);
  playlist.Create(nullptr, 10, 200, 300, 200);
  closed.Create(nullptr, 400, 10, 200, 100);
  TheWindows().main = &main;
  TheWindows().playlist = &playlist;
  TheWindows().settings = &closed;
  main.Open(false);
  playlist.Open(false);

  base_.OnTrayClick(TrayIcon::Click::kLeft);
  EXPECT_TRUE(base_.hidden());
  EXPECT_FALSE(main.IsVisible());
  EXPECT_FALSE(playlist.IsVisible());

  base_.OnTrayClick(TrayIcon::Click::kLeft);
  EXPECT_FALSE(base_.hidden());
  EXPECT_TRUE(main.IsVisible());
  EXPECT_TRUE(playlist.IsVisible());
  EXPECT_FALSE(closed.IsVisible());  // only what was shown comes back

  // In mini mode a click only brings the windows up.
  TheWindows().mini_mode = true;
  base_.OnTrayClick(TrayIcon::Click::kLeft);
  EXPECT_FALSE(base_.hidden());
  EXPECT_TRUE(main.IsVisible());
}

// The info view's toggle (its button on the main window and the mini bar) opens
// one form or closes what is open, the form chosen by the mode's settings.
TEST_F(BaseWindowTest, TheInfoToggleOpensOneFormAsTheModesSettingsSayOrClosesIt) {
  class Strip : public PopupBar {
    void PaintBar(Surface&) override {}
  };
  struct Case {
    const char* name;
    bool mini_mode;
    int32_t remembered;          // the mode's stored form: 0 none, 1 the view, 2 the small form
    std::vector<int> after_each;  // the form open after each press
  };
  const Case cases[] = {
      {"mini mode, nothing stored", true, 0, {2, 0, 2, 0}},
      {"mini mode, the view stored", true, 1, {1, 0, 1, 0}},
      {"normal mode, nothing stored", false, 0, {1, 0, 1}},
      {"normal mode, the small form stored", false, 2, {2, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuiWindow info;
    Strip small;
    info.Create(nullptr, 10, 10, 320, 200);
    small.Create(nullptr, 10, 300, 200, 20);
    ProgramWindows& w = TheWindows();
    w.info = &info, w.info_mini = &small, w.mini_mode = c.mini_mode;
    ModeSwitchSettings& stored = TheWindowSettings().minibar_switch;
    stored = {};
    (c.mini_mode ? stored.mini_info : stored.norm_info) = c.remembered;
    for (int expected : c.after_each) {
      base_.OnCommand(kCmdToggleInfo);
      EXPECT_EQ(info.IsVisible(), expected == 1);
      EXPECT_EQ(small.IsVisible(), expected == 2);
    }
    // Both open (left so by another way): one press closes both.
    info.Open(false);
    small.Show(false);
    base_.OnCommand(kCmdToggleInfo);
    EXPECT_FALSE(info.IsVisible());
    EXPECT_FALSE(small.IsVisible());
    w.info = nullptr, w.info_mini = nullptr, w.mini_mode = false;
  }
  TheWindowSettings().minibar_switch = {};
}

// Hidden behind a tray icon that is not there, the windows could never come
// back (desktops without a notification area): minimising leaves them shown.
TEST_F(BaseWindowTest, MinimisingWithoutATrayIconHidesNothing) {
  GuiWindow main, playlist;
  main.Create(nullptr, 10, 10, 320, 62);
  playlist.Create(nullptr, 10, 200, 300, 200);
  TheWindows().main = &main;
  TheWindows().playlist = &playlist;
  main.Open(false);
  playlist.Open(false);
  // Off-screen there is no notification area: the icon is made, to be shown
  // once one appears, but nothing shows it now.
  ASSERT_TRUE(base_.AddTrayIcon());
  ASSERT_FALSE(base_.TrayIconVisible());

  base_.Minimise();
  EXPECT_FALSE(base_.hidden());
  EXPECT_TRUE(main.IsVisible());
  EXPECT_TRUE(playlist.IsVisible());
}

}  // namespace
}  // namespace lyravox
