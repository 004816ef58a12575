// The info view and what moves in it: the correction buttons' repeat timing,
// the picture cross-fade, the lyric drag's pixel-to-time mapping, wrapping,
// drops, hit areas, the menu's enable rules and the mini ticker. Headless
// (offscreen Qt), the simulated clock, a real player with no sound.
#include "views/info/info_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config/options.h"
#include "config/window_settings.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gui/gui_tick.h"
#include "gui/menu.h"
#include "gui/window_canvas.h"
#include "gui/window_snapshots.h"
#include "lyrics/lyrics.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/ui/ui_loop.h"
#include "playlist/playlist.h"
#include "tests/engine/clock_script.h"
#include "tests/test_util.h"
#include "views/info/info_loader.h"
#include "views/info/info_motion.h"
#include "views/info/lyric_ticker.h"
#include "views/info/lyric_wrap.h"
#include "views/info/mini_info_view.h"
#include "views/program_windows.h"
#include "tests/gui_ticks.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// A lyric document from LRC text written to a file.
void LoadLrc(Lyrics& lyrics, const fs::path& file, const std::string& text, int32_t length) {
  test::WriteFile(file, text);
  ASSERT_TRUE(lyrics.LoadFile(file.u16string()));
  lyrics.SetLength(length);
}

// A silent 16-bit stereo WAV of `ms` milliseconds at 44.1 kHz.
void WriteSilentWav(const fs::path& path, int ms) {
  const uint32_t bytes = 44100u * 4u * static_cast<uint32_t>(ms) / 1000u;
  std::string wav = "RIFF";
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + bytes);
  wav += "WAVEfmt ";
  u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
  wav += "data";
  u32(bytes);
  wav.append(bytes, '\0');
  test::WriteFile(path, wav);
}

// --- what moves -------------------------------------------------------------------------

TEST(CorrectionRepeat, RepeatsAfter800MsThenEverFasterUntilEveryTick) {
  CorrectionRepeat repeat;
  repeat.Press(0);
  std::vector<int64_t> at;
  for (int64_t now = kGuiTickMs; now <= 9000; now += kGuiTickMs)
    if (repeat.Due(now)) at.push_back(now);
  ASSERT_GE(at.size(), 3u);
  // Nothing for 800 ms, then the first repeat on the next tick.
  EXPECT_EQ(at[0], 840);
  // The schedule steps 250 ms first, so the second lands on the tick after 1050 ms.
  EXPECT_EQ(at[1], 1080);
  // Every gap is a whole number of ticks and never grows.
  for (size_t i = 2; i < at.size(); ++i) EXPECT_LE(at[i] - at[i - 1], at[i - 1] - at[i - 2] + kGuiTickMs);
  // From 6 s of repeating on (6.8 s held), every tick changes it.
  for (int64_t now = 7000; now <= 9000; now += kGuiTickMs)
    EXPECT_NE(std::find(at.begin(), at.end(), now), at.end()) << now;
  repeat.Release();
  EXPECT_FALSE(repeat.Due(20000));
  // The step table itself.
  const std::pair<int, int> steps[] = {{0, 250},    {999, 250},  {1000, 200}, {2500, 160}, {3999, 120},
                                       {4999, 80}, {5000, 50},  {5999, 50},  {6000, 10},  {60000, 10}};
  for (auto [t, step] : steps) EXPECT_EQ(CorrectionRepeat::Step(t), step) << t;
}

TEST(PictureFade, OnePictureHoldsAndTwoCrossFadeWithHoldsOf100Then300) {
  struct Case {
    int count;
    std::vector<int> expected_phases;  // the phases seen in order over the run
  };
  // Counts the ticks spent in each visit of a phase.
  auto run = [](int count, int ticks, std::vector<std::pair<int, int>>* visits, int* index_changes) {
    PictureFade fade;
    fade.Restart();
    int last_index = fade.index();
    for (int t = 0; t < ticks; ++t) {
      fade.Step(count);
      if (visits->empty() || visits->back().first != fade.phase()) visits->push_back({fade.phase(), 0});
      ++visits->back().second;
      if (fade.index() != last_index) ++*index_changes, last_index = fade.index();
    }
  };
  std::vector<std::pair<int, int>> one;
  int changes = 0;
  run(1, 1000, &one, &changes);
  ASSERT_EQ(one.size(), 2u);  // fade in, then hold for good
  EXPECT_EQ(one[0].first, 0);
  EXPECT_EQ(one[1].first, 1);
  EXPECT_EQ(changes, 0);

  std::vector<std::pair<int, int>> two;
  changes = 0;
  run(2, 1200, &two, &changes);
  ASSERT_GE(two.size(), 6u);
  EXPECT_EQ(two[0].first, 0);
  EXPECT_EQ(two[1], (std::pair{1, 100}));  // the first hold after a change
  EXPECT_EQ(two[2].first, 2);
  EXPECT_EQ(two[3].first, 3);
  EXPECT_EQ(two[4], (std::pair{1, 300}));  // every hold after a cross-fade
  EXPECT_EQ(two[5].first, 2);
  EXPECT_GE(changes, 2);  // 0 -> 1 -> 0: it wraps to the first picture
}

