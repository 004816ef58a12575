/*
 * Checks the order in which FindLyricFile tries candidate lyric files, and that LoadForTrack uses
 * it. Files are created one by one, and a newly made file that becomes the answer comes earlier in
 * the order. A linked file or a reference-store entry beats files beside the track. Those beat the
 * Lyrics folder named by artist and title, which beats the other lyrics folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "lyrics/lyric_file_finder.h"
#include "lyrics/lyrics.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

class LyricFileFinderTest : public testing::Test {
 protected:
  void SetUp() override {
    SetDataRoot(root_ / "data");
    track_.path = U16FromPath(root_ / "music/a.mp3");
    track_.artist = u"Singer";
    track_.title = u"Song";
    test::WriteFile(root_ / "music/a.mp3", "audio");
  }
  // The other lyrics folder is global, so it is cleared for the next test.
  void TearDown() override {
    SetDataRoot({});
    SetOtherLyricsFolder({});
  }

  void Make(const std::string& rel) { test::WriteFile(root_ / rel, "[00:01]" + rel + "\n"); }
  // The found file relative to the test folder ("" when none; "zip:" prefix for archive members).
  std::string Found() {
    auto found = FindLyricFile(track_, stores_);
    if (!found) return "";
    if (!found->archive.empty()) return "zip:" + U8(found->path);
    return fs::relative(PathFromU16(found->path), root_.path()).string();
  }

  test::TempDir root_;
  TrackItem track_;
  ReferenceStores stores_;
};

TEST_F(LyricFileFinderTest, CandidatesBesideTheTrackInOrder) {
  EXPECT_EQ(Found(), "");
  // Beside the track, from least to most preferred: LRC subfolder by stem, LRC subfolder by full
  // name, track folder by stem, track folder by full name.
  Make("music/LRC/a.LRC");
  EXPECT_EQ(Found(), "music/LRC/a.LRC");
  Make("music/LRC/a.mp3.LRC");
  EXPECT_EQ(Found(), "music/LRC/a.mp3.LRC");
  Make("music/a.LRC");
  EXPECT_EQ(Found(), "music/a.LRC");
  Make("music/a.mp3.LRC");
  EXPECT_EQ(Found(), "music/a.mp3.LRC");
}

TEST_F(LyricFileFinderTest, NamesAreMatchedRegardlessOfLetterCase) {
  Make("music/lrc/A.Lrc");
  EXPECT_EQ(Found(), "music/lrc/A.Lrc");
  Make("music/A.lrc");
  EXPECT_EQ(Found(), "music/A.lrc");
  fs::create_directories(root_ / "music/a.mp3.lrc");  // a folder is not a lyric file
  EXPECT_EQ(Found(), "music/A.lrc");
}

TEST_F(LyricFileFinderTest, LinkedFileLooksInTheLyricsFolderFirst) {
  Make("music/a.mp3.LRC");
  const fs::path cwd = fs::current_path();
  // The working folder moves so that the relative link can resolve there; it is restored at the
  // end.
  fs::current_path(root_.path());
  Make("x.lrc");
  track_.lyrics = u"x.lrc";
  EXPECT_EQ(Found(), "x.lrc");  // relative to the working folder, after the Lyrics folder
  Make("data/Lyrics/x.lrc");
  EXPECT_EQ(Found(), "data/Lyrics/x.lrc");
  track_.lyrics = U16FromPath(root_ / "elsewhere/y.lrc");
  EXPECT_EQ(Found(), "music/a.mp3.LRC");  // a link to a missing file is passed over
  Make("elsewhere/y.lrc");
  EXPECT_EQ(Found(), "elsewhere/y.lrc");
  fs::current_path(cwd);
}

TEST_F(LyricFileFinderTest, ReferenceStoreComesBeforeTheTrackFolder) {
  Make("music/a.mp3.LRC");
  Make("data/Lyrics/stored under url.lrc");
  stores_.AddLyrics(track_, u"stored under url.lrc");
  EXPECT_EQ(Found(), "data/Lyrics/stored under url.lrc");
}

TEST_F(LyricFileFinderTest, LyricsFolderByCleanedArtistAndTitle) {
  // The slash and question mark are dropped from the tags to build the name.
  track_.artist = u"A/B";
  track_.title = u"C?";
  EXPECT_EQ(U8(LyricFileNameFor(track_)), "AB - C.LRC");
  Make("data/Lyrics/AB - C.LRC");
  EXPECT_EQ(Found(), "data/Lyrics/AB - C.LRC");
  // A file beside the track still wins over the Lyrics folder.
  Make("music/LRC/a.LRC");
  EXPECT_EQ(Found(), "music/LRC/a.LRC");
}

TEST_F(LyricFileFinderTest, OtherPlayersFolderIsLastAndOnlyWhenSet) {
  Make("ttp/Singer - Song.lrc");
  EXPECT_EQ(Found(), "");
  SetOtherLyricsFolder(U16FromPath(root_ / "ttp"));
  EXPECT_EQ(Found(), "ttp/Singer - Song.lrc");
  track_.artist = u"../Singer";  // tags never lead out of that folder
  // The file that the raw ../Singer name would reach is not found; the slash is dropped instead,
  // giving ..Singer inside the folder.
  Make("Singer - Song.LRC");
  EXPECT_EQ(Found(), "");
  Make("ttp/..Singer - Song.LRC");
  EXPECT_EQ(Found(), "ttp/..Singer - Song.LRC");
  track_.artist = u"Singer";
  Make("data/Lyrics/Singer - Song.LRC");
  EXPECT_EQ(Found(), "data/Lyrics/Singer - Song.LRC");
}

TEST_F(LyricFileFinderTest, ArchiveTracksLookInsideTheArchive) {
  fs::copy_file(test::DataFile("lyrics/album.zip"), root_ / "music/album.zip");
  track_.package = U16FromPath(root_ / "music/album.zip");
  track_.path = u"CD1/Track01.mp3";
  Make("music/CD1/Track01.LRC");  // on disk beside the archive: not a candidate
  // The member in the archive's lrc subfolder matches Track01 regardless of letter case.
  EXPECT_EQ(Found(), "zip:CD1/lrc/track01.lrc");
  track_.path = u"CD1/Track02.mp3";
  EXPECT_EQ(Found(), "");
  // Archive tracks still fall back to the Lyrics folder.
  Make("data/Lyrics/Singer - Song.LRC");
  EXPECT_EQ(Found(), "data/Lyrics/Singer - Song.LRC");
}

TEST_F(LyricFileFinderTest, LoadForTrackUsesTheLookup) {
  fs::copy_file(test::DataFile("lyrics/album.zip"), root_ / "music/album.zip");
  track_.package = U16FromPath(root_ / "music/album.zip");
  track_.path = u"CD1/Track01.mp3";
  track_.time = 180000;
  track_.lyrics_offset = -250;
  Lyrics lyrics;
  // Length comes from the track's time and Correction from its lyrics_offset.
  ASSERT_TRUE(lyrics.LoadForTrack(track_));
  EXPECT_EQ(lyrics.Length(), 180000);
  EXPECT_EQ(lyrics.Correction(), -250);
  EXPECT_EQ(lyrics.LineText(0), u"inside the archive");
  EXPECT_EQ(lyrics.Snapshot().archive, track_.package);

  track_.path = u"CD1/Track02.mp3";
  track_.time = 1000;
  // A failed lookup empties the stamps but still sets the new length.
  EXPECT_FALSE(lyrics.LoadForTrack(track_));
  EXPECT_EQ(lyrics.StampCount(), 0);
  EXPECT_EQ(lyrics.Length(), 1000);
}

}  // namespace
}  // namespace lyravox
