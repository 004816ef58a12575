// Files from the command line and from a second start: the default list, the
// de-duplication, folders with or without archives, and who plays.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_line.h"
#include "config/options.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "tests/app/entry_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

TEST(CommandLine, ProgramArgumentsAreNeverFiles) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"lyravox.exe", true}, {u"C:\\Program Files\\LyraVox\\LYRAVOX.EXE", true}, {u"/x/.Exe", true},
      {u"exe", false},        {u"a.exe.mp3", false},                              {u"/music/a.mp3", false},
      {u"/a.exe/b", false},   {u"a.exe ", false},
  };
  // A final .exe matches in any letter case, with or without a folder; a bare "exe", a later
  // extension, a folder named a.exe or a trailing blank does not.
  for (auto [argument, program] : cases) EXPECT_EQ(IsProgramArgument(argument), program) << U8(argument);

  // The program path is skipped and only the first file is forwarded; with no file the result is
  // nullopt.
  EXPECT_EQ(ForwardedArgument({u"/p/LYRAVOX.EXE", u"/m/b.mp3", u"/m/c.mp3"}), u"/m/b.mp3");
  EXPECT_EQ(ForwardedArgument({u"x.exe"}), std::nullopt);

  // The desktop entry passes URIs: local ones become paths, others stay URLs.
  const char* argv[] = {"lyravox", "rel/a.mp3", "/abs/b.mp3", "setup.EXE", "",
                        "file:///m/%E6%AD%8C%20x.mp3", "file://localhost/m/c.flac", "file://other/m/d.mp3",
                        "http://h/e.mp3"};
  // Of the 9 arguments, the program name, setup.EXE and the empty one are dropped, leaving six in
  // their given order.
  const auto arguments = FileArguments(9, argv);
  ASSERT_EQ(arguments.size(), 6u);
  EXPECT_EQ(PathFromU16(arguments[0]), fs::current_path() / "rel/a.mp3");
  EXPECT_EQ(arguments[1], u"/abs/b.mp3");
  EXPECT_EQ(arguments[2], u"/m/歌 x.mp3");
  // A file URI with localhost is local and becomes a path; one naming another host stays a URI.
  EXPECT_EQ(arguments[3], u"/m/c.flac");
  EXPECT_EQ(arguments[4], u"file://other/m/d.mp3");
  EXPECT_EQ(arguments[5], u"http://h/e.mp3");
}

class OpenerTest : public ::testing::Test {
 protected:
  // Options are reset so switches set by an earlier test do not carry over; music holds a.wav and
  // b.wav, sub/c.wav and an archive.
  OpenerTest() : output_(clock_, CreateNullSink(clock_)), player_(clock_, output_), manager_(dir_ / "data") {
    TheOptions() = Options();
    test::WriteSilentWav(dir_ / "music/a.wav", 100);
    test::WriteSilentWav(dir_ / "music/b.wav", 100);
    test::WriteSilentWav(dir_ / "music/sub/c.wav", 100);
    fs::copy_file(test::Generated("tags_v2.zip"), dir_ / "music/d.zip");
    manager_.StartUp();
  }
  ~OpenerTest() override {
    // The duration scan is stopped before the player and the folder go away.
    StopDurationScan();
    output_.Shutdown();
    TheOptions() = Options();
  }
  std::u16string Path(const std::string& rel) { return U16FromPath(dir_ / rel); }
  std::vector<std::u16string> Paths(Playlist& list) {
    std::vector<std::u16string> paths;
    // Archive entries show as package|path, so a test can tell them from plain files.
    for (const auto& e : list.Snapshot()) paths.push_back(e.package.empty() ? e.path : e.package.str() + u"|" + e.path);
    return paths;
  }

  test::TempDir dir_;
  SimulatedClock clock_;
  AudioOutput output_;
  Player player_;
  PlaylistManager manager_;
};

TEST_F(OpenerTest, TheCommandLineFillsTheDefaultListAndPlaysTheFirstAdded) {
  // Another list is being played: the command line goes to "[默认]" anyway.
  const int other = manager_.NewList(u"Rock");
  manager_.SetEditing(other);
  manager_.SetPlaying(other);
  manager_.PlayingList().Append(PlaylistEntry(), false);

  CommandLineOpener opener(manager_, player_, clock_);
  // b twice, then the folder (b once more) and a missing text file: b is added once and the text
  // file not at all.
  const int first = opener.OpenCommandLine({u"/usr/bin/LYRAVOX.EXE", Path("music/b.wav"), Path("music/b.wav"),
                                            Path("music"), Path("notes.txt")});
  Playlist& list = manager_.PlayingList();
  EXPECT_EQ(player_.playlist(), &list);
  EXPECT_EQ(manager_.Descriptors()[manager_.PlayingIndex()].title, kDefaultListTitle);
  // b once; the folder's files (b found again), no archive without the option.
  std::vector<std::u16string> paths = Paths(list);
  ASSERT_EQ(paths.size(), 3u);
  // b, named first, is entry 0; the order of the folder's files is not checked, hence the sort.
  EXPECT_EQ(paths[0], Path("music/b.wav"));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::u16string>{Path("music/a.wav"), Path("music/b.wav"), Path("music/sub/c.wav")}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_TRUE(player_.IsPlaying());  // command 1 waits in the mailbox
}