TEST(HoverFade, RisesFastFallsSlowerWithinBounds) {
  int v = 0, ticks_up = 0;
  while (v < 255) v = StepHoverFade(v, true), ++ticks_up;
  EXPECT_EQ(v, 255);
  EXPECT_EQ(StepHoverFade(255, true), 255);
  int ticks_down = 0;
  while (v > 0) v = StepHoverFade(v, false), ++ticks_down;
  EXPECT_EQ(StepHoverFade(0, false), 0);
  EXPECT_GT(ticks_up, 5);
  EXPECT_GT(ticks_down, 5);
  EXPECT_EQ(StepHoverFade(0, true), 63 + 4);
  EXPECT_EQ(StepHoverFade(100, false), 100 - 25 - 2);
}

TEST(DragPreviewTime, MapsPixelsToTimesWithTheFirstAndLastLineAsLimits) {
  test::TempDir dir;
  Lyrics lyrics;
  LoadLrc(lyrics, dir / "a.lrc", "[00:01.00]one\n[00:04.00]two\n[00:07.00]three\n", 10000);
  const int pitch = 20;
  const std::pair<int, int32_t> cases[] = {
      {-500, 0}, {-1, 0},                   // above the first line: time 0
      {0, 1000},  {10, 2500}, {19, 1000 + 19 * 3000 / 20},  // within line 0 towards 4000
      {20, 4000}, {30, 5500},               // line 1 towards 7000
      {40, 10000}, {41, 10000}, {5000, 10000},  // the last line and below: the length
  };
  for (auto [pixels, time] : cases) EXPECT_EQ(DragPreviewTime(lyrics, pixels, pitch), time) << pixels;
  EXPECT_EQ(lyrics.StampLine(2), 2);
  EXPECT_EQ(lyrics.StampLine(3), -1);
}

// --- wrapping ----------------------------------------------------------------------------

TEST(WrapLyricLine, KeepsLatinWordsTogetherAndBreaksOtherTextAnywhere) {
  const CharWidth ten = [](char16_t) { return 10; };
  struct Case {
    std::u16string text;
    int width;
    std::vector<size_t> rows;
  };
  const Case cases[] = {
      {u"short", 100, {0}},
      {u"", 100, {0}},
      {u"hello world", 70, {0, 6}},            // "hello " / "world": the word moves down whole
      {u"ab cdefgh ij", 60, {0, 3, 9}},        // "cdefgh" moves down whole; " ij" follows
      {u"我爱你中国我爱你", 30, {0, 3, 6}},     // CJK breaks anywhere
      {u"abcdefghij", 40, {0, 4, 8}},          // a word longer than a row breaks inside
      {u"歌词Hello", 50, {0, 2}},              // "歌词Hel" would split the word: it goes down
      {u"x", 5, {0}},                          // one character wider than the row still takes a row
  };
  for (const Case& c : cases) {
    const std::vector<size_t> rows = WrapLyricLine(c.text, c.width, ten);
    EXPECT_EQ(rows, c.rows) << std::string(c.text.begin(), c.text.end());
  }
  // A line of 10,000 characters is cut before wrapping.
  const std::vector<size_t> rows = WrapLyricLine(std::u16string(10000, u'字'), 100, ten);
  EXPECT_EQ(rows.size(), (kMaxWrappedChars + 9) / 10);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i], rows[i - 1]);
}

// --- the mini ticker --------------------------------------------------------------------------

TEST(LyricTicker, TheSungLineMovesLeftThroughTheMiddle) {
  test::TempDir dir;
  Lyrics lyrics;
  LoadLrc(lyrics, dir / "t.lrc", "[00:01.00]a\n[00:03.00]b\n[00:05.00]c\n", 9000);
  const int widths[] = {100, 50, 80};
  auto width = [&](int i) { return widths[i]; };
  // At the start of line 1: no progress; halfway: half of (50 + 16).
  struct Case {
    int32_t position;
    int current, progress;
  };
  const Case cases[] = {{500, -1, 0}, {1000, 0, 0}, {2000, 0, 58}, {3000, 1, 0}, {4000, 1, 33}, {8999, 2, 96 * 3999 / 4000}};
  for (const Case& c : cases) {
    const TickerPosition at = LocateTicker(lyrics, c.position, width);
    EXPECT_EQ(at.current, c.current) << c.position;
    EXPECT_EQ(at.progress, c.progress) << c.position;
  }
  // The correction moves the ticker like the lines.
  lyrics.SetCorrection(1000);
  EXPECT_EQ(LocateTicker(lyrics, 2000, width).current, 1);
  lyrics.SetCorrection(0);
  // Placement in a 300-pixel strip at 4000 ms: line 1 starts at 150 - 33.
  const auto items = PlaceTicker(LocateTicker(lyrics, 4000, width), 3, 300, width);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].stamp, 0);
  EXPECT_EQ(items[0].x, 117 - 116);
  EXPECT_EQ(items[1].stamp, 1);
  EXPECT_EQ(items[1].x, 117);
  EXPECT_EQ(items[2].stamp, 2);
  EXPECT_EQ(items[2].x, 117 + 66);
  // A narrow strip shows only what reaches into it.
  const auto narrow = PlaceTicker(LocateTicker(lyrics, 4000, width), 3, 60, width);
  for (const TickerItem& item : narrow) EXPECT_LT(item.x, 60);
  EXPECT_TRUE(PlaceTicker(TickerPosition{}, 3, 300, width).empty());
}

