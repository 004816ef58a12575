// Start-up and shutdown in one process: the stored settings reach their
// owners, the player's values are saved again, and the base window carries
// forwarded files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/application.h"
#include "config/configuration.h"
#include "config/options.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "lyrics/lyric_file_finder.h"
#include "lyrics/picture_set.h"
#include "media/tag_reader.h"
#include "media/track.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/app/entry_util.h"
#include "tests/test_util.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

// Each test gets a player on a simulated clock with a null sound sink, and its own data and
// runtime folders.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_) {
    // Set before any Application exists, so the data root the application resolves is root_,
    // data/Lyravox under the temporary folder.
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    fs::create_directories(dir_ / "run");
    // The XDG base directory rules expect a runtime folder that only its owner can use.
    chmod((dir_ / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    root_ = dir_ / "data" / "Lyravox";
  }
  // Stops the output before the members are destroyed, player_ first, then output_.
  ~ApplicationTest() override { output_.Shutdown(); }

  // Declaration order matters: clock_ comes before output_ and player_ because both take it in the
  // initialiser list, and members are built in the order they are declared.
  test::TempDir dir_;
  fs::path root_;
  SimulatedClock clock_;
  AudioOutput output_;
  Player player_;
};

TEST_F(ApplicationTest, StoredSettingsReachTheirOwnersAndComeBackAtShutdown) {
  // The file leaves out the artist and embedded pictures, so their defaults stand; the checks
  // below show both as true.
  test::WriteFile(root_ / "lyravox.cfg",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_configuration version=\"1.0\">"
                  "<audio mute=\"true\" volume=\"40\"/><track random=\"true\" repeat=\"2\"/><tag load_prop=\"3\"/>"
                  "<option gapless=\"false\" playlist_display_style=\"5\" other_lyrics_folder=\"/other/lyrics\" "
                  "display_album_picture=\"false\" display_local_picture=\"false\" launch_play=\"false\"/>"
                  "</lyravox_configuration>");
  PlaylistManager manager(root_);
  {
    Application app(player_, clock_, &manager);
    app.LoadSettings();
    EXPECT_EQ(DataRoot(), root_);
    // With no files Start gives -1, the value the opener gives when nothing is added (0 in the
    // test below, where a.wav is opened).
    EXPECT_EQ(app.Start({}), -1);

    EXPECT_EQ(player_.Volume(), 40);
    EXPECT_TRUE(player_.Mute());
    EXPECT_TRUE(player_.Random());
    EXPECT_EQ(player_.Repeat(), 2);
    EXPECT_FALSE(player_.Gapless());
    EXPECT_EQ(TagReadOrder(), 3);
    EXPECT_EQ(OtherLyricsFolder(), u"/other/lyrics");
    const PictureOptions pictures = CurrentPictureOptions();
    EXPECT_FALSE(pictures.display_album_picture);
    EXPECT_TRUE(pictures.display_artist_picture);
    EXPECT_FALSE(pictures.display_local_picture);
    EXPECT_TRUE(pictures.display_embed_picture);
    EXPECT_EQ(PlaylistEntry::GlobalDisplayMode(), 5);
    // Start points the player at the manager's playing list.
    EXPECT_EQ(player_.playlist(), &manager.PlayingList());
    EXPECT_FALSE(player_.IsPlaying());  // no files, no launch_play

    // The user changes them in the player.
    player_.SetVolume(71);
    player_.SetMute(false);
    player_.SetRepeat(1);
    // Shutdown writes the player's current values, so volume, mute and repeat come back changed
    // while random and the options keep their loaded values.
    app.Shutdown();
  }
  Configuration saved;
  ASSERT_TRUE(ReadConfigurationFile(root_ / "lyravox.cfg", saved));
  EXPECT_EQ(saved.player.volume, 71);
  EXPECT_FALSE(saved.player.mute);
  EXPECT_TRUE(saved.player.random);
  EXPECT_EQ(saved.player.repeat, 1);
  EXPECT_EQ(saved.options.load_prop, 3);
  EXPECT_FALSE(saved.options.gapless);
  EXPECT_EQ(saved.options.playlist_display_style, 5);
  EXPECT_EQ(saved.options.other_lyrics_folder, u"/other/lyrics");
  EXPECT_FALSE(saved.options.display_album_picture);
  // The manager was saved: its list of lists exists only after a save.
  EXPECT_TRUE(fs::exists(root_ / "lstuser.xml"));
}

