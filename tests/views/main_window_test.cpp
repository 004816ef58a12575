// The main window on the offscreen platform and the simulated clock, with a
// real player on a null output: transport clicks and the commands they leave
// for the base window, the volume meter, the toggles, the title cycle, the
// relayed messages, the context menu and the time labels while a file plays.
#include "views/main/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gui/shading.h"
#include "gfx/surface.h"
#include "engine/stream_info.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/menu.h"
#include "gui/menu_popup.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/text/encoding.h"
#include "platform/ui/desktop.h"
#include "playlist/playlist.h"
#include "tests/test_util.h"
#include "views/program_windows.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_) {}
  ~MainWindowTest() override { output_.Shutdown(); }

  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    SetUiThread();
    SetGuiClock(&clock_);
    saved_ = TheWindowSettings().main;
    TheWindowSettings().main = MainWindowSettings();
    player_.SetPlaylist(&list_);
    base_ = Events<ProgramCommand>().Subscribe([this](const ProgramCommand& c) { commands_.push_back(c.command); });
    ProgramWindows& windows = TheWindows();
    windows = ProgramWindows();
    windows.playback = &playback_;
    window_ = std::make_unique<MainWindow>();
    window_->Create(nullptr);
    window_->Open(false);
  }

  void TearDown() override {
    player_.StopThread();
    window_.reset();
    TheWindows() = ProgramWindows();
    base_.Reset();
    TheWindowSettings().main = saved_;
    SetGuiClock(nullptr);
  }

  MainWindow& w() { return *window_; }

  void Ticks(int n) { test::RunGuiTicks(clock_, n); }
  void Mouse(MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft, int wheel = 0) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove || action == MouseAction::kWheel ? MouseButton::kNone : button;
    in.x = x, in.y = y;
    in.screen_x = w().screen_rect().x + x, in.screen_y = w().screen_rect().y + y;
    in.wheel = wheel;
    w().OnNativeMouse(in);
  }
  void Click(int x, int y) {
    Mouse(MouseAction::kMove, x, y);
    Mouse(MouseAction::kPress, x, y);
    Mouse(MouseAction::kRelease, x, y);
  }
  // The centre of a transport button, in window coordinates.
  ScreenPoint Centre(int control) {
    const ScreenPoint p = w().ControlPosition(control);
    return {p.x + 16, p.y + 16};
  }
  // The middle of a widget, in window coordinates.
  ScreenPoint Middle(const Widget& widget) {
    return {GuiWindow::kMarginX + widget.x + widget.width / 2, GuiWindow::kMarginY + widget.y + widget.height / 2};
  }
  std::vector<intptr_t> Commands() {
    DispatchMessages();
    return std::exchange(commands_, {});
  }
  void AddEntry(std::u16string title, std::u16string artist, std::u16string album, std::u16string path = u"/none.wav") {
    PlaylistEntry e;
    e.path = std::move(path);
    e.title = std::move(title), e.artist = std::move(artist), e.album = std::move(album);
    list_.Append(e, false);
  }

  SimulatedClock clock_{1'000'000'000};
  AudioOutput output_;
  Player player_;
  EnginePlayback playback_{player_, nullptr};
  Playlist list_;
  Subscription base_;  // what the base window is left
  std::vector<intptr_t> commands_;
  MainWindowSettings saved_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, CreatedFromTheSettingsAndLaidOutByTheWidth) {
  EXPECT_EQ(w().client_rect().w, 320);
  EXPECT_EQ(w().client_rect().h, 62);
  EXPECT_EQ(w().frame_buttons(), (std::vector<int>{GuiWindow::kIdMinimise, GuiWindow::kIdMiniMode,
                                                   GuiWindow::kIdTopmost, GuiWindow::kIdClose}));
  EXPECT_GE(w().ButtonPosition(GuiWindow::kIdExpand).x, 0);
  EXPECT_EQ(GuiWindow::Leader(), &w());
  EXPECT_EQ(w().snapshot_name, "main");
  // d = (W - 5c - 6) / 2 + X; the top (62 - c) / 2 + Y - 6.
  const int d = (320 - 166) / 2 + 5;
  const int offsets[] = {0, 32, 67, 67, 102, 134};
  for (int i = MainWindow::kStop; i <= MainWindow::kOpen; ++i) {
    EXPECT_EQ(w().ControlPosition(i).x, d + offsets[i]) << i;
    EXPECT_EQ(w().ControlPosition(i).y, 29) << i;
  }
  EXPECT_EQ(w().seek_bar().x, 70);
  EXPECT_EQ(w().seek_bar().y, 47);
  EXPECT_EQ(w().seek_bar().width, 180);
  EXPECT_EQ(w().mute_button().x, 300);
  EXPECT_EQ(w().length_label().x, 258);
  EXPECT_EQ(w().position_label().x + w().position_label().width, 62);
  // Wider: the buttons stay centred, the right-hand controls follow the edge.
  ScreenRect r = w().screen_rect();
  r.w += 100;
  w().SetWindowRect(r);
  EXPECT_EQ(w().ControlPosition(MainWindow::kStop).x, (420 - 166) / 2 + 5);
  EXPECT_EQ(w().seek_bar().width, 280);
  EXPECT_EQ(w().mute_button().x, 400);
  EXPECT_EQ(w().length_label().x, 358);
  // The rectangle goes back to the settings as the client's.
  w().SaveSettings();
  EXPECT_EQ(TheWindowSettings().main.rect, (WindowRect{r.x + 5, r.y + 20, 420, 62}));

  // Widths outside 320..800 are brought inside (and onto the monitor).
  const int widest = std::min(800, MonitorRect({0, 0, 1, 1}).w - 2 * GuiWindow::kMarginX);
  for (auto [stored, expected] : {std::pair{100, 320}, std::pair{1000, widest}}) {
    TheWindowSettings().main.rect = {0, 0, stored, 62};
    MainWindow other;
    other.Create(nullptr);
    EXPECT_EQ(other.client_rect().w, expected);
    EXPECT_EQ(other.client_rect().h, 62);
  }
}