TEST(InfoLayout, PictureSideAndColours) {
  const struct {
    int w, h, scale, side;
  } cases[] = {
      {330, 240, 128, 128},                              // half of 240 is below 128: raised to 128
      {600, 600, 128, 256},                              // capped at 256
      {600, 600, 64, 128},                               // scaled by 64 / 128
      {330, 150, 128, 102},                              // at most the height less 48
  };
  for (const auto& c : cases) EXPECT_EQ(InfoPictureSide(c.w, c.h, c.scale), c.side) << c.w << "x" << c.h;
  // Brightness darkens the body colour by quarters; the current line stays
  // brighter than the others.
  const uint32_t body = 0xFF808040u;
  EXPECT_EQ(InfoColoursFor(body, 0xFFFFA040u, 0xFFFFFFFFu, 0).background, 0xFF808040u);
  EXPECT_EQ(InfoColoursFor(body, 0xFFFFA040u, 0xFFFFFFFFu, 1).background, 0xFF606030u);
  EXPECT_EQ(InfoColoursFor(body, 0xFFFFA040u, 0xFFFFFFFFu, 2).background, 0xFF404020u);
  EXPECT_EQ(InfoColoursFor(body, 0xFFFFA040u, 0xFFFFFFFFu, 3).background, 0xFF202010u);
  const InfoColours c = InfoColoursFor(body, 0xFFFFA040u, 0xFFFFFFFFu, 1);
  EXPECT_GT(c.current & 0xFF, c.line & 0xFF);
  EXPECT_GT(c.line & 0xFF, c.background & 0xFF);
}

// --- the loader --------------------------------------------------------------------------------

// The holders keep one track for all their readers. A loader whose view is
// hidden (the small form, mostly) must leave them alone: asking for its old
// track, or none, it made them load again against the shown views and the
// desktop's media controls, hundreds of times a second.
TEST(InfoLoader, AHiddenViewsLoaderLeavesTheHoldersAlone) {
  SetUiThread();
  int loads = 0;  // the picture holder took another track
  Subscription counter = Events<PicturesChanged>().Subscribe([&](const PicturesChanged&) { ++loads; });
  PictureHolder& holder = PictureHolder::Instance();
  holder.SetNotify(true);
  TrackItem mine, other;
  mine.path = u"/nonexistent-lyravox/mine.mp3";
  mine.title = u"晴天";
  other.path = u"/nonexistent-lyravox/other.mp3";
  other.title = u"七里香";
  auto others_track = [&] {  // what another reader asks for
    holder.CurrentPictures(&other);
    DispatchMessages();
    loads = 0;
  };
  auto settle = [&](InfoLoader& loader) {
    loader.WaitIdle();
    DispatchMessages();
  };
  {
    InfoLoader loader;  // its view was never shown
    others_track();
    loader.Refresh();  // as the base window relays a change
    loader.Post([] {});
    settle(loader);
    EXPECT_EQ(loads, 0);

    loader.Request(&mine);  // shown: it asks for its track
    settle(loader);
    EXPECT_EQ(loads, 1);
    std::shared_ptr<const InfoContent> content = loader.TakeNewer(0);
    ASSERT_TRUE(content && content->track);
    EXPECT_TRUE(SameTrack(*content->track, mine));

    loader.Suspend();  // hidden again
    loader.WaitIdle();
    others_track();
    loader.Refresh();
    settle(loader);
    EXPECT_EQ(loads, 0);

    loader.Request(&mine);  // shown again, the same track: it looks at once
    settle(loader);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(loader.TakeNewer(content->serial));
  }
  holder.SetNotify(false);
  holder.CurrentPictures(nullptr);
}

// --- the window -------------------------------------------------------------------------------

class InfoViewTest : public ::testing::Test {
 protected:
  InfoViewTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_) {
    EXPECT_TRUE(kOffscreen);
    ProcessUiEvents();
    SetGuiClock(&gui_clock_);
    player_.SetPlaylist(&list_);
    TheWindows().playback = &playback_;
    TheWindowSettings() = WindowSettings{};
  }
  ~InfoViewTest() override {
    view_.Destroy();
    TheWindows() = ProgramWindows{};
    SetGuiClock(nullptr);
    output_.Shutdown();
    // The holders keep the last track; the next test starts without one.
    LyricsHolder::Instance().CurrentLyrics(nullptr);
    PictureHolder::Instance().CurrentPictures(nullptr);
  }
  void Open() {
    view_.Create(nullptr);
    view_.Open(false);
  }
  int AddTrack(const std::u16string& path) {
    PlaylistEntry e;
    e.path = path;
    e.title = u"晴天";
    e.artist = u"周杰伦";
    e.time = 60000;
    const int i = list_.Append(e, false);
    list_.SetCurrent(i);
    list_.SetModified(false);
    return i;
  }
  void Ticks(int n) { test::RunGuiTicks(gui_clock_, n); }
  void Mouse(MouseAction action, int x, int y, MouseButton button = MouseButton::kLeft) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : button;
    in.x = x, in.y = y;
    in.screen_x = view_.screen_rect().x + x, in.screen_y = view_.screen_rect().y + y;
    in.left_down = action == MouseAction::kPress || (action == MouseAction::kMove && view_.left_pressed());
    view_.OnNativeMouse(in);
  }
  int32_t ListedOffset(int i) { return list_.CopyAt(i)->lyrics_offset; }

  SimulatedClock clock_;
  SimulatedClock gui_clock_{1'000'000'000};
  AudioOutput output_;
  Player player_;
  EnginePlayback playback_{player_, nullptr};
  Playlist list_;
  test::TempDir dir_;
  InfoView view_;
};

