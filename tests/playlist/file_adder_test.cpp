/*
 * Tests adding files, folders and paths to a Playlist. Each test copies generated tones into a
 * TempDir, adds them, and checks entries through Snapshot and CopyAt. AddFile returns the index of
 * the entry it made or already held. AddFolder and AddPath return 0 on success and -1 when there
 * is nothing to add. The duration scan, the add notification flag and the measurer are shared
 * across the program, so tests that queue lengths end with StopDurationScan and restore what they
 * set.
 */
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "platform/messages.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "tests/io/archive_builders.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::Generated;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Converts a filesystem path to the UTF-16 form the playlist functions take.
std::u16string P(const fs::path& p) { return U16FromPath(p); }

// Collects the file name of each entry, in list order, as UTF-8, so expectations can be written as
// plain string vectors.
std::vector<std::string> Names(Playlist& list) {
  std::vector<std::string> out;
  for (const auto& e : list.Snapshot()) out.push_back(U8(NamePart(e.path)));
  return out;
}

TEST(FileAdder, TitleFromTheCleanedNameAndAlbumFromTheFolder) {
  TempDir dir;
  fs::create_directories(dir / "专辑");
  fs::copy_file(Generated("tone440_stereo_44k.mp3"), dir / "专辑/01. 歌名 (Live).mp3");
  fs::copy_file(Generated("tone440_stereo_44k.mp3"), dir / "专辑/(2019).mp3");
  fs::copy_file(Generated("tags_v2.mp3"), dir / "专辑/tagged.mp3");
  Playlist list;
  // In an empty list the three new files get indexes 0, 1 and 2. The first name's leading "01. "
  // and "(Live)" are cleaned away, leaving the title "歌名".
  EXPECT_EQ(AddFile(list, P(dir / "专辑/01. 歌名 (Live).mp3")), 0);
  EXPECT_EQ(AddFile(list, P(dir / "专辑/(2019).mp3")), 1);
  EXPECT_EQ(AddFile(list, P(dir / "专辑/tagged.mp3")), 2);
  PlaylistEntry a = *list.CopyAt(0);
  EXPECT_EQ(a.title, u"歌名");
  EXPECT_EQ(a.album, u"专辑");
  // An entry's order here matches the position at which it was added.
  EXPECT_EQ(a.order, 0);
  EXPECT_EQ(list.CopyAt(1)->title, u"(2019)");  // cleaning left nothing: the plain name
  EXPECT_EQ(list.CopyAt(2)->title, u"A");       // tags win over the name
  EXPECT_EQ(list.CopyAt(2)->album, u"Second Album");
  EXPECT_EQ(list.CopyAt(2)->order, 2);
  // The same file again: the first entry, nothing added.
  EXPECT_EQ(AddFile(list, P(dir / "专辑/01. 歌名 (Live).mp3")), 0);
  // Re-adding the first file returned its index 0 without appending, so the count is still three.
  EXPECT_EQ(list.Count(), 3);
}

TEST(FileAdder, NamesDifferingInLetterCaseAreTwoFiles) {
  TempDir dir;
  fs::copy_file(Generated("tone440_stereo_44k.wav"), dir / "Song.wav");
  fs::copy_file(Generated("tone880_mono_48k.wav"), dir / "song.wav");
  Playlist list;
  // Both files are kept because these paths are compared with their exact letter case.
  EXPECT_EQ(AddFolder(list, P(dir.path()), false), 0);
  auto names = Names(list);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Song.wav", "song.wav"}));
  // Re-adding either name yields the index the list already holds for it, whichever position the
  // folder scan gave it.
  EXPECT_EQ(AddFile(list, P(dir / "song.wav")), list.FindPath(P(dir / "song.wav"), u""));
  EXPECT_EQ(list.Count(), 2);
  // A list written on Windows names one file whatever the letter case.
  EXPECT_EQ(AddFile(list, u"C:\\Music\\A.mp3"), 2);
  EXPECT_EQ(AddFile(list, u"c:/music/a.MP3"), 2);
  EXPECT_EQ(list.Count(), 3);
  StopDurationScan();  // the Windows path is queued for measuring
}