TEST_F(MainWindowTest, TheMiddleSlotPlaysOrPausesAndEachButtonSendsItsCommand) {
  EXPECT_FALSE(w().playing());
  const ScreenPoint middle = Centre(MainWindow::kPlay);
  EXPECT_EQ(Centre(MainWindow::kPause).x, middle.x);
  Mouse(MouseAction::kMove, middle.x, middle.y);
  EXPECT_EQ(w().hovered(), MainWindow::kPlay);
  Click(middle.x, middle.y);
  EXPECT_EQ(Commands(), (std::vector<intptr_t>{kCmdPlay}));

  player_.Play();  // a play waiting in the mailbox already counts as playing
  Ticks(1);
  EXPECT_TRUE(w().playing());
  EXPECT_EQ(w().ControlAt(middle.x, middle.y), MainWindow::kPause);
  EXPECT_EQ(w().hovered(), MainWindow::kPause);  // the hover follows without a move
  Click(middle.x, middle.y);
  EXPECT_EQ(Commands(), (std::vector<intptr_t>{kCmdPause}));

  const std::pair<int, intptr_t> others[] = {{MainWindow::kStop, kCmdStop},
                                             {MainWindow::kPrevious, kCmdPrevious},
                                             {MainWindow::kNext, kCmdNext},
                                             {MainWindow::kOpen, kCmdOpenFiles}};
  for (auto [control, command] : others) {
    const ScreenPoint c = Centre(control);
    Click(c.x, c.y);
    EXPECT_EQ(Commands(), (std::vector<intptr_t>{command})) << control;
  }
}

TEST_F(MainWindowTest, OnlyAReleaseInsideThePressedCircleSendsIt) {
  const ScreenPoint corner = w().ControlPosition(MainWindow::kStop);
  const ScreenPoint c = Centre(MainWindow::kStop);
  // The square's corner lies outside the circle.
  EXPECT_EQ(w().ControlAt(corner.x + 1, corner.y + 1), MainWindow::kNone);
  EXPECT_EQ(w().ControlAt(c.x + 15, c.y), MainWindow::kStop);
  EXPECT_EQ(w().ControlAt(c.x + 16, c.y), MainWindow::kNone);  // distance = radius: outside
  Mouse(MouseAction::kMove, c.x, c.y);
  Mouse(MouseAction::kPress, c.x, c.y);
  EXPECT_EQ(w().pressed(), MainWindow::kStop);
  Mouse(MouseAction::kMove, corner.x + 1, corner.y + 1);
  Mouse(MouseAction::kRelease, corner.x + 1, corner.y + 1);
  EXPECT_EQ(w().pressed(), MainWindow::kNone);
  EXPECT_TRUE(Commands().empty());
  // Released over another button: nothing either.
  const ScreenPoint next = Centre(MainWindow::kNext);
  Mouse(MouseAction::kMove, c.x, c.y);
  Mouse(MouseAction::kPress, c.x, c.y);
  Mouse(MouseAction::kMove, next.x, next.y);
  Mouse(MouseAction::kRelease, next.x, next.y);
  EXPECT_TRUE(Commands().empty());
  // Out and back in before the release: sent.
  Mouse(MouseAction::kMove, c.x, c.y);
  Mouse(MouseAction::kPress, c.x, c.y);
  Mouse(MouseAction::kMove, c.x + 40, c.y + 40);
  Mouse(MouseAction::kMove, c.x, c.y);
  Mouse(MouseAction::kRelease, c.x, c.y);
  EXPECT_EQ(Commands(), (std::vector<intptr_t>{kCmdStop}));
}