TEST_F(OpenerTest, FoldersTakeArchivesWhenTheOptionSaysSo) {
  TheOptions().scan_package_when_add_folder = true;
  CommandLineOpener opener(manager_, player_, clock_);
  opener.OpenCommandLine({Path("music")});
  const auto paths = Paths(manager_.PlayingList());
  // With the option, one entry comes from the zip, named by its path and a bar; 4 is the three WAV
  // files plus that one.
  EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [&](const std::u16string& p) { return p.starts_with(Path("music/d.zip") + u"|"); }), 1);
  EXPECT_EQ(paths.size(), 4u);
}

TEST_F(OpenerTest, NothingAddedOrAlreadyPlayingLeavesTheCurrentEntry) {
  CommandLineOpener opener(manager_, player_, clock_);
  // Empty and program-only command lines add nothing: -1 and no playback.
  EXPECT_EQ(opener.OpenCommandLine({}), -1);
  EXPECT_EQ(opener.OpenCommandLine({u"setup.exe"}), -1);
  EXPECT_FALSE(player_.IsPlaying());

  Playlist& list = manager_.DefaultList();
  for (const char* name : {"music/a.wav", "music/b.wav"}) opener.OnCopyData(Path(name));
  list.SetCurrent(0);
  player_.Play();  // something plays already
  // c is added as entry 2, but because something is playing the current entry stays 0.
  EXPECT_EQ(opener.OpenCommandLine({Path("music/sub/c.wav")}), 2);
  EXPECT_EQ(list.CurrentIndex(), 0);
}

TEST_F(OpenerTest, OnlyTheFirstOfABurstOfForwardedFilesPlays) {
  CommandLineOpener opener(manager_, player_, clock_);
  Playlist& list = manager_.DefaultList();
  EXPECT_EQ(opener.OnCopyData(Path("music/a.wav")), 0);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_TRUE(player_.IsPlaying());
  // 999 ms later (Advance counts microseconds) is still inside the one-second guard, so b is only
  // added.
  clock_.Advance(999'000);
  EXPECT_EQ(opener.OnCopyData(Path("music/b.wav")), 1);  // added, not played
  EXPECT_EQ(list.CurrentIndex(), 0);
  clock_.Advance(1'001'000);  // the guard moved with b
  // A path that adds nothing changes nothing, the guard included.
  EXPECT_LT(opener.OnCopyData(Path("notes.txt")), 0);
  EXPECT_LT(opener.OnCopyData(u""), 0);
  // The folder adds c at index 2, and as the first of a new burst it plays.
  EXPECT_EQ(opener.OnCopyData(Path("music/sub")), 2);
  EXPECT_EQ(list.CurrentIndex(), 2);
  // A file already in the list is found again and played.
  clock_.Advance(1'001'000);
  // a.wav is not added twice; its index 0 is returned and played.
  EXPECT_EQ(opener.OnCopyData(Path("music/a.wav")), 0);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(OpenerTest, ClearPlayingListWhenOpenEmptiesTheDefaultListFirst) {
  CommandLineOpener opener(manager_, player_, clock_);
  opener.OpenCommandLine({Path("music/a.wav"), Path("music/b.wav")});
  // Set after the first two files are added, so they form the list that a later hand-over clears.
  TheOptions().clear_playinglist_when_open = true;
  // Two seconds clear the burst guard, so the next added file may play.
  clock_.Advance(2'000'000);
  // Something that cannot be added empties nothing.
  test::WriteFile(dir_ / "notes.txt", "text");
  test::WriteFile(dir_ / "cover.jpg", "\xFF\xD8\xFF");
  for (const char* name : {"notes.txt", "cover.jpg"}) {
    EXPECT_LT(opener.OnCopyData(Path(name)), 0) << name;
    EXPECT_EQ(manager_.PlayingList().Count(), 2) << name;
  }
  // c replaces the list: one entry at index 0.
  EXPECT_EQ(opener.OnCopyData(Path("music/sub/c.wav")), 0);
  EXPECT_EQ(Paths(manager_.PlayingList()), std::vector<std::u16string>{Path("music/sub/c.wav")});
  EXPECT_EQ(manager_.PlayingList().CurrentIndex(), 0);
}

}  // namespace
}  // namespace lyravox