TEST_F(ApplicationTest, ChangedSettingsAreWrittenWithoutAnExitAndTheListsFollowANewDataFolder) {
  PlaylistManager manager(root_);
  Application app(player_, clock_, &manager);
  app.LoadSettings();
  app.Start({});
  // Waits on the real clock, at most 1000 tries of 5 ms, because the file appears only some time
  // after SettingsTurn returns, and the simulated clock does not drive that wait.
  auto eventually = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) RealClock().SleepMs(5);
    return done();
  };
  // Gives -1 for a missing or unreadable file, so an absent file never equals a volume.
  auto saved_volume = [](const fs::path& file) {
    Configuration c;
    return ReadConfigurationFile(file, c) ? c.player.volume : -1;
  };
  // A change, then the loop's turns: written within the check's second.
  player_.SetVolume(33);
  EXPECT_GT(app.SettingsTurn(clock_.NowMs()), 0);  // armed: the loop comes back for it
  // Advance counts microseconds (the opener tests pass a one-second guard with 1'001'000), so this
  // moves the clock one full check period.
  clock_.Advance(Application::kSettingsCheckMs * 1000);
  // -1: nothing is left armed, so the loop need not come back.
  EXPECT_EQ(app.SettingsTurn(clock_.NowMs()), -1);
  EXPECT_TRUE(eventually([&] { return saved_volume(root_ / "lyravox.cfg") == 33; }));

  // The data folder is moved in the settings: the lists go along.
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  // This changes only the setting; the two turns, one period apart, move the manager and write the
  // lists and the configuration in the new folder.
  SetDataRoot(elsewhere);
  app.SettingsTurn(clock_.NowMs());
  clock_.Advance(Application::kSettingsCheckMs * 1000);
  app.SettingsTurn(clock_.NowMs());
  EXPECT_EQ(manager.DataRootPath(), elsewhere);
  EXPECT_TRUE(fs::exists(elsewhere / "lstuser.xml"));
  EXPECT_TRUE(eventually([&] { return saved_volume(elsewhere / "lyravox.cfg") == 33; }));
  app.Shutdown();
  // Restored because the data root is process-wide.
  SetDataRoot(root_);
}

// Downloaded tags reset both lookups, downloaded lyrics only the first, and a picture change
// resets both only when its flag is true.
TEST(LookupResets, ADownloadedPictureOrChangedTagsLookBothUpAgain) {
  EXPECT_EQ(LookupResetsFor(TagsDownloaded{}), (LookupResets{true, true}));
  EXPECT_EQ(LookupResetsFor(LyricsDownloaded{}), (LookupResets{true, false}));
  EXPECT_EQ(LookupResetsFor(PicturesChanged{true}), (LookupResets{true, true}));
  EXPECT_EQ(LookupResetsFor(PicturesChanged{false}), (LookupResets{false, false}));
}

