// The MPRIS2 service and the now-playing signal on a private session bus,
// driven by playerctl and dbus-send and watched with dbus-monitor while the
// user-interface loop runs (offscreen).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/ui/media_bus.h"
#include "platform/ui/ui_loop.h"
#include "tests/platform/private_bus.h"

namespace lyravox {
namespace {

using test::BusMonitor;
using test::MonitoredMessage;
using test::PrivateBus;
using test::PumpUntil;
using test::RunPumping;

// Qt reads this before the window loop starts, so the value is set during static initialisation.
const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

void Pump() { ProcessUiEvents(); }

TEST(MediaBusNames, StatusAndLoopNames) {
  EXPECT_EQ(PlaybackStatusName(PlaybackStatus::kPlaying), "Playing");
  EXPECT_EQ(PlaybackStatusName(PlaybackStatus::kPaused), "Paused");
  EXPECT_EQ(PlaybackStatusName(PlaybackStatus::kStopped), "Stopped");
  struct Case {
    LoopStatus loop;
    const char* name;
  } cases[] = {{LoopStatus::kNone, "None"}, {LoopStatus::kPlaylist, "Playlist"}, {LoopStatus::kTrack, "Track"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoopStatusName(c.loop), c.name);
    LoopStatus parsed = LoopStatus::kNone;
    ASSERT_TRUE(ParseLoopStatus(c.name, &parsed));
    EXPECT_EQ(parsed, c.loop);
  }
  LoopStatus untouched = LoopStatus::kTrack;
  // Names are matched exactly and case-sensitively. On failure the output value is left as it was.
  for (const char* bad : {"", "none", "track", "Playlists", "All"}) EXPECT_FALSE(ParseLoopStatus(bad, &untouched)) << bad;
  EXPECT_EQ(untouched, LoopStatus::kTrack);
}

// Without a bus the service is absent, says so once, and every call is harmless.
TEST(MediaBusNoBus, RunsWithoutItAndSaysSoOnce) {
  // The window loop needs the offscreen platform set by kOffscreen.
  ASSERT_TRUE(kOffscreen);
  testing::internal::CaptureStderr();
  int calls = 0;
  MediaBusCallbacks callbacks;
  callbacks.play = [&] { ++calls; };
  {
    MediaBus first(callbacks, "unix:path=/nonexistent/lyravox/bus");
    // Two services on the same unreachable address still produce the warning line only once
    // between them.
    MediaBus second(callbacks, "unix:path=/nonexistent/lyravox/bus");
    EXPECT_FALSE(first.Connected());
    EXPECT_FALSE(second.NameOwned());
    MediaState state;
    state.title = u"歌";
    first.Update(state);
    // Without a bus, Update still keeps the state.
    EXPECT_EQ(first.State().title, u"歌");
    first.EmitSeeked(5);
    first.SendNowPlaying(u"x");
    first.SetSupportedMimeTypes({"audio/mpeg"});
    Pump();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "LyraVox: media controls over D-Bus are not available (no D-Bus session bus)\n";
  // The first and last match agree, so the line appears at most once; the next check requires it
  // at least once.
  EXPECT_EQ(err.find(line), err.rfind(line)) << err;
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // No call from the bus, so the play callback never ran.
  EXPECT_EQ(calls, 0);
}

class MediaBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    bus_ = std::make_unique<PrivateBus>();
    // The test is skipped, not failed, when the private bus or any of the three tools is missing.
    if (bus_->Address().empty()) GTEST_SKIP() << "no private D-Bus: " << bus_->Why();
    if (test::FindProgram("playerctl").empty()) GTEST_SKIP() << "playerctl is not installed";
    if (test::FindProgram("dbus-monitor").empty()) GTEST_SKIP() << "dbus-monitor is not installed";
    if (test::FindProgram("dbus-send").empty()) GTEST_SKIP() << "dbus-send is not installed";

    MediaBusCallbacks c;
    c.play = [this] { log_.push_back("play"); };
    c.pause = [this] { log_.push_back("pause"); };
    c.play_pause = [this] { log_.push_back("play_pause"); };
    c.stop = [this] { log_.push_back("stop"); };
    c.next = [this] { log_.push_back("next"); };
    c.previous = [this] { log_.push_back("previous"); };
    // Seek offsets arrive in microseconds, so "5+" from playerctl logs as 5000000.
    c.seek = [this](int64_t offset) { log_.push_back("seek " + std::to_string(offset)); };
    c.set_position = [this](const std::string& id, int64_t us) {
      log_.push_back("set_position " + id + " " + std::to_string(us));
    };
    c.open_uri = [this](const std::u16string& uri) {
      log_.push_back("open " + U8(uri));
      return uri.rfind(u"file://", 0) == 0;
    };
    c.raise = [this] { log_.push_back("raise"); };
    c.quit = [this] { log_.push_back("quit"); };
    c.set_loop = [this](LoopStatus loop) { log_.push_back("loop " + std::string(LoopStatusName(loop))); };
    c.set_shuffle = [this](bool on) { log_.push_back(on ? "shuffle on" : "shuffle off"); };
    c.set_volume = [this](double v) { log_.push_back("volume " + std::to_string(v)); };
    // The position is read through this callback, so tests change position_us_ to change what the
    // bus reports.
    c.position_us = [this] { return position_us_; };
    service_ = std::make_unique<MediaBus>(c, bus_->Address());
    ASSERT_TRUE(service_->Connected());
    // The name is claimed asynchronously, so UI events are pumped until the service owns it.
    ASSERT_TRUE(PumpUntil([&] { return service_->NameOwned(); }, Pump));
  }