TEST_F(InfoViewTest, AreasOfTheCorrectionExistOnlyWithEntries) {
  Open();
  const int w = view_.screen_rect().w;
  const int c = (w - 72) / 2;
  EXPECT_EQ(view_.AreaAt(9, 8), kAreaBright0);
  EXPECT_EQ(view_.AreaAt(28 + 60, 8), kAreaBright0 + 3);
  for (int x : {c - 6, c + 30, c + 80, w - 50}) EXPECT_EQ(view_.AreaAt(x, 8), kAreaNone) << x;
  AddTrack((dir_ / "song.mp3").u16string());
  const std::pair<int, int> cases[] = {{c - 12, kAreaEarlier}, {c - 1, kAreaEarlier}, {c, kAreaTimeStrip},
                                       {c + 71, kAreaTimeStrip}, {c + 72, kAreaLater},  {c + 83, kAreaLater},
                                       {w - 91, kAreaSearch},    {w - 9, kAreaSearch},  {w - 8, kAreaNone}};
  for (auto [x, area] : cases) EXPECT_EQ(view_.AreaAt(x, 8), area) << x;
  EXPECT_EQ(view_.AreaAt(c, 1), kAreaNone);  // above the strip
  EXPECT_EQ(view_.AreaAt(w / 2, 80), kAreaLyrics);
}

TEST_F(InfoViewTest, HeldEarlierButtonChangesTheListedOffsetAtPressAndThenRepeats) {
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  const int c = (view_.screen_rect().w - 72) / 2;
  Mouse(MouseAction::kMove, c - 6, 8);
  Mouse(MouseAction::kPress, c - 6, 8);
  EXPECT_EQ(ListedOffset(i), 50);  // at once
  EXPECT_EQ(view_.correction(), 50);
  EXPECT_TRUE(list_.IsModified());
  Ticks(20);  // 800 ms: nothing more yet
  EXPECT_EQ(ListedOffset(i), 50);
  Ticks(1);
  EXPECT_EQ(ListedOffset(i), 100);
  Ticks(200);  // 8 s held: by now every tick adds 50
  const int32_t before = ListedOffset(i);
  Ticks(5);
  EXPECT_EQ(ListedOffset(i), before + 5 * 50);
  Mouse(MouseAction::kRelease, c - 6, 8);
  Ticks(10);
  EXPECT_EQ(ListedOffset(i), before + 5 * 50);
  // The later button goes the other way; the menu's reset goes back to 0.
  Mouse(MouseAction::kMove, c + 78, 8);
  Mouse(MouseAction::kPress, c + 78, 8);
  Mouse(MouseAction::kRelease, c + 78, 8);
  EXPECT_EQ(ListedOffset(i), before + 4 * 50);
  view_.RunCommand(kInfoResetCorrection);
  EXPECT_EQ(ListedOffset(i), 0);
  EXPECT_EQ(view_.correction(), 0);
  view_.RunCommand(kInfoEarlier);
  EXPECT_EQ(ListedOffset(i), 500);
  view_.RunCommand(kInfoLater);
  view_.RunCommand(kInfoLater);
  EXPECT_EQ(ListedOffset(i), -500);
}

TEST_F(InfoViewTest, WheelOverTheTimeStripAndThePictureBox) {
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  const int c = (view_.screen_rect().w - 72) / 2;
  Mouse(MouseAction::kMove, c + 30, 8);
  MouseInput wheel;
  wheel.action = MouseAction::kWheel;
  wheel.x = c + 30, wheel.y = 8;
  wheel.wheel = 240;
  view_.OnNativeMouse(wheel);
  EXPECT_EQ(ListedOffset(i), 400);
  wheel.wheel = -120;
  view_.OnNativeMouse(wheel);
  EXPECT_EQ(ListedOffset(i), 200);
  // Over the picture box the wheel scales the picture, 4 per notch within 64..128.
  fs::copy_file(test::DataFile("gfx/picture.jpg"), dir_ / "cover.jpg");
  list_.SetPicture(*list_.CopyAt(i), (dir_ / "cover.jpg").u16string());
  view_.RunCommand(kInfoShowAlbumPicture), view_.RunCommand(kInfoShowAlbumPicture);  // reload the pictures
  view_.SettleLoads();
  const SurfaceRect box = view_.PictureBox();
  ASSERT_GT(box.w, 0);
  wheel.x = box.x + box.w / 2, wheel.y = box.y + box.h / 2;
  const int scale = view_.picture_scale();
  wheel.wheel = -240;
  view_.OnNativeMouse(wheel);
  EXPECT_EQ(view_.picture_scale(), scale - 8);
  wheel.wheel = 120 * 40;
  view_.OnNativeMouse(wheel);
  EXPECT_EQ(view_.picture_scale(), 128);
}