TEST_F(ApplicationTest, ForwardedFilesJoinTheListAndTheLoopRunsPostedCalls) {
  test::WriteSilentWav(dir_ / "a.wav", 3000);
  test::WriteSilentWav(dir_ / "b.wav", 3000);
  PlaylistManager manager(root_);
  {
    Application app(player_, clock_, &manager);
    app.LoadSettings();
    EXPECT_EQ(app.Start({U16FromPath(dir_ / "a.wav")}), 0);
    EXPECT_TRUE(player_.IsPlaying());
    std::vector<uint32_t> hooked;
    app.SetCopyDataHook([&hooked](uint32_t data) { hooked.push_back(data); });
    const std::u16string b = U16FromPath(dir_ / "b.wav");
    // The hook sees every code, but only kCopyDataOpenFile adds the file.
    EXPECT_EQ(app.OnCopyData(240, b), 0);  // not a file hand-over
    EXPECT_EQ(manager.PlayingList().Count(), 1);
    // Returns the index of the added entry: 1, after a.wav.
    EXPECT_EQ(app.OnCopyData(kCopyDataOpenFile, b), 1);
    EXPECT_EQ(manager.PlayingList().Count(), 2);
    EXPECT_EQ(hooked, (std::vector<uint32_t>{240, kCopyDataOpenFile}));

    // What other threads hand to this one runs in the loop (here: the exit).
    std::thread([&app] { PostToUiThread([&app] { app.RequestExit(); }); }).join();
    app.RunMainLoop();
    EXPECT_FALSE(app.Running());
    app.Shutdown();
  }
  // Read after the application is gone: the saved default list keeps the order in which files were
  // added.
  const auto saved = test::SavedDefaultList(root_);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].path, U16FromPath(dir_ / "a.wav"));
  EXPECT_EQ(saved[1].path, U16FromPath(dir_ / "b.wav"));
}

// The windows' start: a saved list is read in the background and handed over
// on this thread when the reading says so; "launch_play" waits for it, and the
// windows are told to show it.
TEST_F(ApplicationTest, ASavedListReadInTheBackgroundArrivesOnThisThreadAndThenPlays) {
  test::WriteSilentWav(dir_ / "a.wav", 3000);
  test::WriteFile(root_ / "lyravox.cfg",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_configuration version=\"1.0\">"
                  "<option launch_play=\"true\"/></lyravox_configuration>");
  // 500 entries; the checks right after Start expect the reading to be still running.
  constexpr int kSaved = 500;
  {
    // A separate manager writes the lists and is destroyed first, so the manager under test finds
    // them on disk.
    PlaylistManager saved(root_);
    saved.StartUp();
    PlaylistEntry e;
    e.path = U16FromPath(dir_ / "a.wav");
    // Only the first path is a real file; the other 499 are made-up paths under /m.
    saved.PlayingList().Append(e, false);
    for (int i = 1; i < kSaved; ++i) {
      e.path = u"/m/" + U16(std::to_string(i)) + u".mp3";
      saved.PlayingList().Append(e, false);
    }
    ASSERT_TRUE(saved.SaveAll());
  }
  PlaylistManager manager(root_);
  {
    Application app(player_, clock_, &manager);
    app.LoadSettings();
    // Start hands the list reading to the background instead of finishing it before it returns.
    app.SetListsInBackground(true);
    std::vector<std::string> heard;
    // Records the adder's busy and idle events and the entry changes in the order they arrive, so
    // the test can check what the windows are told.
    Subscription idle = Events<AdderState>().Subscribe([&heard](const AdderState& e) { heard.push_back(e.busy ? "busy" : "idle"); });
    Subscription entry = Events<EntryChanged>().Subscribe([&heard](const EntryChanged&) { heard.push_back("entry"); });
    EXPECT_EQ(app.Start({}), -1);
    EXPECT_TRUE(manager.Loading());
    EXPECT_EQ(manager.PlayingList().Count(), 0);
    EXPECT_FALSE(player_.IsPlaying()) << "launch_play waits for the list";
    // Pumps this thread's messages for at most 500 rounds of up to 10 ms, because the list is
    // handed over only when this thread dispatches it.
    for (int i = 0; i < 500 && manager.Loading(); ++i) {
      DispatchMessages();
      WaitForMessages(10);
    }
    ASSERT_FALSE(manager.Loading());
    EXPECT_EQ(manager.PlayingList().Count(), kSaved);
    EXPECT_TRUE(player_.IsPlaying());
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 2), (std::vector<std::string>{"idle", "entry"}))
        << "the windows refill";
    app.Shutdown();
  }
  // The whole list survives a shutdown that follows a background load.
  EXPECT_EQ(test::SavedDefaultList(root_).size(), static_cast<size_t>(kSaved));
}

}  // namespace
}  // namespace lyravox