TEST(FileAdder, AddPathDispatch) {
  TempDir dir;
  Playlist list;
  // An empty path and an unsupported extension both give -1 and add nothing.
  EXPECT_EQ(AddPath(list, u"", true), -1);
  EXPECT_EQ(AddPath(list, P(dir / "notes.txt"), true), -1);
  WriteFile(dir / "l.m3u", "#EXTM3U\n#EXTINF:1,a\nsong.mp3\n");
  EXPECT_EQ(AddPath(list, P(dir / "l.m3u"), false), -1);  // playlists not allowed
  EXPECT_EQ(list.Count(), 0);
  // The playlist's line "song.mp3" is completed with the playlist's own folder; the file does not
  // have to exist.
  EXPECT_EQ(AddPath(list, P(dir / "l.m3u"), true), 0);
  EXPECT_EQ(list.CopyAt(0)->path, P(dir / "song.mp3"));
  // Joined to the base folder, this gives the same path as entry 0, so that index comes back and
  // nothing is appended.
  EXPECT_EQ(AddPath(list, u"song.mp3", false, P(dir.path())), 0);  // relative to a base folder
  // Extension checks ignore letter case and look only at the last path component, so "/a.mp3/x" is
  // not audio.
  EXPECT_TRUE(IsSupportedAudio(u"x.MP+"));
  EXPECT_TRUE(IsSupportedAudio(u"/a.b/x.Mp3Pro"));
  EXPECT_FALSE(IsSupportedAudio(u"/a.mp3/x"));
  EXPECT_TRUE(IsPlaylistFile(u"x.M3U8"));
  EXPECT_TRUE(IsArchiveFile(u"x.RAR"));
}

// Builds a cue sheet with one FILE line and one track titled "One" at 00:00:00. Entries from it
// therefore carry the title One and a time_begin of 0.
std::string OneTrackSheet(const std::string& file) {
  return "FILE \"" + file + "\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n";
}

// ":" is a character of names here; only a drive letter makes a Windows path.
TEST(FileAdder, ColonsArePartOfNames) {
  struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // content "wav": a short tone
    std::string add;
    std::vector<std::string> entries;  // path below the folder (or as stored when it starts with "="), title, begin
  } cases[] = {
      {"M3U entry",
       {{"music/Live: 2001.wav", "wav"}, {"list.m3u", "#EXTM3U\n#EXTINF:1,x\nmusic/Live: 2001.wav\n"}},
       "list.m3u",
       {"music/Live: 2001.wav|Live: 2001|-1"}},
      {"playlist name", {{"a.wav", "wav"}, {"mix: tape.m3u", "#EXTM3U\n#EXTINF:1,x\na.wav\n"}}, "mix: tape.m3u", {"a.wav|a|-1"}},
      {"sheet name", {{"a.wav", "wav"}, {"Disc 1: Live.cue", OneTrackSheet("a.wav")}}, "Disc 1: Live.cue", {"a.wav|One|0"}},
      {"FILE line", {{"Live: 2001.wav", "wav"}, {"s.cue", OneTrackSheet("Live: 2001.wav")}}, "s.cue", {"Live: 2001.wav|One|0"}},
      {"FILE line, colon second", {{"A: Intro.wav", "wav"}, {"s.cue", OneTrackSheet("A: Intro.wav")}}, "s.cue", {"A: Intro.wav|One|0"}},
      {"sheet beside the file",
       {{"Part 1: Intro.wav", "wav"}, {"Part 1: Intro.cue", OneTrackSheet("Part 1: Intro.wav")}},
       "Part 1: Intro.wav",
       {"Part 1: Intro.wav|One|0"}},
      {"Windows drive kept", {{"w.m3u", "#EXTM3U\n#EXTINF:1,x\nC:\\Music\\a.wav\n"}}, "w.m3u", {"=C:\\Music\\a.wav|a|-1"}},
  };
  // A fresh folder and list for each case keep one case's entries from satisfying another.
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [name, content] : c.files) {
      // The content "wav" is a marker meaning "copy the generated tone", creating parent folders
      // such as "music" first.
      if (content == "wav") {
        fs::create_directories((dir / name).parent_path());
        fs::copy_file(Generated("tone440_stereo_44k.wav"), dir / name);
      } else {
        WriteFile(dir / name, content);
      }
    }
    Playlist list;
    EXPECT_EQ(AddPath(list, P(dir / c.add), true), 0) << c.what;
    std::vector<std::string> got;
    for (const auto& e : list.Snapshot()) {
      std::string path = U8(e.path);
      const std::string prefix = U8(P(dir.path())) + "/";
      // rfind with position 0 tests for a prefix. Paths under the temp folder become relative; any
      // other path gets "=", so "C:\Music\a.wav" becomes "=C:\Music\a.wav".
      path = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "=" + path;
      // time_begin is -1 for plain entries and the INDEX time (0 here) for sheet tracks.
      got.push_back(path + "|" + U8(e.title) + "|" + std::to_string(e.time_begin));
    }
    EXPECT_EQ(got, c.entries) << c.what;
  }
  StopDurationScan();
}