TEST_F(MainWindowTest, VolumeMeterDragsAndTheWheelStepsByFour) {
  player_.SetVolume(50);
  player_.SetMute(true);
  Ticks(1);
  EXPECT_EQ(w().mute_button().tool_tip, u"静音");
  const int R = 5 + 320, B = 20 + 62;
  EXPECT_EQ(w().ControlAt(R - 20, B - 41), MainWindow::kVolume);
  EXPECT_EQ(w().ControlAt(R - 5, B - 4), MainWindow::kVolume);
  EXPECT_EQ(w().ControlAt(R - 4, B - 4), MainWindow::kNone);
  EXPECT_EQ(w().ControlAt(R - 21, B - 20), MainWindow::kNone);
  const int x = R - 12, y = B - 20;
  Mouse(MouseAction::kMove, x, y);
  EXPECT_EQ(w().hovered(), MainWindow::kVolume);
  Mouse(MouseAction::kPress, x, y);
  EXPECT_FALSE(player_.Mute());  // the press unmutes
  Mouse(MouseAction::kMove, x, y - 10);
  EXPECT_EQ(player_.Volume(), 60);
  Mouse(MouseAction::kMove, x + 30, y + 5);  // anywhere: only the height counts
  EXPECT_EQ(player_.Volume(), 45);
  Mouse(MouseAction::kRelease, x + 30, y + 5);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(w().mute_button().tool_tip, u"音量打开");
  Mouse(MouseAction::kMove, x, y - 10);
  EXPECT_EQ(player_.Volume(), 45);  // the drag is over

  // The wheel: 4 per notch, unmuting, and the meter shows at full strength.
  Mouse(MouseAction::kLeave, -1, -1);
  Ticks(20);
  EXPECT_EQ(w().volume_level(), 0);
  player_.SetMute(true);
  Mouse(MouseAction::kWheel, 100, 50, MouseButton::kNone, 120);
  EXPECT_EQ(player_.Volume(), 49);
  EXPECT_FALSE(player_.Mute());
  EXPECT_EQ(w().volume_level(), 255);
  w().Wheel(-240);
  EXPECT_EQ(player_.Volume(), 41);
  // A touchpad's small steps add up to notches.
  for (int i = 0; i < 7; ++i) w().Wheel(30);
  EXPECT_EQ(player_.Volume(), 41 + 4);
  w().Wheel(-60);  // the other way starts afresh
  EXPECT_EQ(player_.Volume(), 45);
  w().Wheel(-60);
  EXPECT_EQ(player_.Volume(), 41);
  Ticks(1);
  EXPECT_LT(w().volume_level(), 255);  // and fades back to the window's level
}

