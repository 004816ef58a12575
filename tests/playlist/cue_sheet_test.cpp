/*
 * Checks the cue sheet reader from its parts up: line tokenising, time parsing and whole-sheet
 * parsing, then adding sheets to a Playlist from disk, from archives and from embedded tags. Times
 * are in ms and come from MSF stamps whose last field counts frames at 75 per second. The
 * CueAdding fixture installs a duration measurer that reports every file as 5000 ms, so a track
 * that runs to the end of its file ends there. The fixture stops the scan and removes the measurer
 * after each test, so no other test sees them.
 */
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/cue_sheet.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "playlist/playlist.h"
#include "tests/io/archive_builders.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::Generated;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::u16string P(const fs::path& p) { return U16FromPath(p); }

// Splits text into one string per \n-terminated line. A final line without \n is still kept, but a
// trailing \n adds no empty line.
std::vector<std::u16string> Lines(const char* text) {
  std::vector<std::u16string> out;
  std::u16string all = U16(text), line;
  for (char16_t c : all) {
    if (c == u'\n') {
      out.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

TEST(CueSheet, Tokenise) {
  // The cases show that tokens split on spaces only. Tabs stay inside a token, so the tab line
  // comes back as one token without its closing quote. Quotes group words and inner quotes
  // survive, and a line of more than eight tokens yields no tokens at all.
  struct {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"FILE \"my album.wav\" WAVE", {"FILE", "my album.wav", "WAVE"}},
      {"    INDEX 01 00:00:00", {"INDEX", "01", "00:00:00"}},
      {"TITLE \"He said \"hi\"\"", {"TITLE", "He said \"hi\""}},
      {"TITLE\t\"tabbed\"\t", {"TITLE\t\"tabbed"}},
      {"a b c d e f g h", {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"a b c d e f g h i", {}},  // more than eight: the line is ignored
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& t : TokeniseCueLine(U16(c.line))) got.push_back(U8(t));
    EXPECT_EQ(got, c.tokens) << c.line;
  }
}

TEST(CueSheet, Times) {
  // Expected values: 01:02:37 = 60000 + 2000 + 37×1000/75 = 62493, and 74 frames give 986,
  // truncated from 986.67. For 1:2:3:4 the first three fields give 62040 and the fourth is
  // dropped. In x1y:2 non-digits are skipped, giving 1 min 2 s. An empty stamp gives 0, and a huge
  // stamp is clamped to INT32_MAX.
  struct {
    const char* text;
    int32_t ms;
  } cases[] = {{"01:02:37", 62493}, {"03:30:00", 210000}, {"00:00:74", 986}, {"1:2:3:4", 62040},
               {"x1y:2", 62000},    {"", 0},               {"99999999999:00:00", INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(ParseCueTime(U16(c.text)), c.ms) << c.text;
}

TEST(CueSheet, ParseFillsBeginsEndsPerformersAndCount) {
  // Keywords match in any letter case (track 02, title) and the REM line is skipped. Track 12
  // lists INDEX 02 before INDEX 01, and its start must still come from INDEX 01 at 00:00:00.
  CueSheet sheet = ParseCueLines(Lines(
      "REM GENRE Rock\nPERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"a.wav\" WAVE\n"
      "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 00 00:00:00\n    INDEX 01 00:00:32\n"
      "  track 02 audio\n    title \"Two\"\n    performer \"Guest\"\n    INDEX 01 03:30:00\n"
      "FILE \"A.wav\" WAVE\n  TRACK 12 AUDIO\n    INDEX 02 00:01:00\n    INDEX 01 00:00:00\n"
      "  TRACK 3 AUDIO\n    INDEX 01 01:00:00\n"));
  EXPECT_EQ(sheet.title, u"Live");
  EXPECT_EQ(sheet.performer, u"Band");
  ASSERT_EQ(sheet.tracks.size(), 4u);
  const CueTrack& t1 = sheet.tracks[0];
  EXPECT_EQ(t1.number, 1);
  // count is the largest TRACK number seen (12), not the number of tracks (4).
  EXPECT_EQ(t1.count, 12);
  // The start is INDEX 01 00:00:32, not INDEX 00: 32×1000/75 = 426.67, truncated to 426.
  EXPECT_EQ(t1.begin, 426);
  // The end is the next track's INDEX 01, because both tracks are in a.wav.
  EXPECT_EQ(t1.end, 210000);
  EXPECT_EQ(t1.performer, u"Band");
  EXPECT_EQ(t1.file, u"a.wav");
  const CueTrack& t2 = sheet.tracks[1];
  EXPECT_EQ(t2.title, u"Two");
  EXPECT_EQ(t2.performer, u"Guest");
  EXPECT_EQ(t2.begin, 210000);
  EXPECT_EQ(t2.end, -1);  // the next track's FILE differs, if only in letter case
  EXPECT_EQ(sheet.tracks[2].file, u"A.wav");
  // Track 12 ends where track 3 begins, at 01:00:00 = 60000, even though its number is larger.
  EXPECT_EQ(sheet.tracks[2].end, 60000);
  EXPECT_EQ(sheet.tracks[3].end, -1);

  CueSheet none = ParseCueLines(Lines("TITLE x\nPERFORMER y\n"));
  EXPECT_TRUE(none.tracks.empty());
  // A sheet that cannot be opened yields nullopt rather than an empty sheet.
  EXPECT_FALSE(ParseCueSheet(u"/nonexistent/x.cue").has_value());
}

TEST(CueSheet, FileLineBeforeIndexOneStartsTheTrackInTheNewFile) {
  // A ripper's "gaps appended" layout: track 2's pregap lies at the end of the
  // first file, its INDEX 01 at the start of the second.
  std::optional<CueSheet> sheet = ParseCueSheet(P(DataFile("playlists/gaps-appended.cue")));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->tracks.size(), 2u);
  EXPECT_EQ(sheet->tracks[0].file, u"The Specials - Singles - 01 - Gangsters.flac");
  EXPECT_EQ(sheet->tracks[0].end, -1);  // to the end of its own file
  EXPECT_EQ(sheet->tracks[1].file, u"The Specials - Singles - 02 - Rudi, A Message To You.flac");
  // pregap keeps the position of track 2's gap inside the first file, while begin is measured in
  // track 2's own file.
  EXPECT_EQ(sheet->tracks[1].pregap, 167986);
  EXPECT_EQ(sheet->tracks[1].begin, 0);

  // A FILE line after INDEX 01 belongs to the next TRACK, as before.
  CueSheet usual = ParseCueLines(Lines(
      "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n"
      "FILE b.wav WAVE\nTRACK 03 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:01:00\n"));
  ASSERT_EQ(usual.tracks.size(), 3u);
  // Track 1 ends at track 2's 00:10:00 = 10000 ms in the same file. Track 2 ends at -1 because
  // track 3 starts in b.wav.
  EXPECT_EQ(usual.tracks[0].end, 10000);
  EXPECT_EQ(usual.tracks[1].file, u"a.wav");
  EXPECT_EQ(usual.tracks[1].end, -1);
  EXPECT_EQ(usual.tracks[2].file, u"b.wav");
}

class CueAdding : public ::testing::Test {
 protected:
  void SetUp() override {
    // The media graph measures files in the program; here each file is 5 s long.
    SetDurationMeasurer([](const TrackItem&) -> int32_t { return 5000; });
  }
  void TearDown() override {
    StopDurationScan();
    SetDurationMeasurer(nullptr);
  }
  TempDir dir;
};

TEST_F(CueAdding, SheetTracksCutTheFileAndASecondAddAddsNothing) {
  // FILE names a.wav; only a.flac lies beside the sheet.
  fs::copy_file(Generated("tone440_stereo_44k.flac"), dir / "a.flac");
  WriteFile(dir / "a.cue",
            "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n"
            "FILE \"missing.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
  Playlist list;
  // a.wav is not on disk, so the FILE line resolves to a.flac by its stem. Track 3's missing.wav
  // finds nothing, so only two entries are added.
  EXPECT_EQ(AddCueSheet(list, P(dir / "a.cue"), {}, {}), 0);
  ASSERT_EQ(list.Count(), 2);
  PlaylistEntry one = *list.CopyAt(0), two = *list.CopyAt(1);
  EXPECT_EQ(one.path, P(dir / "a.flac"));
  EXPECT_EQ(one.title, u"First");
  EXPECT_EQ(one.album, u"");
  EXPECT_EQ(one.time_begin, 0);
  // Track 1 ends at track 2's 00:03:00 = 3000 ms, so its time is 3000 − 0.
  EXPECT_EQ(one.time_end, 3000);
  EXPECT_EQ(one.time, 3000);
  EXPECT_EQ(one.track_index, 1);
  // track_total still counts track 3, whose file was not found.
  EXPECT_EQ(one.track_total, 3);
  // A track without TITLE gets a title built from its number and the total.
  EXPECT_EQ(two.title, u"Track 02/03");
  EXPECT_EQ(two.album, u"a");
  EXPECT_EQ(two.time_begin, 3000);
  EXPECT_EQ(two.time_end, 5000);  // the file's length
  // 5000 − 3000 = 2000.
  EXPECT_EQ(two.time, 2000);
  EXPECT_EQ(two.order, 1);

  // The same sheet a second time finds its tracks already listed, and the count stays 2.
  EXPECT_EQ(AddCueSheet(list, P(dir / "a.cue"), {}, {}), 0);
  EXPECT_EQ(list.Count(), 2);
  // Adding the file itself finds the sheet beside it and its tracks in the list.
  EXPECT_EQ(AddPath(list, P(dir / "a.flac"), false), 0);
  EXPECT_EQ(list.Count(), 2);
  // A sheet that cannot be read returns -1.
  EXPECT_EQ(AddCueSheet(list, P(dir / "none.cue"), {}, {}), -1);
}

TEST_F(CueAdding, GapsAppendedSheetCutsEachTrackFromItsOwnFile) {
  const std::string one = "The Specials - Singles - 01 - Gangsters.flac";
  const std::string two = "The Specials - Singles - 02 - Rudi, A Message To You.flac";
  fs::copy_file(Generated("tone440_stereo_44k.flac"), dir / one);
  fs::copy_file(Generated("tone880_mono_48k.flac"), dir / two);
  fs::copy_file(DataFile("playlists/gaps-appended.cue"), dir / "singles.cue");
  Playlist list;
  // AddPath on the sheet adds its two tracks, each resolved to its own flac.
  EXPECT_EQ(AddPath(list, P(dir / "singles.cue"), false), 0);
  ASSERT_EQ(list.Count(), 2);
  const PlaylistEntry first = *list.CopyAt(0), second = *list.CopyAt(1);
  EXPECT_EQ(first.path, P(dir / one));
  EXPECT_EQ(first.time_begin, 0);
  EXPECT_EQ(first.time_end, 5000);  // the end of its own file, with the appended gap
  EXPECT_EQ(first.time, 5000);
  EXPECT_EQ(second.path, P(dir / two));
  EXPECT_EQ(second.title, u"Rudi, A Message To You");
  EXPECT_EQ(second.time_begin, 0);
  // Both ends come from the measurer's 5000, since each track runs to the end of its own file.
  EXPECT_EQ(second.time_end, 5000);
}

// FILE lines name files as the machine that wrote the sheet saw them.
TEST_F(CueAdding, FileLinesWrittenOnWindowsAreFoundOnDisk) {
  // Each case writes on_disk under a fresh root and expects ResolveCueAudio to return that path,
  // or nullopt when no candidate exists.
  struct {
    const char* file_line;
    std::vector<std::string> on_disk;  // below the test folder; the sheet is in "disc/"
    std::optional<std::string> found;
  } cases[] = {
      {"C:\\Rips\\Album.wav", {"disc/Album.wav"}, "disc/Album.wav"},  // a drive: found by name
      {"C:\\Rips\\ALBUM.WAV", {"disc/Album.wav"}, "disc/Album.wav"},
      {"d:/rips/Album.wav", {"disc/Album.flac"}, "disc/Album.flac"},
      {"\\\\server\\rips\\Album.wav", {"disc/album.wav"}, "disc/album.wav"},
      {"Sub\\Album.wav", {"disc/sub/album.wav"}, "disc/sub/album.wav"},  // relative, other case
      {"..\\Other\\a.wav", {"other/A.wav"}, "other/A.wav"},
      {"\\Music\\a.wav", {"Music/a.wav"}, "Music/a.wav"},  // rooted: the nearest folder above
      {"Live: 2001.wav", {"disc/Live: 2001.wav"}, "disc/Live: 2001.wav"},
      {"A: Intro.wav", {"disc/A: Intro.wav"}, "disc/A: Intro.wav"},
      // The sheet's own letter case wins where both names exist.
      {"song.wav", {"disc/Song.wav", "disc/song.wav"}, "disc/song.wav"},
      {"song.flac", {"disc/Song.wav", "disc/song.wav"}, "disc/song.wav"},
      {"C:\\Rips\\gone.wav", {"disc/Album.wav"}, std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir root;
    fs::create_directories(root / "disc");
    for (const std::string& f : c.on_disk) WriteFile(root / f, "x");
    const std::u16string sheet = P(root / "disc/a.cue");
    std::optional<std::u16string> expect;
    if (c.found) expect = P(root / *c.found);
    EXPECT_EQ(ResolveCueAudio(sheet, U16(c.file_line)), expect) << c.file_line;
  }
}

TEST_F(CueAdding, FolderWithSheetAndItsFileAddsTheTracksOnce) {
  fs::create_directories(dir / "album");
  fs::copy_file(Generated("tone440_stereo_44k.flac"), dir / "album/a.flac");
  WriteFile(dir / "album/a.cue",
            "TITLE \"Album\"\nFILE \"a.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
            " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n");
  Playlist list;
  // The folder holds both the sheet and a.flac. The flac must not also be added whole, so the
  // count is 2, not 3.
  EXPECT_EQ(AddFolder(list, P(dir / "album"), false), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.CopyAt(0)->album, u"Album");
  // 00:01:00 is one second.
  EXPECT_EQ(list.CopyAt(1)->time_begin, 1000);
}

TEST_F(CueAdding, FindCueForAudio) {
  WriteFile(dir / "song.flac", "x");
  // No sheet exists yet.
  EXPECT_FALSE(FindCueForAudio(P(dir / "song.flac")).has_value());
  WriteFile(dir / "SONG.CUE", "x");
  // The audio stem plus .cue is found whatever its letter case.
  EXPECT_EQ(FindCueForAudio(P(dir / "song.flac")), P(dir / "SONG.CUE"));
  WriteFile(dir / "song.flac.cue", "x");
  // Once both exist, the full audio name plus .cue wins.
  EXPECT_EQ(FindCueForAudio(P(dir / "song.flac")), P(dir / "song.flac.cue"));
}

TEST_F(CueAdding, ArchiveWithSheetAndAudio) {
  const std::string ape = ReadFile(DataFile("playlists/x.ape"));
  // The sheet names X.WAV, but the archive holds only x.ape in the sheet's folder, and that member
  // is expected to be used. notes.txt adds nothing.
  ASSERT_TRUE(test::MakeZip(dir / "x.zip",
                            {{"disc/x.cue", "TITLE \"Zip Album\"\nFILE \"X.WAV\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 "
                                            "00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:00:10\n"},
                             {"disc/x.ape", ape},
                             {"notes.txt", "x"}}));
  Playlist list;
  EXPECT_EQ(AddPath(list, P(dir / "x.zip"), false), 0);
  ASSERT_EQ(list.Count(), 3);  // two sheet tracks, then the member as a whole file
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.CopyAt(i)->package, P(dir / "x.zip"));
    EXPECT_EQ(list.CopyAt(i)->path, u"disc/x.ape");
  }
  EXPECT_EQ(list.CopyAt(0)->album, u"Zip Album");
  // 00:00:10 is ten frames: 10×1000/75 = 133.33, truncated to 133.
  EXPECT_EQ(list.CopyAt(1)->time_begin, 133);
  // -1 marks the whole member rather than a cut.
  EXPECT_EQ(list.CopyAt(2)->time_begin, -1);
  EXPECT_EQ(list.CopyAt(2)->title, u"x");
  EXPECT_EQ(list.CopyAt(2)->album, u"disc");  // the member's folder inside the archive

  // Members are searched in the sheet's own folder inside the archive, ignoring letter case. The
  // same stem with another extension is accepted, and a/B.flac is expected over a/b.wv. A Windows
  // path is reduced to its name. The root sheet b.cue picks b.mp3 and never a member under a/.
  std::vector<std::u16string> members = {u"a/B.flac", u"a/b.cue", u"b.mp3", u"a/b.wv"};
  EXPECT_EQ(ResolveCueMember(u"a/b.cue", u"b.flac", members), u"a/B.flac");
  EXPECT_EQ(ResolveCueMember(u"a/b.cue", u"B.WAV", members), u"a/B.flac");
  EXPECT_EQ(ResolveCueMember(u"b.cue", u"b.wav", members), u"b.mp3");
  EXPECT_EQ(ResolveCueMember(u"a/b.cue", u"C:\\Rips\\B.flac", members), u"a/B.flac");
  EXPECT_FALSE(ResolveCueMember(u"a/b.cue", u"c.wav", members).has_value());
  const std::vector<std::u16string> colons = {u"d/A: Intro.wav", u"d/A: Intro.cue"};
  EXPECT_EQ(ResolveCueMember(u"d/A: Intro.cue", u"A: Intro.wav", colons), u"d/A: Intro.wav");
}

TEST_F(CueAdding, EmbeddedSheetReplacesTheWholeFile) {
  // The tests expect this flac to carry a sheet in its tags, and its two tracks take the place of
  // a whole-file entry.
  fs::copy_file(Generated("playlist_cue.flac"), dir / "playlist_cue.flac");
  Playlist list;
  EXPECT_EQ(AddPath(list, P(dir / "playlist_cue.flac"), false), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.CopyAt(0)->title, u"One");
  EXPECT_EQ(list.CopyAt(0)->artist, u"Sheet Artist");
  EXPECT_EQ(list.CopyAt(0)->album, u"Embedded");
  EXPECT_EQ(list.CopyAt(1)->time_begin, 1000);
  EXPECT_EQ(list.CopyAt(1)->path, P(dir / "playlist_cue.flac"));
  EXPECT_EQ(AddFile(list, P(dir / "playlist_cue.flac")), 0);  // found by path
  EXPECT_EQ(list.Count(), 2);

  // Too large for the 32 KB buffer: the sheet is ignored.
  EXPECT_EQ(AddEmbeddedCueSheet(list, std::string(40000, ' '), false, {}, P(dir / "other.flac")), -1);
}

}  // namespace
}  // namespace lyravox