TEST_F(InfoViewTest, DropTakesTheFirstLyricOrPictureFile) {
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  Open();
  const std::u16string lrc = (dir_ / "words.LRC").u16string(), txt = (dir_ / "notes.txt").u16string();
  view_.OnDropFiles({txt, (dir_ / "x.wav").u16string()}, 50, 50);
  EXPECT_TRUE(list_.CopyAt(i)->lyrics.empty());
  EXPECT_FALSE(list_.IsModified());
  view_.OnDropFiles({txt, lrc, (dir_ / "cover.jpg").u16string()}, 50, 50);
  EXPECT_EQ(list_.CopyAt(i)->lyrics, lrc);
  EXPECT_TRUE(list_.CopyAt(i)->picture.empty());
  EXPECT_TRUE(list_.IsModified());
  view_.OnDropFiles({txt, (dir_ / "Cover.JPEG").u16string()}, 50, 50);
  EXPECT_EQ(list_.CopyAt(i)->picture, (dir_ / "Cover.JPEG").u16string());
}

TEST_F(InfoViewTest, MenuEnablesResetAndUnlinksOnlyWhenThereIsSomethingToUndo) {
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  auto enabled = [&](int command) {
    Menu menu, a, b, c, d;
    view_.BuildMenu(menu, a, b, c, d);
    for (Menu* m : {&a, &b, &c, &d})
      for (size_t k = 0; k < m->ItemCount(); ++k)
        if (m->ItemAt(k).command == command) return m->ItemAt(k).enabled;
    ADD_FAILURE() << "no command " << command;
    return false;
  };
  EXPECT_FALSE(enabled(kInfoResetCorrection));
  EXPECT_FALSE(enabled(kInfoUnlinkLyrics));
  EXPECT_TRUE(enabled(kInfoLinkLyrics));
  view_.RunCommand(kInfoEarlier);
  EXPECT_TRUE(enabled(kInfoResetCorrection));
  const std::string lrc = "[00:01.00]一\n[00:02.00]二\n";
  test::WriteFile(dir_ / "song.lrc", lrc);
  view_.OnDropFiles({(dir_ / "song.lrc").u16string()}, 10, 10);
  view_.SettleLoads();
  EXPECT_TRUE(enabled(kInfoUnlinkLyrics));
  EXPECT_EQ(view_.content().lyrics->StampCount(), 2);
  view_.RunCommand(kInfoUnlinkLyrics);
  EXPECT_TRUE(list_.CopyAt(i)->lyrics.empty());
  // Options toggle whatever the track; their marks follow.
  const bool was = TheOptions().display_artist_picture;
  view_.RunCommand(kInfoShowArtistPicture);
  EXPECT_EQ(TheOptions().display_artist_picture, !was);
  view_.RunCommand(kInfoShowArtistPicture);
  EXPECT_EQ(TheOptions().display_artist_picture, was);
  // A track no longer listed takes no track commands.
  list_.RemoveAt(i);
  view_.RunCommand(kInfoEarlier);
  EXPECT_EQ(view_.correction(), 500);
}

TEST_F(InfoViewTest, ALinkChosenWhileTheSongChangedGoesToTheSongItWasChosenFor) {
  const int first = AddTrack((dir_ / "first.mp3").u16string());
  const int second = AddTrack((dir_ / "second.mp3").u16string());
  list_.SetCurrent(first);
  Open();
  view_.SettleLoads();
  const struct {
    int command;
    CompactText TrackItem::*field;
  } cases[] = {{kInfoLinkLyrics, &TrackItem::lyrics},
               {kInfoLinkAlbumPicture, &TrackItem::picture},
               {kInfoLinkArtistPicture, &TrackItem::artist_picture}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    list_.SetCurrent(first);
    view_.SettleLoads();
    // The next song starts while the dialog is open.
    view_.choose_file = [&](const std::u16string&, const std::u16string&) -> std::optional<std::u16string> {
      list_.SetCurrent(second);
      view_.SettleLoads();
      return u"/chosen/file";
    };
    view_.RunCommand(c.command);
    EXPECT_EQ(list_.CopyAt(first).value().*c.field, u"/chosen/file");
    EXPECT_TRUE((list_.CopyAt(second).value().*c.field).empty());
  }
}

TEST_F(InfoViewTest, DraggingTheLyricsPreviewsTimesAndReleaseSeeks) {
  test::WriteFile(dir_ / "song.lrc", "[00:01.00]第一行\n[00:04.00]第二行\n[00:07.00]第三行\n");
  AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  ASSERT_EQ(view_.content().lyrics->StampCount(), 3);
  const SurfaceRect area = view_.LyricArea();
  const int x = area.x + area.w / 2, y = area.y + area.h / 2;
  Mouse(MouseAction::kMove, x, y);
  Mouse(MouseAction::kPress, x, y);
  ASSERT_TRUE(view_.dragging_lyrics());
  // Pulling down scrolls back above the first line: time 0.
  Mouse(MouseAction::kMove, x, y + 200);
  Ticks(1);
  EXPECT_EQ(view_.drag_time(), 0);
  // Pushing up past the last line: the track's length (the entry's time).
  Mouse(MouseAction::kMove, x, y - 10 * view_.line_pitch());
  Ticks(1);
  EXPECT_EQ(view_.drag_time(), 60000);
  Mouse(MouseAction::kMove, x, y - view_.line_pitch());
  Ticks(1);
  EXPECT_EQ(view_.drag_time(), 4000);
  Mouse(MouseAction::kRelease, x, y - view_.line_pitch());
  EXPECT_FALSE(view_.dragging_lyrics());
  EXPECT_TRUE(player_.HasPendingSeek());
}