  void TearDown() override {
    service_.reset();
    bus_.reset();
  }

  // A state with a track and every control allowed.
  static MediaState Playing() {
    MediaState s;
    s.status = PlaybackStatus::kPlaying;
    s.loop = LoopStatus::kPlaylist;
    s.shuffle = true;
    s.volume = 0.3;
    s.track_id = "/org/lyravox/track/3";
    // 200 s in microseconds.
    s.length_us = 200'000'000;
    s.title = u"晴天";
    s.artist = u"周杰伦";
    s.album = u"叶惠美";
    s.art_url = "file:///tmp/%E5%B0%81%E9%9D%A2.jpg";
    s.can_go_next = s.can_go_previous = s.can_play = s.can_pause = s.can_seek = true;
    return s;
  }

  // "-p lyravox" makes playerctl address this player only. Events are pumped while it runs,
  // because the service answers on the window thread. Without a code pointer, a non-zero exit
  // fails the test. Trailing newlines are stripped for exact comparisons.
  std::string Playerctl(const std::vector<std::string>& args, int* code = nullptr) {
    std::vector<std::string> argv{test::FindProgram("playerctl"), "-p", "lyravox"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out, err;
    const int rc = RunPumping(argv, Pump, &out, &err);
    if (code) *code = rc;
    else EXPECT_EQ(rc, 0) << err;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Calls one method on the MPRIS object directly, for members playerctl has no command for. It
  // returns dbus-send's exit code.
  int DbusSend(const std::string& interface_member, const std::vector<std::string>& args, std::string* err) {
    std::vector<std::string> argv{test::FindProgram("dbus-send"), "--session", "--print-reply",
                                  "--dest=org.mpris.MediaPlayer2.lyravox", "/org/mpris/MediaPlayer2",
                                  interface_member};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunPumping(argv, Pump, nullptr, err);
  }

  std::unique_ptr<PrivateBus> bus_;
  std::unique_ptr<MediaBus> service_;
  std::vector<std::string> log_;
  int64_t position_us_ = 0;
};

TEST_F(MediaBusTest, CallsReachTheCallbacks) {
  // The state allows every control, so no command is refused before it reaches its callback.
  service_->Update(Playing());
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"play"}, "play"},
      {{"pause"}, "pause"},
      {{"play-pause"}, "play_pause"},
      {{"stop"}, "stop"},
      {{"next"}, "next"},
      {{"previous"}, "previous"},
      {{"position", "5+"}, "seek 5000000"},
      {{"position", "2-"}, "seek -2000000"},
      {{"position", "12.5"}, "set_position /org/lyravox/track/3 12500000"},
      {{"volume", "0.25"}, "volume 0.250000"},
      {{"loop", "Track"}, "loop Track"},
      {{"loop", "None"}, "loop None"},
      {{"loop", "Playlist"}, "loop Playlist"},
      {{"shuffle", "Off"}, "shuffle off"},
      {{"shuffle", "On"}, "shuffle on"},
      {{"open", "file:///music/%E6%AD%8C.mp3"}, "open file:///music/%E6%AD%8C.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    log_.clear();
    Playerctl(c.args);
    // Each command reaches exactly one callback. An absolute "12.5" becomes set_position with the
    // current track id, in microseconds.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], c.expected);
  }
  std::string err;
  for (const char* member : {"Raise", "Quit"}) {
    log_.clear();
    EXPECT_EQ(DbusSend(std::string("org.mpris.MediaPlayer2.") + member, {}, &err), 0) << err;
    EXPECT_EQ(log_, std::vector<std::string>{member == std::string("Raise") ? "raise" : "quit"});
  }
  // A refused location is an error for the caller.
  log_.clear();
  // The callback ran and returned false for an http location, and the caller got InvalidArgs back.
  EXPECT_NE(DbusSend("org.mpris.MediaPlayer2.Player.OpenUri", {"string:http://example.com/a.mp3"}, &err), 0);
  EXPECT_NE(err.find("org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << err;
  EXPECT_EQ(log_, std::vector<std::string>{"open http://example.com/a.mp3"});
  // A loop status MPRIS does not name, and a NaN volume, are ignored.
  log_.clear();
  // Both property writes succeed at the bus level; neither reaches a callback.
  EXPECT_EQ(DbusSend("org.freedesktop.DBus.Properties.Set",
                     {"string:org.mpris.MediaPlayer2.Player", "string:LoopStatus", "variant:string:All"}, &err),
            0)
      << err;
  EXPECT_EQ(DbusSend("org.freedesktop.DBus.Properties.Set",
                     {"string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:double:nan"}, &err),
            0)
      << err;
  EXPECT_TRUE(log_.empty()) << log_[0];
}

TEST_F(MediaBusTest, PropertiesAsPlayerctlReadsThem) {
  // Before any state: stopped, no track. (playerctl reports a stopped
  // player without a track as one that handled nothing, hence no exit code.)
  int code;
  // The code is collected rather than checked, because of the exit status noted above.
  EXPECT_EQ(Playerctl({"status"}, &code), "Stopped");
  std::string out, err;
  ASSERT_EQ(RunPumping({test::FindProgram("dbus-send"), "--session", "--print-reply",
                        "--dest=org.mpris.MediaPlayer2.lyravox", "/org/mpris/MediaPlayer2",
                        "org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                        "string:Metadata"},
                       Pump, &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("string \"mpris:trackid\""), std::string::npos) << out;
  // Before any Update the track id is kNoTrackId and there is no title key.
  EXPECT_NE(out.find(std::string("object path \"") + kNoTrackId + "\""), std::string::npos) << out;
  EXPECT_EQ(out.find("xesam:title"), std::string::npos) << out;

  MediaState s = Playing();
  s.volume = 0.25;
  service_->Update(s);
  // All properties come from the single Update. playerctl prints the track id quoted and the
  // length in microseconds.
  EXPECT_EQ(Playerctl({"metadata", "--format",
                       "{{status}}|{{volume}}|{{mpris:trackid}}|{{mpris:length}}|{{xesam:title}}|"
                       "{{xesam:artist}}|{{xesam:album}}|{{mpris:artUrl}}"}),
            "Playing|0.25|'/org/lyravox/track/3'|200000000|晴天|周杰伦|叶惠美|"
            "file:///tmp/%E5%B0%81%E9%9D%A2.jpg");
  EXPECT_EQ(Playerctl({"loop"}), "Playlist");
  EXPECT_EQ(Playerctl({"shuffle"}), "On");

  // Paused (playerctl extrapolates a playing position): Position is read
  // live on every request.
  s.status = PlaybackStatus::kPaused;
  service_->Update(s);
  position_us_ = 42'000'000;
  // Two reads with different position_us_ values give different answers, so Position is not taken
  // from the stored state.
  EXPECT_EQ(Playerctl({"position", "--format", "{{position}}"}), "42000000");
  position_us_ = 43'500'000;
  EXPECT_EQ(Playerctl({"position", "--format", "{{position}}"}), "43500000");

  // No artist, album or picture, length unknown: those keys are left out.
  s.loop = LoopStatus::kTrack;
  s.shuffle = false;
  s.artist.clear();
  s.album.clear();
  s.art_url.clear();
  // A length of -1 counts as unknown, so mpris:length is left out like the empty texts.
  s.length_us = -1;
  service_->Update(s);
  EXPECT_EQ(Playerctl({"status"}), "Paused");
  EXPECT_EQ(Playerctl({"loop"}), "Track");
  EXPECT_EQ(Playerctl({"shuffle"}), "Off");
  const std::string all = Playerctl({"metadata"});
  EXPECT_NE(all.find("xesam:title"), std::string::npos) << all;
  for (const char* key : {"xesam:artist", "xesam:album", "mpris:artUrl", "mpris:length"})
    EXPECT_EQ(all.find(key), std::string::npos) << key << "\n" << all;

  // GetAll on the root interface, whose values include both "LyraVox" and "lyravox".
  ASSERT_EQ(RunPumping({test::FindProgram("dbus-send"), "--session", "--print-reply",
                        "--dest=org.mpris.MediaPlayer2.lyravox", "/org/mpris/MediaPlayer2",
                        "org.freedesktop.DBus.Properties.GetAll", "string:org.mpris.MediaPlayer2"},
                       Pump, &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("\"LyraVox\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"lyravox\""), std::string::npos) << out;
}

TEST_F(MediaBusTest, ChangesAndSeeksAreSignalled) {
  BusMonitor monitor(bus_->Address(), {"type='signal',path='/org/mpris/MediaPlayer2'"});
  // Signals sent before the monitor is ready would be missed, so it must be ready before any
  // Update.
  ASSERT_TRUE(monitor.WaitReady(Pump));

  MediaState s = Playing();
  service_->Update(s);  // from the empty state: everything that differs
  service_->Update(s);  // nothing
  s.volume = 0.5;
  service_->Update(s);
  s.title = u"七里香";
  service_->Update(s);
  s.can_seek = false;
  s.status = PlaybackStatus::kPaused;
  service_->Update(s);
  service_->EmitSeeked(7'000'000);

  std::vector<MonitoredMessage> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        seen = monitor.Messages();
        return !seen.empty() && seen.back().Is("Seeked");
      },
      Pump));
  // Five signals: four PropertiesChanged, since the repeated Update sends none, then Seeked.
  ASSERT_EQ(seen.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(seen[i].Is("PropertiesChanged")) << seen[i].header;
    EXPECT_NE(seen[i].Text().find("string \"org.mpris.MediaPlayer2.Player\""), std::string::npos);
  }
  using Names = std::vector<std::string>;
  // The first change lists every property that differs from the empty state. Title, track id and
  // length travel together inside Metadata.
  EXPECT_EQ(seen[0].ChangedNames(), (Names{"CanGoNext", "CanGoPrevious", "CanPause", "CanPlay", "CanSeek",
                                           "LoopStatus", "Metadata", "PlaybackStatus", "Shuffle", "Volume"}));
  EXPECT_NE(seen[0].Text().find("object path \"/org/lyravox/track/3\""), std::string::npos) << seen[0].Text();
  EXPECT_NE(seen[0].Text().find("int64 200000000"), std::string::npos) << seen[0].Text();
  EXPECT_EQ(seen[1].ChangedNames(), Names{"Volume"});
  EXPECT_NE(seen[1].Text().find("double 0.5"), std::string::npos) << seen[1].Text();
  EXPECT_EQ(seen[2].ChangedNames(), Names{"Metadata"});
  EXPECT_NE(seen[2].Text().find("string \"七里香\""), std::string::npos) << seen[2].Text();
  // Two changes made in one Update arrive in one signal.
  EXPECT_EQ(seen[3].ChangedNames(), (Names{"CanSeek", "PlaybackStatus"}));
  // Seeked carries the new position in microseconds.
  EXPECT_NE(seen[4].Text().find("int64 7000000"), std::string::npos) << seen[4].Text();
}

TEST_F(MediaBusTest, NowPlayingSignal) {
  // The monitor listens by interface, so only NowPlaying signals are collected.
  BusMonitor monitor(bus_->Address(), {"type='signal',interface='org.lyravox.NowPlaying1'"});
  ASSERT_TRUE(monitor.WaitReady(Pump));
  // The doubled backslashes in the source put backslash characters into the text, not NULs; the
  // text is sent unchanged.
  const std::u16string text = u"\\0Music\\01\\0{0}\\0晴天 - 周杰伦\\0\\0\\0\\0";
  service_->SendNowPlaying(text);
  std::vector<MonitoredMessage> seen;
  ASSERT_TRUE(PumpUntil(
      [&] {
        seen = monitor.Messages();
        return !seen.empty();
      },
      Pump));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].Is("NowPlaying"));
  EXPECT_NE(seen[0].header.find("path=/org/lyravox/NowPlaying;"), std::string::npos) << seen[0].header;
  // The signal's body is exactly one string, the UTF-8 form of the text.
  EXPECT_EQ(seen[0].Text(), "   string \"" + U8(text) + "\"\n");
}

}  // namespace
}  // namespace lyravox