TEST_F(MainWindowTest, TogglesCycleAndFollowThePlayer) {
  const ScreenPoint repeat = Middle(w().repeat_button());
  const std::u16string tips[] = {u"全部循环", u"单曲循环", u"循环关闭"};
  // Clicks apart in time: two quick ones on one spot are a double click.
  for (int i = 0; i < 3; ++i) {
    Ticks(15);
    Click(repeat.x, repeat.y);
    EXPECT_EQ(player_.Repeat(), (i + 1) % 3);
    EXPECT_EQ(w().repeat_button().tool_tip, tips[i]);
  }
  const ScreenPoint shuffle = Middle(w().shuffle_button());
  Click(shuffle.x, shuffle.y);
  EXPECT_TRUE(player_.Random());
  EXPECT_EQ(w().shuffle_button().tool_tip, u"随机播放");
  Ticks(15);
  Click(shuffle.x, shuffle.y);
  EXPECT_FALSE(player_.Random());
  EXPECT_EQ(w().shuffle_button().tool_tip, u"顺序播放");
  const ScreenPoint mute = Middle(w().mute_button());
  Click(mute.x, mute.y);
  EXPECT_TRUE(player_.Mute());
  EXPECT_EQ(w().mute_button().tool_tip, u"静音");
  // Changed elsewhere (the tray, the mini bar): the next tick shows it.
  player_.SetRepeat(2);
  player_.SetRandom(true);
  player_.SetMute(false);
  Ticks(1);
  EXPECT_EQ(w().repeat_button().tool_tip, u"单曲循环");
  EXPECT_EQ(w().shuffle_button().tool_tip, u"随机播放");
  EXPECT_EQ(w().mute_button().tool_tip, u"音量打开");
  EXPECT_TRUE(Commands().empty());  // toggles act on the player directly
}

TEST_F(MainWindowTest, TitleAndArtistTakeTurnsOnTheirCycle) {
  // No current entry: the program's own lines.
  EXPECT_EQ(w().title(), u"LyraVox");
  EXPECT_EQ(w().artist(), u"Lovin' Music");
  EXPECT_EQ(w().album(), u"音乐为我而生");

  AddEntry(u"晴天", u"周杰伦", u"叶惠美");
  list_.SetCurrent(0);
  Ticks(7);
  Events<EntryChanged>().Publish({});
  EXPECT_EQ(w().album(), u"叶惠美");
  EXPECT_EQ(w().SecondLine(), u"晴天");
  Ticks(124);
  EXPECT_EQ(w().SecondLine(), u"晴天");
  Ticks(1);  // 125 ticks after the change
  EXPECT_EQ(w().SecondLine(), u"周杰伦");
  Ticks(141);
  EXPECT_EQ(w().SecondLine(), u"周杰伦");
  Ticks(1);  // then every 142 ticks
  EXPECT_EQ(w().SecondLine(), u"晴天");

  // A tag download changes the entry: shown again from the start of the cycle.
  list_.At(0)->artist.clear();
  Events<TagsDownloaded>().Publish({});
  Ticks(300);
  EXPECT_EQ(w().SecondLine(), u"晴天");  // only a title: it stays
  list_.At(0)->title.clear();
  list_.At(0)->artist = u"周杰伦";
  Events<EntryChanged>().Publish({});
  Ticks(300);
  EXPECT_EQ(w().SecondLine(), u"周杰伦");
}

// At rest (the cursor away) the second line is dimmer than the first, but
// still readable on the body, whatever dark theme colour the user chose.
TEST_F(MainWindowTest, TheSecondLineIsReadableAtRest) {
  const Options saved = TheOptions();
  AddEntry(u"晴天", u"周杰伦", u"叶惠美");
  list_.SetCurrent(0);
  for (uint32_t body : {0xFF202020u, 0xFF283048u}) {
    TheOptions().color_body = body;
    Events<EntryChanged>().Publish({});
    Ticks(40);
    ASSERT_EQ(w().fade_level(), 0);
    Surface canvas;
    ASSERT_TRUE(canvas.Create(w().screen_rect().w, w().screen_rect().h + GuiWindow::kBand, true));
    w().Paint(canvas);
    // The brightest pixel of each line against the body beside the text.
    const ScreenRect c = w().client_rect();
    auto brightest = [&](int top) {
      uint32_t best = body;
      for (int y = top; y < top + 16; ++y)
        for (int x = c.x + 24; x < c.x + c.w - 24; ++x)
          if (ContrastRatio(canvas.Pixel(x, y), body) > ContrastRatio(best, body)) best = canvas.Pixel(x, y);
      return best;
    };
    const uint32_t ground = canvas.Pixel(c.x + 12, c.y + 33);
    const uint32_t first = brightest(c.y + 6), second = brightest(c.y + 25);
    EXPECT_GE(ContrastRatio(second, ground), kReadableContrast) << std::hex << body;
    EXPECT_GT(ContrastRatio(first, ground), ContrastRatio(second, ground));  // still the dimmer line
  }
  TheOptions() = saved;
}