// Lyrics downloaded as plain text have no times: they stand still from the top
// of the lyric area (not the "drop lyrics here" text), and the wheel scrolls them.
TEST_F(InfoViewTest, UntimedLyricsShowAsTheyAreAndScroll) {
  std::string text = "[ti:晴天]\n\n故事的小黄花\n从出生那年就飘着\n\n\n童年的荡秋千\n";
  for (int k = 0; k < 40; ++k) text += "第" + std::to_string(k) + "行\n";
  test::WriteFile(dir_ / "song.lrc", text + "\n\n");
  AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  ASSERT_EQ(view_.content().lyrics->StampCount(), 0);
  const std::vector<std::u16string>& lines = view_.untimed_lines();
  ASSERT_EQ(lines.size(), 4u + 40u);  // blank runs made one, none at the ends
  EXPECT_EQ(lines[0], u"故事的小黄花");
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines.back(), u"第39行");
  // Drawn: the first rows of the lyric area hold text.
  Ticks(2);
  Surface canvas;
  ASSERT_TRUE(canvas.Create(view_.screen_rect().w, view_.screen_rect().h + GuiWindow::kBand, true));
  view_.Paint(canvas);
  const SurfaceRect area = view_.LyricArea();
  const uint32_t ground = canvas.Pixel(area.x + area.w - 2, area.y + view_.line_pitch());
  int inked = 0;
  for (int y = area.y; y < area.y + 2 * view_.line_pitch(); ++y)
    for (int x = area.x; x < area.x + area.w; ++x) inked += canvas.Pixel(x, y) != ground;
  EXPECT_GT(inked, 20);
  // Two rows a notch, down to the end and no further; back up to the top.
  Mouse(MouseAction::kMove, area.x + area.w / 2, area.y + area.h / 2);
  view_.OnWheel(-120);
  EXPECT_EQ(view_.untimed_scroll(), 2 * view_.line_pitch());
  for (int i = 0; i < 100; ++i) view_.OnWheel(-120);
  const int most = view_.untimed_scroll();
  EXPECT_EQ(most, 45 * view_.line_pitch() - area.h);  // 44 lines and half a row above and below
  view_.OnWheel(120 * 100);
  EXPECT_EQ(view_.untimed_scroll(), 0);
}

// A line wider than the lyric area wraps before a margin at the right: no
// text runs up to the frame.
TEST_F(InfoViewTest, LongLinesWrapClearOfTheFrame) {
  test::WriteFile(dir_ / "song.lrc", "为你翘课的那一天 花落的那一天 教室的那一间 我怎么看不见 消失的下雨天 好想再问一遍\n"
                                     "Supercalifragilisticexpialidocious even though the sound of it is something quite atrocious\n");
  AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  ASSERT_EQ(view_.untimed_lines().size(), 2u);
  Ticks(2);
  Surface canvas;
  ASSERT_TRUE(canvas.Create(view_.screen_rect().w, view_.screen_rect().h + GuiWindow::kBand, true));
  view_.Paint(canvas);
  const SurfaceRect area = view_.LyricArea();
  const uint32_t ground = canvas.Pixel(area.x + area.w - 1, area.y + 4);
  int inked_rows = 0, in_margin = 0;
  for (int y = area.y + 2; y < area.y + 6 * view_.line_pitch(); ++y) {  // below the frame's dark top edge
    bool inked = false;
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (canvas.Pixel(x, y) == ground) continue;
      inked = true;
      in_margin += x >= area.x + area.w - InfoView::kLyricRight + 2;
    }
    inked_rows += inked;
  }
  EXPECT_GT(inked_rows, 3 * 8);  // several wrapped rows were drawn
  EXPECT_EQ(in_margin, 0);
}

TEST_F(InfoViewTest, PicturesOfTheViewForPeopleToLookAt) {
  // LYRAVOX_INFO_PICTURES=<dir> keeps them; otherwise a temporary folder.
  const char* keep = std::getenv("LYRAVOX_INFO_PICTURES");
  const fs::path out = keep ? fs::path(keep) : dir_.path();
  Open();
  Ticks(2);
  ASSERT_TRUE(WriteWindowPicture(view_, out / "info_empty.png"));
  std::string lrc = "[ti:晴天]\n";
  const char* lines[] = {"故事的小黄花", "从出生那年就飘着", "童年的荡秋千", "随记忆一直晃到现在",
                         "Re So So Si Do Si La", "So La Si Si Si Si La Si La So", "吹着前奏望着天空",
                         "我想起花瓣试着掉落", "为你翘课的那一天 花落的那一天 教室的那一间 我怎么看不见 消失的下雨天"};
  for (int k = 0; k < 9; ++k) lrc += "[00:" + std::to_string(10 + k * 4) + ".00]" + lines[k] + "\n";
  test::WriteFile(dir_ / "song.lrc", lrc);
  // A picture beside the track.
  fs::copy_file(test::DataFile("gfx/picture.jpg"), dir_ / "cover.jpg");
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  list_.SetPicture(*list_.CopyAt(i), (dir_ / "cover.jpg").u16string());
  view_.SettleLoads();
  view_.ChangeCorrection(18500);  // the player stands at 0: line 3 is sung
  Ticks(60);
  EXPECT_EQ(view_.current_line(), 2);
  ASSERT_TRUE(WriteWindowPicture(view_, out / "info_lyrics.png"));
  // Held over the time strip, the control strip shows.
  const int c = (view_.screen_rect().w - 72) / 2;
  Mouse(MouseAction::kMove, c + 30, 8);
  Mouse(MouseAction::kPress, c + 30, 8);
  Ticks(20);
  EXPECT_EQ(view_.hover_fade(), 255);
  ASSERT_TRUE(WriteWindowPicture(view_, out / "info_strip.png"));
  Mouse(MouseAction::kRelease, c + 30, 8);
  EXPECT_GT(fs::file_size(out / "info_lyrics.png"), fs::file_size(out / "info_empty.png"));
}

