// The now-playing texts, the mappings between the player and MPRIS, and
// MediaControls between a real player (null sound output) and the bus: first
// called directly, then over a private session bus with playerctl.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "config/options.h"
#include "engine/player.h"
#include "playback/engine_playback.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/text/encoding.h"
#include "platform/ui/ui_loop.h"
#include "playlist/playlist.h"
#include "tests/platform/private_bus.h"
#include "tests/test_util.h"
#include "views/now_playing/media_controls.h"
#include "views/now_playing/now_playing_text.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

using test::PumpUntil;

// Runs during static initialization, before any test, so Qt starts on the offscreen platform; the
// third argument overwrites a value already in the environment, and SetUp asserts the result so a
// failed setenv stops each fixture test.
const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// A plain function, so it can be passed as the pump callback to PumpUntil, the bus monitor and
// RunPumping, which keep handling UI events while they wait.
void Pump() { ProcessUiEvents(); }

// Fields are joined by a literal backslash-zero pair; title and artist are joined by " - " only
// when the artist is non-empty, but an empty title still leaves " - Band".
TEST(NowPlayingText, UpdateAndClearTexts) {
  struct Case {
    std::u16string title, artist, text;
  } cases[] = {
      {u"Song", u"Band", u"\\0Music\\01\\0{0}\\0Song - Band\\0\\0\\0\\0"},
      {u"Song", u"", u"\\0Music\\01\\0{0}\\0Song\\0\\0\\0\\0"},
      {u"晴天", u"周杰伦", u"\\0Music\\01\\0{0}\\0晴天 - 周杰伦\\0\\0\\0\\0"},
      {u"", u"Band", u"\\0Music\\01\\0{0}\\0 - Band\\0\\0\\0\\0"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's title and artist, converted to UTF-8 because gtest
    // messages are narrow strings.
    SCOPED_TRACE(U8(c.title + u"/" + c.artist));
    EXPECT_EQ(NowPlayingText(c.title, c.artist), c.text);
  }
  // The "\0" are backslash and zero: the Song/Band text is 36 code units, 74 bytes.
  const std::u16string song = NowPlayingText(u"Song", u"Band");
  // Counting: \0 (2) + Music (5) + \0 (2) + 1 (1) + \0 (2) + {0} (3) + \0 (2) + "Song - Band" (11)
  // + four \0 (8) gives 36.
  EXPECT_EQ(song.size(), 36u);
  // 74 = 36 × 2 + 2, so the byte count is two bytes per UTF-16 code unit plus two for a
  // terminating null.
  EXPECT_EQ(NowPlayingByteCount(song), 74u);
  EXPECT_EQ(song.find(u'\0'), std::u16string::npos);
  EXPECT_EQ(ClearNowPlayingText(), u"\\0Music\\01\\0{0}\\0\\0\\0\\0\\0");
  // Fifteen units up to {0}, then five backslash-zero pairs (10), gives 25.
  EXPECT_EQ(ClearNowPlayingText().size(), 25u);
}

// Repeat values 0, 1 and 2 map both ways to None, Playlist and Track; any value outside that range
// reads as None.
TEST(MediaMappings, LoopStatusAndRepeat) {
  struct Case {
    int repeat;
    LoopStatus loop;
  } cases[] = {{0, LoopStatus::kNone}, {1, LoopStatus::kPlaylist}, {2, LoopStatus::kTrack}};
  for (const Case& c : cases) {
    EXPECT_EQ(LoopStatusOfRepeat(c.repeat), c.loop) << c.repeat;
    EXPECT_EQ(RepeatOfLoopStatus(c.loop), c.repeat) << c.repeat;
  }
  EXPECT_EQ(LoopStatusOfRepeat(3), LoopStatus::kNone);
  EXPECT_EQ(LoopStatusOfRepeat(-1), LoopStatus::kNone);
}

// Every index from 0 to 100 must survive the trip to a 0..1 volume and back.
TEST(MediaMappings, Volume) {
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(VolumeIndexOf(VolumeOfIndex(i)), i) << i;
  EXPECT_DOUBLE_EQ(VolumeOfIndex(88), 0.88);
  EXPECT_DOUBLE_EQ(VolumeOfIndex(100), 1.0);
  struct Case {
    double volume;
    int index;
  } cases[] = {{0.0, 0},  {0.254, 25}, {0.256, 26}, {0.999, 100}, {1.0, 100},
               {1.7, 100}, {-0.2, 0},  {0.004, 0},  {std::numeric_limits<double>::quiet_NaN(), 0}};
  // The cases show rounding to the nearest index (0.254 gives 25, 0.256 gives 26, 0.999 gives
  // 100), clamping to 0..100, and NaN read as 0.
  for (const Case& c : cases) EXPECT_EQ(VolumeIndexOf(c.volume), c.index) << c.volume;
}

// Accepted inputs are file URLs with an empty host or "localhost", percent-decoded as UTF-8, and
// absolute paths taken unchanged; other schemes, relative paths, other hosts, drive letters and an
// encoded NUL give nullopt.
TEST(MediaMappings, UrisAndFileUrls) {
  struct Case {
    std::u16string uri;
    std::optional<std::u16string> path;
  } cases[] = {
      {u"file:///music/%E6%AD%8C.mp3", u"/music/歌.mp3"},
      {u"file://localhost/a%20b.flac", u"/a b.flac"},
      {u"/home/u/歌 1.mp3", u"/home/u/歌 1.mp3"},
      {u"http://example.com/a.mp3", std::nullopt},
      {u"music/a.mp3", std::nullopt},
      {u"", std::nullopt},
      {u"file://otherhost/a.mp3", std::nullopt},
      {u"file:///C:/Music/a.mp3", std::nullopt},
      {u"file:///a%00b.mp3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfUri(c.uri), c.path) << U8(c.uri);

  // Each UTF-8 byte and the space are percent-encoded, while slashes and the unreserved characters
  // - _ . ~ are kept.
  EXPECT_EQ(FileUrlOf(u"/tmp/封面 1.jpg"), "file:///tmp/%E5%B0%81%E9%9D%A2%201.jpg");
  EXPECT_EQ(FileUrlOf(u"/a/b-c_d.~e"), "file:///a/b-c_d.~e");
  // '#', '?' and '%' must be encoded, or PathOfUri would read them as fragment, query or escape.
  EXPECT_EQ(FileUrlOf(u"/a#b?c%d"), "file:///a%23b%3Fc%25d");
  // What PathOfUri reads back.
  EXPECT_EQ(PathOfUri(U16(FileUrlOf(u"/歌/a#b %.mp3"))), u"/歌/a#b %.mp3");
}

// A player on the real clock with the null output (its thread runs only
// where a test starts it), a list, and a base window that records commands.
class MediaControlsTest : public ::testing::Test {
 protected:
  // The order matters: the output exists before the player that uses it, the UI thread is set
  // before the global windows are touched, and those windows are copied so TearDown can restore
  // them.
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    output_ = std::make_unique<AudioOutput>(RealClock(), CreateNullSink(RealClock()));
    player_ = std::make_unique<Player>(RealClock(), *output_);
    player_->SetPlaylist(&list_);
    SetUiThread();
    saved_ = TheWindows();
    playback_ = std::make_unique<EnginePlayback>(*player_, nullptr);
    TheWindows().playback = playback_.get();
    TheWindows().manager = nullptr;
    // The subscription stays alive in the fixture, so each command published to the base window
    // lands in commands_ until TearDown resets it.
    commands_heard_ = Events<ProgramCommand>().Subscribe([this](const ProgramCommand& c) { commands_.push_back(c.command); });
    TheWindows().show_all = [this] { ++raised_; };
    // Without this option neither PublishNowPlaying nor ClearNowPlaying sends anything.
    TheOptions().notify_msn = true;
  }

  // Teardown runs roughly in reverse: the controls go first, the player thread stops before the
  // output shuts down, and the global windows are restored only after the command subscription
  // ends.
  void TearDown() override {
    controls_.reset();
    player_->StopThread();
    commands_heard_.Reset();
    TheWindows() = saved_;
    output_->Shutdown();
    playback_.reset();
    player_.reset();
    output_.reset();
  }

  // Controls on the given bus (an address nothing listens on: none).
  void Make(const std::string& bus_address = "unix:path=/nonexistent/lyravox/bus") {
    // The open callback records each path and returns open_result_; OpenUri reports false when
    // that result is non-zero, as -2 shows below.
    controls_ = std::make_unique<MediaControls>(
        [this](const std::u16string& path) {
          opened_.push_back(path);
          return open_result_;
        },
        bus_address);
    // Only the entry whose path equals picture_for_ gets a picture; every other entry gets an
    // empty one, which leaves art_url empty.
    controls_->SetPictureLookup([this](const PlaylistEntry& e) { return e.path == picture_for_ ? picture_ : u""; });
    controls_->SetNowPlayingReceiver([this](const std::u16string& text) { texts_.push_back(text); });
  }

  // The time is in milliseconds, with -1 meaning unknown; CurrentState multiplies a known value by
  // 1000 (269'000 becomes 269'000'000 µs).
  static PlaylistEntry Entry(const std::u16string& path, const std::u16string& title, const std::u16string& artist,
                             int32_t time) {
    PlaylistEntry e;
    e.path = path;
    e.title = title;
    e.artist = artist;
    e.album = u"叶惠美";
    e.time = time;
    return e;
  }

  // Commands reach the subscriber only once messages are dispatched; the swap both returns them
  // and empties the list, so each call sees only what came since the last one.
  std::vector<intptr_t> TakeCommands() {
    DispatchMessages();
    std::vector<intptr_t> out;
    out.swap(commands_);
    return out;
  }

  Playlist list_;
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<Player> player_;
  std::unique_ptr<EnginePlayback> playback_;
  std::unique_ptr<MediaControls> controls_;
  ProgramWindows saved_;
  std::vector<intptr_t> commands_;
  Subscription commands_heard_;  // what the base window is left
  std::vector<std::u16string> opened_;
  std::vector<std::u16string> texts_;
  int open_result_ = 0;
  int raised_ = 0;
  std::u16string picture_for_;
  std::u16string picture_;
};

TEST_F(MediaControlsTest, StateFollowsThePlayerAndTheCurrentEntry) {
  Make();
  MediaState s = controls_->CurrentState();
  EXPECT_EQ(s.status, PlaybackStatus::kStopped);
  EXPECT_TRUE(s.track_id.empty());
  EXPECT_FALSE(s.can_play || s.can_pause || s.can_go_next || s.can_go_previous || s.can_seek);
  EXPECT_DOUBLE_EQ(s.volume, 0.88);  // the player's default index

  // Repeat 2 becomes LoopStatus::kTrack, and the volume index 40 becomes 0.4.
  player_->SetRepeat(2);
  player_->SetRandom(true);
  player_->SetVolume(40);
  list_.Append(Entry(u"/music/qingtian.mp3", u"晴天", u"周杰伦", 269'000), false);
  list_.Append(Entry(u"/music/七里香.flac", u"", u"", -1), false);
  list_.SetCurrent(0);
  picture_for_ = u"/music/qingtian.mp3";
  picture_ = u"/music/封面.jpg";
  s = controls_->CurrentState();
  EXPECT_EQ(s.loop, LoopStatus::kTrack);
  EXPECT_TRUE(s.shuffle);
  EXPECT_DOUBLE_EQ(s.volume, 0.4);
  // These flags turn true once the list has entries, even though nothing is open yet.
  EXPECT_TRUE(s.can_play && s.can_pause && s.can_go_next && s.can_go_previous);
  EXPECT_FALSE(s.can_seek);  // nothing open
  EXPECT_EQ(s.title, u"晴天");
  EXPECT_EQ(s.artist, u"周杰伦");
  EXPECT_EQ(s.album, u"叶惠美");
  EXPECT_EQ(s.length_us, 269'000'000);
  EXPECT_EQ(s.art_url, "file:///music/%E5%B0%81%E9%9D%A2.jpg");
  const std::string first_id = s.track_id;
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(first_id.rfind("/org/lyravox/track/", 0), 0u) << first_id;
  EXPECT_EQ(controls_->CurrentState().track_id, first_id);  // same track, same id

  // Muted shows no volume; another track gets another id; an untagged file
  // is shown by its name, its length left unknown.
  player_->SetMute(true);
  // The second entry has no tags, so its title falls back to the file name without its extension,
  // and its -1 time stays -1 instead of being scaled.
  list_.SetCurrent(1);
  s = controls_->CurrentState();
  EXPECT_DOUBLE_EQ(s.volume, 0.0);
  EXPECT_NE(s.track_id, first_id);
  EXPECT_EQ(s.title, u"七里香");
  EXPECT_EQ(s.length_us, -1);
  EXPECT_TRUE(s.art_url.empty());

  // Refresh shows it on the bus (here: kept without one).
  controls_->Refresh();
  // Refresh copies CurrentState to the bus object even when that object has no connection.
  EXPECT_EQ(controls_->bus().State(), s);
}

TEST_F(MediaControlsTest, TransportBecomesBaseWindowCommands) {
  Make();
  // With an empty list play does nothing (the base window would open a dialog).
  controls_->Play();
  controls_->PlayPause();
  // No command is produced at all while the list is empty.
  EXPECT_TRUE(TakeCommands().empty());

  list_.Append(Entry(u"/music/a.mp3", u"A", u"", 1000), false);
  struct Case {
    // A table of member-function pointers: each call must produce exactly one command, and
    // PlayPause sends play while the player is not playing.
    void (MediaControls::*call)();
    intptr_t command;
  } cases[] = {
      {&MediaControls::Play, kCmdPlay},         {&MediaControls::Pause, kCmdPause},
      {&MediaControls::Stop, kCmdStop},         {&MediaControls::Next, kCmdNext},
      {&MediaControls::Previous, kCmdPrevious}, {&MediaControls::PlayPause, kCmdPlay},
      {&MediaControls::Quit, kCmdExit},
  };
  for (const Case& c : cases) {
    (controls_.get()->*c.call)();
    EXPECT_EQ(TakeCommands(), std::vector<intptr_t>{c.command}) << c.command;
  }
  player_->Play();  // the mailbox says playing: play-pause pauses
  controls_->PlayPause();
  EXPECT_EQ(TakeCommands(), std::vector<intptr_t>{kCmdPause});
  // Raise calls the windows' show_all hook and sends no command.
  controls_->Raise();
  EXPECT_EQ(raised_, 1);
}

TEST_F(MediaControlsTest, SettingsGoToThePlayerAndShowAtOnce) {
  Make();
  player_->SetMute(true);
  // The setting clamps and rounds 0.256 to index 26, clears mute, and shows 0.26 on the bus at
  // once, without a Refresh.
  controls_->SetVolume(0.256);
  EXPECT_EQ(player_->Volume(), 26);
  EXPECT_FALSE(player_->Mute());
  EXPECT_DOUBLE_EQ(controls_->bus().State().volume, 0.26);
  // A NaN volume is ignored and the index stays 26, unlike VolumeIndexOf, which maps NaN to 0.
  controls_->SetVolume(std::nan(""));
  EXPECT_EQ(player_->Volume(), 26);
  controls_->SetVolume(3.0);
  EXPECT_EQ(player_->Volume(), 100);

  for (LoopStatus loop : {LoopStatus::kTrack, LoopStatus::kPlaylist, LoopStatus::kNone}) {
    controls_->SetLoop(loop);
    EXPECT_EQ(player_->Repeat(), RepeatOfLoopStatus(loop));
    EXPECT_EQ(controls_->bus().State().loop, loop);
  }
  controls_->SetShuffle(true);
  EXPECT_TRUE(player_->Random());
  EXPECT_TRUE(controls_->bus().State().shuffle);
  controls_->SetShuffle(false);
  EXPECT_FALSE(player_->Random());
}

TEST_F(MediaControlsTest, OpenUriTakesLocalFilesOnly) {
  Make();
  // Each URI goes through PathOfUri; a folder is rejected before the open callback runs, which is
  // why opened_ lists only the two files.
  EXPECT_TRUE(controls_->OpenUri(u"file:///music/%E6%AD%8C.mp3"));
  EXPECT_TRUE(controls_->OpenUri(u"/music/b.flac"));
  EXPECT_FALSE(controls_->OpenUri(u"http://example.com/a.mp3"));
  EXPECT_FALSE(controls_->OpenUri(u"a.mp3"));
  EXPECT_FALSE(controls_->OpenUri(u"file:///tmp"));  // a folder: not a track
  EXPECT_EQ(opened_, (std::vector<std::u16string>{u"/music/歌.mp3", u"/music/b.flac"}));
  open_result_ = -2;  // the file could not be read
  EXPECT_FALSE(controls_->OpenUri(u"/music/broken.mp3"));
}

TEST_F(MediaControlsTest, NowPlayingFollowsTheOptionAndTheCurrentEntry) {
  Make();
  controls_->PublishNowPlaying();  // no current entry: nothing
  EXPECT_TRUE(texts_.empty());
  list_.Append(Entry(u"/music/a.mp3", u"Song", u"Band", 1000), false);
  list_.Append(Entry(u"/music/b.mp3", u"Song", u"", 1000), false);
  list_.SetCurrent(0);
  // A player-state event only refreshes the bus; entry changes are what send a text, one per
  // change, with the current entry read at that moment.
  Events<PlayerState>().Publish({});  // refreshes only
  EXPECT_TRUE(texts_.empty());
  Events<EntryChanged>().Publish({});
  list_.SetCurrent(1);
  Events<EntryChanged>().Publish({});
  controls_->ClearNowPlaying();
  EXPECT_EQ(texts_, (std::vector<std::u16string>{NowPlayingText(u"Song", u"Band"), NowPlayingText(u"Song", u""),
                                                 ClearNowPlayingText()}));
  texts_.clear();
  TheOptions().notify_msn = false;
  controls_->PublishNowPlaying();
  controls_->ClearNowPlaying();
  EXPECT_TRUE(texts_.empty());
  TheOptions().notify_msn = true;
}

TEST_F(MediaControlsTest, SeeksWithinTheOpenTrack) {
  const auto file = test::Generated("tone440_stereo_44k.flac");
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  Make();
  list_.Append(Entry(U16(file.string()), u"Tone", u"", -1), false);
  list_.SetCurrent(0);
  // Nothing open: seeks are ignored.
  controls_->Seek(500'000);
  EXPECT_FALSE(player_->HasPendingSeek());

  player_->StartThread();
  player_->PlayCurrent();
  ASSERT_TRUE(PumpUntil([&] { return player_->IsOpen() && player_->Length() > 0; }, [] { DispatchMessages(); }));
  player_->Pause();
  // Pausing keeps the position still, so the settle checks below compare against a steady value.
  ASSERT_TRUE(PumpUntil([&] { return !player_->IsPlaying(); }, [] { DispatchMessages(); }));
  controls_->Refresh();
  const MediaState s = controls_->bus().State();
  ASSERT_TRUE(s.can_seek);
  EXPECT_EQ(s.status, PlaybackStatus::kPaused);
  // The length comes from the open stream, not from the entry's unknown -1 time.
  EXPECT_EQ(s.length_us / 1000, player_->Length());  // the open stream's length

  // A seek counts as settled once nothing is pending and the position lies within 30 ms of the
  // target.
  auto settled_at = [&](int32_t ms) {
    return PumpUntil([&] { return !player_->HasPendingSeek() && std::abs(player_->Position() - ms) < 30; },
                     [] { DispatchMessages(); });
  };
  // SetPosition is absolute and in microseconds: 1'000'000 µs is 1000 ms.
  controls_->SetPosition(s.track_id, 1'000'000);
  EXPECT_TRUE(settled_at(1000)) << player_->Position();
  EXPECT_EQ(controls_->PositionUs() / 1000, player_->Position());
  // Seek is relative: 1000 ms − 400 ms gives 600 ms.
  controls_->Seek(-400'000);
  EXPECT_TRUE(settled_at(600)) << player_->Position();
  controls_->Seek(-5'000'000);  // before the start: the start
  EXPECT_TRUE(settled_at(0)) << player_->Position();

  // A stale track id and a position past the end are ignored; a seek past
  // the end is the next track.
  controls_->SetPosition("/org/lyravox/track/999", 200'000);
  controls_->SetPosition(s.track_id, s.length_us + 1);
  EXPECT_FALSE(player_->HasPendingSeek());
  EXPECT_TRUE(TakeCommands().empty());
  // A relative seek beyond the length sends kCmdNext instead of seeking.
  controls_->Seek(s.length_us + 1'000'000);
  EXPECT_EQ(TakeCommands(), std::vector<intptr_t>{kCmdNext});
}

// The whole way: playerctl on a private session bus.
TEST_F(MediaControlsTest, DrivenByPlayerctl) {
  test::PrivateBus bus;
  // Skips rather than fails when the machine cannot start a private session bus.
  if (bus.Address().empty()) GTEST_SKIP() << "no private D-Bus: " << bus.Why();
  const std::string playerctl = test::FindProgram("playerctl");
  if (playerctl.empty()) GTEST_SKIP() << "playerctl is not installed";
  if (test::FindProgram("dbus-monitor").empty()) GTEST_SKIP() << "dbus-monitor is not installed";
  Make(bus.Address());
  ASSERT_TRUE(controls_->bus().Connected());
  // playerctl's "-p lyravox" finds the player by its bus name, so the test waits until that name
  // is owned.
  ASSERT_TRUE(PumpUntil([&] { return controls_->bus().NameOwned(); }, Pump));

  list_.Append(Entry(u"/music/qingtian.mp3", u"晴天", u"周杰伦", 269'000), false);
  list_.SetCurrent(0);
  test::BusMonitor monitor(bus.Address(), {"type='signal',interface='org.lyravox.NowPlaying1'"});
  // The monitor must be ready before the entry event, or the now-playing signal could be sent
  // before anyone listens.
  ASSERT_TRUE(monitor.WaitReady(Pump));
  Events<EntryChanged>().Publish({});

  // RunPumping keeps handling UI events while playerctl runs, so the controls can answer its
  // calls; trailing newlines are removed from its output.
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{playerctl, "-p", "lyravox"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out, err;
    EXPECT_EQ(test::RunPumping(argv, Pump, &out, &err), 0) << args[0] << ": " << err;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // The length is in microseconds, and 0.88 is the default volume.
  EXPECT_EQ(run({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{mpris:length}}|{{volume}}"}),
            "晴天|周杰伦|269000000|0.88");
  run({"play-pause"});
  EXPECT_EQ(TakeCommands(), std::vector<intptr_t>{kCmdPlay});
  run({"next"});
  EXPECT_EQ(TakeCommands(), std::vector<intptr_t>{kCmdNext});
  run({"volume", "0.5"});
  EXPECT_EQ(player_->Volume(), 50);
  // playerctl prints the volume with six decimals.
  EXPECT_EQ(run({"volume"}), "0.500000");
  run({"loop", "Track"});
  EXPECT_EQ(player_->Repeat(), 2);
  EXPECT_EQ(run({"loop"}), "Track");
  run({"shuffle", "On"});
  EXPECT_TRUE(player_->Random());
  EXPECT_EQ(run({"shuffle"}), "On");
  run({"open", "file:///music/%E6%AD%8C.mp3"});
  EXPECT_EQ(opened_, std::vector<std::u16string>{u"/music/歌.mp3"});

  std::vector<test::MonitoredMessage> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        seen = monitor.Messages();
        return !seen.empty();
      },
      Pump));
  // The first signal seen must carry the current entry's text, in the format dbus-monitor uses for
  // a string argument.
  EXPECT_EQ(seen[0].Text(), "   string \"" + U8(NowPlayingText(u"晴天", u"周杰伦")) + "\"\n");
}

}  // namespace
}  // namespace lyravox