TEST(FileAdder, FolderScanSkipsPlaylistsAndArchivesUnlessAsked) {
  TempDir dir;
  fs::create_directories(dir / "music/sub");
  fs::copy_file(Generated("tone440_stereo_44k.ogg"), dir / "music/a.ogg");
  fs::copy_file(Generated("tone880_mono_48k.mp3"), dir / "music/sub/b.mp3");
  WriteFile(dir / "music/list.m3u", "#EXTM3U\n#EXTINF:1,x\n/abs/from-playlist.mp3\n");
  WriteFile(dir / "music/cover.jpg", "x");
  ASSERT_TRUE(test::MakeZip(dir / "music/c.zip", {{"c.mp3", ReadFile(Generated("tone440_stereo_44k.mp3"))}}));
  Playlist list;
  // Without archives, list.m3u, cover.jpg and c.zip are all skipped, while sub/b.mp3 is found by
  // recursing.
  EXPECT_EQ(AddFolder(list, P(dir / "music"), false), 0);
  auto names = Names(list);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ogg", "b.mp3"}));
  Playlist with_archives;
  // With archives allowed, the zip contributes its member c.mp3; the m3u is still skipped.
  AddFolder(with_archives, P(dir / "music"), true);
  names = Names(with_archives);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.ogg", "b.mp3", "c.mp3"}));
  EXPECT_EQ(AddFolder(list, P(dir / "missing"), true), -1);

  // A link back up the tree is followed once, not forever.
  fs::create_directory_symlink(dir / "music", dir / "music/sub/loop");
  Playlist looped;
  AddFolder(looped, P(dir / "music"), false);
  EXPECT_EQ(looped.Count(), 2);
}

TEST(FileAdder, AFolderIsAddedInTheOrderAFileManagerShows) {
  TempDir dir;
  // Created out of order, so that the directory's own order is not the answer.
  for (const char* name : {"10 终曲.mp3", "Disc/01.mp3", "02 b.mp3", "1 序.mp3", "03 C.mp3", "2 a.mp3"}) {
    fs::create_directories((dir / "album" / name).parent_path());
    fs::copy_file(Generated("tone440_stereo_44k.mp3"), dir / "album" / name);
  }
  Playlist list;
  AddFolder(list, P(dir / "album"), false);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"1 序.mp3", "02 b.mp3", "2 a.mp3", "03 C.mp3", "10 终曲.mp3",
                                                    "01.mp3"}));
}

TEST(FileAdder, PostsEachAdditionAndQueuesUnknownLengths) {
  SetUiThread();
  TempDir dir;
  Playlist list;
  int added = 0;
  // Counts only the EntriesAdded events that name this list.
  Subscription heard = Events<EntriesAdded>().Subscribe([&](const EntriesAdded& e) { added += e.list == &list; });
  SetAddNotify(true);
  // With no measurer the queue cannot drain, so the pending count stays at least one.
  SetDurationMeasurer(nullptr);  // keep the queue waiting
  AddFile(list, P(dir / "gone.mp3"));  // an unreadable file is still an entry, measured later
  // The event is posted rather than delivered at once, even on the UI thread; DispatchMessages
  // delivers it.
  EXPECT_EQ(added, 0);  // posted, also on this thread
  DispatchMessages();
  EXPECT_EQ(added, 1);
  // A time of -1 marks a length not yet measured.
  EXPECT_EQ(list.CopyAt(0)->time, -1);
  EXPECT_GE(PendingDurations(), 1);
  // Stopping the scan and turning notification off leaves the shared state as other tests expect
  // it.
  StopDurationScan();
  SetAddNotify(false);
}

}  // namespace
}  // namespace lyravox