TEST_F(InfoViewTest, TheLineShownIsTheLineHeardShiftedByTheCorrection) {
  // A track of 3 s with a line every 250 ms, played on the simulated clock;
  // the view ticks every 40 ms on the window thread.
  WriteSilentWav(dir_ / "song.wav", 3000);
  std::string lrc;
  for (int k = 0; k < 12; ++k) lrc += "[00:0" + std::to_string(k * 250 / 1000) + "." + std::to_string(k * 250 % 1000 / 10 + 100).substr(1) + "]line " + std::to_string(k) + "\n";
  test::WriteFile(dir_ / "song.lrc", lrc);
  PlaylistEntry e;
  e.path = (dir_ / "song.wav").u16string();
  e.lyrics = (dir_ / "song.lrc").u16string();
  list_.SetCurrent(list_.Append(e, false));
  SetGuiClock(&clock_);
  Open();
  view_.SettleLoads();
  ASSERT_EQ(view_.content().lyrics->StampCount(), 12);
  struct Sample {
    int line;
    int32_t heard;
    int32_t correction;
  };
  std::vector<Sample> samples;
  // A tick of the windows, run on the window thread (earlier: the user asks
  // for the lyrics half a second earlier first).
  auto tick = [&](bool earlier) {
    CallOnUiThread([&] {
      if (earlier) view_.RunCommand(kInfoEarlier);
      GuiTick();
      samples.push_back({view_.current_line(), player_.Position(), view_.correction()});
    });
  };
  player_.StartThread();
  test::RunScript(clock_, [&] {
    player_.PlayCurrent();
    for (int t = 0; t < 1400; t += kGuiTickMs) clock_.SleepMs(kGuiTickMs), tick(false);
    clock_.SleepMs(kGuiTickMs), tick(true);  // half a second earlier from this tick on
    for (int t = 0; t < 800; t += kGuiTickMs) clock_.SleepMs(kGuiTickMs), tick(false);
  });
  player_.StopThread();
  SetGuiClock(&gui_clock_);
  int checked = 0;
  for (const Sample& s : samples) {
    if (s.heard <= 0 || s.heard >= 2700) continue;
    // The line of what is heard (with the correction), within half a tick.
    const int32_t p = s.heard + s.correction;
    EXPECT_GE(p + kGuiTickMs / 2, s.line * 250) << s.heard;
    EXPECT_LT(p - kGuiTickMs / 2, (s.line + 1) * 250) << s.heard;
    ++checked;
  }
  EXPECT_GT(checked, 30);
  // Both halves were seen: without and with the correction.
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.correction == 0 && s.heard > 500; }));
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.correction == 500 && s.heard > 1400; }));
}

// The highlight bar lies on the lyric layer, which starts transparent: it must
// still show the focus colour at half strength at its head over the background.
TEST_F(InfoViewTest, TheHighlightBarIsHalfTheFocusColourAtItsHead) {
  test::WriteFile(dir_ / "song.lrc", "[00:00.00]一\n[00:01.00]二二\n[00:02.00]三三三\n");
  AddTrack((dir_ / "song.mp3").u16string());
  Open();
  view_.SettleLoads();
  view_.ChangeCorrection(1500);  // the player stands at 0: line 1 is sung
  Ticks(60);
  ASSERT_EQ(view_.current_line(), 1);
  ASSERT_EQ(view_.glide_offset(), 0);
  const ScreenRect size = view_.native()->Geometry();
  view_.Present();
  const Surface& canvas = WindowCanvas(&view_, size.w, size.h);
  const SurfaceRect area = view_.LyricArea();
  const int y = area.y + (area.h - view_.line_pitch()) / 2 + view_.line_pitch() / 2;
  const Options& o = TheOptions();
  const InfoColours colours = InfoColoursFor(o.color_body, o.color_click, o.color_hover, view_.brightness());
  // (The window's glass leaves the canvas a shade off the colours themselves.)
  const uint32_t head = canvas.Pixel(area.x, y), beyond = canvas.Pixel(area.x + area.w - 2, y);
  for (int shift : {16, 8, 0}) {
    auto channel = [shift](uint32_t c) { return static_cast<int>((c >> shift) & 0xFF); };
    const int bar = channel(colours.bar), bg = channel(colours.background);
    EXPECT_NEAR(channel(head), bg + (bar - bg) * 0x80 / 255, 8) << std::hex << head;
    // Beyond the bar's tail only the background.
    EXPECT_NEAR(channel(beyond), bg, 2) << std::hex << beyond;
  }
}