TEST_F(MainWindowTest, RelayedMessagesSwitchAndSpin) {
  AddEntry(u"晴天", u"周杰伦", u"叶惠美");
  list_.SetCurrent(0);
  Events<PlayerState>().Publish({});
  EXPECT_EQ(w().title(), u"晴天");
  // About to switch tracks: the seek bar and the times go, the lines are cleared.
  w().seek_bar().visible = w().position_label().visible = w().length_label().visible = true;
  Events<PlayerSwitching>().Publish({});
  EXPECT_FALSE(w().seek_bar().visible);
  EXPECT_FALSE(w().position_label().visible);
  EXPECT_FALSE(w().length_label().visible);
  EXPECT_EQ(w().seek_bar().value(), 0);
  EXPECT_TRUE(w().title().empty() && w().artist().empty() && w().album().empty());

  // Extraction progress: a fresh spinner runs 48 ticks, a fading one gets 16 more.
  Events<ArchiveProgress>().Publish({50, 200});
  EXPECT_EQ(w().spinner_countdown(), 48);
  EXPECT_EQ(w().extraction_percent(), 25);
  Events<ArchiveProgress>().Publish({60, 200});
  EXPECT_EQ(w().spinner_countdown(), 48);  // above 16: left alone
  EXPECT_EQ(w().extraction_percent(), 30);
  Ticks(40);
  EXPECT_EQ(w().spinner_countdown(), 8);
  EXPECT_EQ(w().spinner_frame(), 0);  // 40 frames of four
  Events<ArchiveProgress>().Publish({7, 0});  // no total: the percentage stays
  EXPECT_EQ(w().spinner_countdown(), 24);
  EXPECT_EQ(w().extraction_percent(), 30);
  Events<ArchiveProgress>().Publish({500, 200});  // more than the total still shows two digits
  EXPECT_EQ(w().extraction_percent(), 99);
  Ticks(30);
  EXPECT_EQ(w().spinner_countdown(), 0);
}

TEST(FormatPanel, NoLineForAValueThatIsZeroOrUnknown) {
  struct Case {
    int rate, channels, kbps, mode;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {}},
      {44100, 2, 320, 1, {u"44100 Hz", u"JOINT ST", u"320k bps", u"CBR"}},
      {48000, 1, 0, 2, {u"48000 Hz", u"STEREO", u"VBR"}},
      {0, 4, 128, 0, {u"MONO", u"128k bps"}},
      {22050, 3, 96, 3, {u"22050 Hz", u"DUAL", u"96k bps", u"ABR"}},
      {-1, 5, -1, 4, {}},  // out of range: nothing
  };
  for (const Case& c : cases) {
    StreamInfo info;
    info.sample_rate = c.rate, info.channel_mode = c.channels, info.bitrate = c.kbps, info.bitrate_mode = c.mode;
    EXPECT_EQ(FormatPanelLines(info), c.lines) << c.rate << " " << c.channels << " " << c.kbps << " " << c.mode;
  }
}

TEST_F(MainWindowTest, HoverBringsThePanelAndTheSheenLeavingTakesThemAway) {
  const ScreenPoint stop = Centre(MainWindow::kStop);
  Mouse(MouseAction::kMove, stop.x, 30);
  Mouse(MouseAction::kMove, stop.x, stop.y);
  EXPECT_EQ(w().hovered(), MainWindow::kStop);
  EXPECT_TRUE(HintVisible());
  Ticks(60);
  EXPECT_EQ(w().panel_level(), 255);
  EXPECT_EQ(w().sheen_offset(), 62);  // the cursor came in above y = 40
  EXPECT_EQ(w().fade_level(), 255);
  Mouse(MouseAction::kMove, 150, 90);  // the bottom edge: the sheen goes down
  Mouse(MouseAction::kLeave, -1, -1);
  EXPECT_EQ(w().hovered(), MainWindow::kNone);
  Ticks(60);
  EXPECT_EQ(w().panel_level(), 0);
  EXPECT_EQ(w().sheen_offset(), 0);
  EXPECT_EQ(w().volume_level(), 0);
}