// The control strip lies on the frame's glass: its dark plates and white text
// must not punch holes in the window (black without a compositor).
TEST_F(InfoViewTest, TheControlStripKeepsTheGlassOpaque) {
  AddTrack((dir_ / "song.mp3").u16string());
  Open();
  Ticks(2);
  ASSERT_EQ(view_.hover_fade(), 0);
  const ScreenRect size = view_.native()->Geometry();
  auto alphas = [&] {
    view_.Present();
    const Surface& canvas = WindowCanvas(&view_, size.w, size.h);
    std::vector<uint32_t> out;
    for (int y = 2; y <= 16; y += 2)
      for (int x = 8; x < size.w - 8; x += 3) out.push_back(canvas.Pixel(x, y));
    return out;
  };
  const std::vector<uint32_t> before = alphas();
  const int c = (size.w - 72) / 2;
  Mouse(MouseAction::kMove, c + 30, 8);
  Mouse(MouseAction::kPress, c + 30, 8);
  Ticks(20);
  ASSERT_EQ(view_.hover_fade(), 255);
  const std::vector<uint32_t> after = alphas();
  Mouse(MouseAction::kRelease, c + 30, 8);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i] >> 24, before[i] >> 24) << i;
    changed += (after[i] & 0xFFFFFFu) != (before[i] & 0xFFFFFFu);
  }
  EXPECT_GT(changed, static_cast<int>(after.size()) / 3);  // the plates and texts show
}

// The lyric and picture holders keep one track. The program has two loaders
// (the view's and its small form's); a hidden one that looked at its last
// track, or at none, took the holders from the shown one, which was told and
// looked back: pictures were read again and the cross-fade restarted without
// end. A loader looks only between a request and a suspension.
TEST_F(InfoViewTest, ASuspendedLoaderLeavesTheHoldersAlone) {
  int pictures_changed = 0;
  Subscription counter = Events<PicturesChanged>().Subscribe([&](const PicturesChanged&) { ++pictures_changed; });
  PictureHolder::Instance().SetNotify(true);
  fs::copy_file(test::DataFile("gfx/picture.jpg"), dir_ / "cover.jpg");
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  const PlaylistEntry entry = *list_.CopyAt(i);

  InfoLoader loader;
  // New: told that something changed, it looks at nothing.
  loader.Refresh();
  loader.WaitIdle();
  ProcessUiEvents();
  EXPECT_EQ(loader.TakeNewer(0), nullptr);
  EXPECT_EQ(pictures_changed, 0);

  loader.Request(&entry);
  loader.WaitIdle();
  ProcessUiEvents();
  auto content = loader.TakeNewer(0);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->pictures.size(), 1u);
  const int told = pictures_changed;
  EXPECT_GE(told, 1);

  // Suspended (its view hidden), it neither looks nor publishes when told.
  loader.Suspend();
  loader.Refresh();
  loader.WaitIdle();
  ProcessUiEvents();
  EXPECT_EQ(loader.TakeNewer(content->serial), nullptr);
  EXPECT_EQ(pictures_changed, told);

  // Shown again with the same track, it looks again at once.
  loader.Request(&entry);
  loader.WaitIdle();
  auto again = loader.TakeNewer(content->serial);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pictures.size(), 1u);
  PictureHolder::Instance().SetNotify(false);
}

TEST_F(InfoViewTest, MiniViewRunsTheSungLineThroughTheMiddle) {
  test::WriteFile(dir_ / "song.lrc", "[00:01.00]故事的小黄花\n[00:04.00]从出生那年就飘着\n[00:07.00]童年的荡秋千\n");
  const int i = AddTrack((dir_ / "song.mp3").u16string());
  // The player stands at 0; the correction puts the ticker halfway into line 1.
  list_.WithEntriesMutable([&](std::vector<ListedEntry*>& entries) { return entries[i]->lyrics_offset = 5500; });
  MiniInfoView mini;
  mini.Create(nullptr);
  mini.Open(false);
  mini.SettleLoads();
  ASSERT_EQ(mini.content().lyrics->StampCount(), 3);
  Ticks(2);
  EXPECT_EQ(mini.position().current, 1);
  const std::vector<TickerItem> items = mini.Placement();
  ASSERT_GE(items.size(), 2u);
  auto item = [&](int stamp) {
    for (const TickerItem& t : items)
      if (t.stamp == stamp) return t;
    return TickerItem{-1, 0};
  };
  const int w = mini.client_rect().w;
  // Line 1 started left of the middle by its progress; line 0 ends 16 pixels before it.
  EXPECT_EQ(item(1).x, w / 2 - mini.position().progress);
  EXPECT_GT(mini.position().progress, 0);
  EXPECT_EQ(item(0).stamp, 0);
  EXPECT_LT(item(0).x, item(1).x - kTickerGap);
  const char* keep = std::getenv("LYRAVOX_INFO_PICTURES");
  ASSERT_TRUE(WriteWindowPicture(mini, (keep ? fs::path(keep) : dir_.path()) / "info_mini.png"));
  // A drop of a .txt changes nothing; a picture becomes the track's.
  mini.OnDropFiles({(dir_ / "a.txt").u16string()}, 5, 5);
  EXPECT_TRUE(list_.CopyAt(i)->picture.empty());
  mini.OnDropFiles({(dir_ / "a.txt").u16string(), (dir_ / "b.bmp").u16string()}, 5, 5);
  EXPECT_EQ(list_.CopyAt(i)->picture, (dir_ / "b.bmp").u16string());
  mini.Destroy();
}

}  // namespace
}  // namespace lyravox