TEST_F(MainWindowTest, ContextMenuMarksOpenWindowsAndSendsTheBaseWindowsCommands) {
  Menu plain;
  w().FillContextMenu(plain);
  ASSERT_EQ(plain.ItemCount(), 6u);
  const std::u16string texts[] = {u"播放列表", u"歌词信息", u"", u"软件设置", u"", u"退出 LyraVox"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(plain.ItemAt(i).text, texts[i]);
  EXPECT_EQ(plain.ItemAt(0).icon_cell.x, 7 * 14);
  EXPECT_EQ(plain.ItemAt(1).icon_sheet, nullptr);
  EXPECT_EQ(plain.ItemAt(3).icon_sheet, nullptr);
  GuiWindow playlist, settings;
  playlist.Create(nullptr, 50, 300, 300, 100);
  settings.Create(nullptr, 400, 300, 300, 100);
  playlist.Open(false, false);
  settings.Open(false, false);
  TheWindows().playlist = &playlist;
  TheWindows().settings = &settings;
  Menu marked;
  w().FillContextMenu(marked);
  EXPECT_EQ(marked.ItemAt(0).icon_cell.x, 0);  // the check mark
  EXPECT_EQ(marked.ItemAt(1).icon_sheet, nullptr);
  ASSERT_NE(marked.ItemAt(3).icon_sheet, nullptr);
  EXPECT_EQ(marked.ItemAt(3).icon_cell.x, 0);

  // A right click opens it over the dimmed window; its items go to the base window.
  for (auto [item, command] : {std::pair{0, kCmdTogglePlaylist}, std::pair{1, kCmdToggleInfo},
                               std::pair{3, kCmdSettings}, std::pair{5, kCmdExit}}) {
    bool dimmed = false;
    int hovered = -2;
    ScreenRect content;
    UiPoster driver;
    driver.Post([&, item = item] {
      dimmed = !w().enabled();
      hovered = w().hovered();
      MenuPopup* menu = ActiveMenu();
      EXPECT_NE(menu, nullptr);
      if (!menu) return;
      content = menu->ContentRect();
      MouseInput in;
      in.screen_x = content.x + content.w / 2;
      in.screen_y = content.y + marked.ItemTop(static_cast<size_t>(item)) + 9;
      for (MouseAction a : {MouseAction::kMove, MouseAction::kPress, MouseAction::kRelease}) {
        in.action = a;
        in.button = a == MouseAction::kMove ? MouseButton::kNone : MouseButton::kLeft;
        menu->OnNativeMouse(in);
      }
    });
    Mouse(MouseAction::kMove, 200, 60);
    Mouse(MouseAction::kPress, 200, 60, MouseButton::kRight);
    Mouse(MouseAction::kRelease, 200, 60, MouseButton::kRight);
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(hovered, MainWindow::kNone);  // the click was on "next", which is not lit under the menu
    EXPECT_TRUE(w().enabled());
    // The right edge at the cursor, the bottom 10 pixels above it.
    EXPECT_EQ(content.x + content.w, w().screen_rect().x + 200);
    EXPECT_EQ(content.y + content.h, w().screen_rect().y + 60 - 10);
    EXPECT_EQ(Commands(), (std::vector<intptr_t>{command})) << item;
  }
  TheWindows().playlist = TheWindows().settings = nullptr;
}

TEST_F(MainWindowTest, FrameActionsAndCommandsGoToTheBaseWindow) {
  int hidden = 0, mini = 0;
  TheWindows().hide_all = [&] { ++hidden; };
  TheWindows().enter_mini_mode = [&] { ++mini; };
  w().OnClose();
  EXPECT_EQ(Commands(), (std::vector<intptr_t>{kCmdExit}));
  w().OnCustomButton(0);
  w().OnCustomButton(1);
  EXPECT_EQ(Commands(), (std::vector<intptr_t>{kCmdToggleInfo, kCmdTogglePlaylist}));
  w().OnMinimise();
  EXPECT_EQ(hidden, 1);
  w().OnMiniMode();
  EXPECT_EQ(mini, 1);
  // A double click on the frame switches to the mini bar; one in the client does not.
  Click(120, 10);
  Click(120, 10);
  EXPECT_EQ(mini, 2);
  Click(60, 45);
  Click(60, 45);
  EXPECT_EQ(mini, 2);
}

TEST_F(MainWindowTest, TimeLabelsWhileAFilePlays) {
  test::TempDir dir;
  test::WriteSparseWav(dir / "long.wav", 62 * 60 * 1000);
  AddEntry(u"晴天", u"周杰伦", u"叶惠美", Utf8ToUtf16((dir / "long.wav").string()));
  list_.SetCurrent(0);
  player_.StartThread();
  SimulatedClock::Participation taking_part(&clock_);
  // Time moves while this thread sleeps; the window ticks in between.
  auto run = [&](int ms) {
    for (int t = 0; t < ms; t += kGuiTickMs) {
      clock_.SleepMs(kGuiTickMs);
      GuiTick();
    }
  };
  // Until the player took the pending seek, and one tick more.
  auto settle = [&] {
    for (int i = 0; i < 100 && player_.HasPendingSeek(); ++i) run(kGuiTickMs);
    run(kGuiTickMs);
  };
  auto seek = [&](int32_t ms) {
    player_.Seek(ms);
    settle();
  };
  EXPECT_FALSE(w().seek_bar().visible);
  player_.PlayCurrent();
  for (int i = 0; i < 100 && !player_.IsOpen(); ++i) run(kGuiTickMs);
  ASSERT_TRUE(player_.IsOpen());
  run(200);
  EXPECT_TRUE(w().seek_bar().visible);
  EXPECT_TRUE(w().position_label().visible);
  EXPECT_TRUE(w().length_label().visible);
  EXPECT_EQ(w().length_label().text(), u"1:02:00");
  EXPECT_EQ(w().seek_bar().max(), 62 * 60 * 1000);
  // The format panel has lines for what a WAV file tells, and none for the rest.
  for (const std::u16string& line : FormatPanelLines(player_.CurrentStreamInfo())) {
    EXPECT_NE(line[0], u'0') << Utf16ToUtf8(line);
  }

  seek(59'000);
  EXPECT_EQ(w().position_label().text(), u"0:59");
  EXPECT_GE(w().seek_bar().value(), 59'000);
  seek(61 * 60 * 1000);
  EXPECT_EQ(w().position_label().text(), u"1:01:00");
  // A click flips to the time left, with its minus sign.
  const ScreenPoint position = Middle(w().position_label());
  Click(position.x, position.y);
  run(kGuiTickMs);
  EXPECT_TRUE(w().remaining_time());
  EXPECT_TRUE(TheOptions().time_rest);  // the mini bar's flag too, kept in the settings
  EXPECT_EQ(w().position_label().text(), u"-0:59");
  EXPECT_EQ(w().position_label().tool_tip, u"剩余时间");
  EXPECT_EQ(w().position_label().x + w().position_label().width, 62);  // still ends at 62
  // The length label hides on a click; the next click on the position brings it back.
  const ScreenPoint length = Middle(w().length_label());
  Click(length.x, length.y);
  run(kGuiTickMs);
  EXPECT_FALSE(w().length_label().visible);
  run(1000);  // no double click
  Click(position.x, position.y);
  run(kGuiTickMs);
  EXPECT_TRUE(w().length_label().visible);
  EXPECT_TRUE(w().remaining_time());  // that click did not flip the time
  run(1000);
  Click(position.x, position.y);
  run(kGuiTickMs);
  EXPECT_FALSE(w().remaining_time());
  EXPECT_EQ(w().position_label().text(), TimeLabelText(player_.Position()));  // time stands still meanwhile
  EXPECT_EQ(w().position_label().text().substr(0, 5), u"1:01:");

  // A press beside the thumb seeks there; a stream that cannot seek ignores it.
  const int at = 135;  // along the 180-pixel track, the 7-pixel thumb centred there
  const int32_t target = static_cast<int32_t>(int64_t{62 * 60 * 1000} * (at - 3) / (180 - 7));
  w().seek_bar().SetSeekable(false);
  Click(GuiWindow::kMarginX + 70 + at, GuiWindow::kMarginY + 50);
  settle();
  EXPECT_GT(player_.Position(), 61 * 60 * 1000);
  run(1000);
  EXPECT_TRUE(w().seek_bar().seekable());  // a WAV file can seek
  Click(GuiWindow::kMarginX + 70 + at, GuiWindow::kMarginY + 50);
  settle();
  EXPECT_GE(player_.Position(), target);
  EXPECT_LT(player_.Position(), target + 1000);
  EXPECT_EQ(w().position_label().text(), TimeLabelText(player_.Position()));

  // Stopped: the seek bar and the times go away.
  player_.Stop();
  for (int i = 0; i < 100 && player_.IsOpen(); ++i) run(kGuiTickMs);
  run(kGuiTickMs);
  EXPECT_FALSE(w().seek_bar().visible);
  EXPECT_FALSE(w().position_label().visible);
  player_.StopThread();
}

}  // namespace
}  // namespace lyravox
