// ReadTags over files made by real tools (tests/fixtures/make.sh), spliced
// where one file has to carry several tag kinds.
#include <gtest/gtest.h>

#include "io/archive_member.h"
#include "io/memory_file_registry.h"
#include "media/mpeg_tag_reader.h"
#include "io/text_file_reader.h"
#include "media/tag_reader.h"
#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

// ID3v2 title "A" (tags_v2.mp3), an APEv2 tag with title "B" (cut from the TTA
// muxer's output) and an ID3v1 tag with title "C" (written by id3v2).
std::string ThreeTitles(const std::string& between_ape_and_id3v1 = {}) {
  const std::string v1 = ReadFile(Generated("tags_v1.mp3"));
  return ReadFile(Generated("tags_v2.mp3")) + TrailingApeTag(ReadFile(Generated("tags_ape.tta"))) +
         between_ape_and_id3v1 + v1.substr(v1.size() - 128);
}

TEST(ReadTags, ReadOrderDecidesWhichKindWins) {
  TempDir dir;
  WriteFile(dir / "three.mp3", ThreeTitles());
  struct Case {
    int order;
    const char16_t* title;
    const char16_t* artist;
  };
  const Case cases[] = {
      {0, u"B", u"Ape Artist"},   {1, u"B", u"Ape Artist"},   {2, u"A", u"Second Artist"},
      {3, u"A", u"Second Artist"}, {4, u"C", u"First Artist"}, {5, u"C", u"First Artist"},
      {6, u"", u""},              {-1, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const ReadResult r = ReadPath(dir / "three.mp3", c.order);
    EXPECT_EQ(r.item.title, c.title);
    EXPECT_EQ(r.item.artist, c.artist);
    // Each kind is also handed out on its own, whatever the order.
    EXPECT_EQ(r.id3v2.title, u"A");
    EXPECT_EQ(r.ape.title, u"B");
    EXPECT_EQ(r.id3v1.title, u"C");
  }
  // Lower kinds fill what the winner lacks: APEv2 has no genre, ID3v1's byte
  // 255 becomes "Undefined" through the APE tag object; the length comes from
  // the MPEG stream.
  const ReadResult r = ReadPath(dir / "three.mp3", 0);
  EXPECT_EQ(r.item.year, 2010);
  EXPECT_EQ(r.item.track_index, 9);
  EXPECT_EQ(r.item.genre, u"Undefined");
  EXPECT_GT(r.item.time, 400);
  EXPECT_EQ(r.item.flag, kFlagEmbeddedLyrics | kFlagEmbeddedPicture);
}

// Kinds lower in the order fill only what the kinds above them lack: with an
// APEv2 tag of title and artist alone, orders 0 and 1 take album, year and
// track from different kinds.
TEST(ReadTags, ReadOrderDecidesWhichKindFillsTheGaps) {
  TempDir dir;
  const std::string v1 = ReadFile(Generated("tags_v1.mp3"));
  WriteFile(dir / "gaps.mp3", ReadFile(Generated("tags_v2.mp3")) +
                                  ApeTagBytes({{"Title", "B"}, {"Artist", "Ape Artist"}}) + v1.substr(v1.size() - 128));
  struct Case {
    int order;
    const char16_t* album;
    int year;
    int track;
  };
  const Case cases[] = {{0, u"Second Album", 2001, 3}, {1, u"First Album", 1999, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const ReadResult r = ReadPath(dir / "gaps.mp3", c.order);
    EXPECT_EQ(r.item.title, u"B");
    EXPECT_EQ(r.item.artist, u"Ape Artist");
    EXPECT_EQ(r.item.album, c.album);
    EXPECT_EQ(r.item.year, c.year);
    EXPECT_EQ(r.item.track_index, c.track);
  }
}

// An MP3 without a Xing/LAME header has its length estimated from its size:
// tags at either end must not count as audio.
TEST(ReadTags, MpegLengthCountsOnlyTheAudioBytes) {
  const std::string audio = WithoutTrailingId3v1(ReadFile(Generated("tags_v1.mp3")));  // no Xing header
  auto id3v2_padding = [](size_t body) {
    std::string tag("ID3\3\0\0", 6);
    for (int i = 3; i >= 0; --i) tag += char((body >> (7 * i)) & 0x7F);
    return tag + std::string(body, '\0');
  };
  const std::string v1 = Id3v1Bytes("Title", "Artist", "Album");
  const std::string lyrics(20000, 'x');
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"ID3v1", audio + v1},
      {"APEv2 with header, ID3v1", audio + ApeTagBytes({{"Lyrics", lyrics}}) + v1},
      {"APEv2 without header", audio + ApeTagBytes({{"Lyrics", lyrics}}, 2000, false)},
      {"APEv2, Lyrics3v2, ID3v1", audio + ApeTagBytes({{"Title", "B"}}) + Lyrics3v2Bytes(lyrics) + v1},
      {"Lyrics3v2 alone", audio + Lyrics3v2Bytes(lyrics)},
      {"ID3v2 in front", id3v2_padding(20000) + audio},
      {"two ID3v2 tags in front", id3v2_padding(100) + id3v2_padding(20000) + audio + v1},
  };
  TempDir dir;
  WriteFile(dir / "bare.mp3", audio);
  const int bare = ReadPath(dir / "bare.mp3").id3v2.time;
  ASSERT_GT(bare, 250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "tagged.mp3", c.file);
    EXPECT_EQ(ReadPath(dir / "tagged.mp3").id3v2.time, bare);
  }
}

TEST(ReadTags, ApeTagIsFoundBehindALyrics3v2BlockBeforeId3v1) {
  TempDir dir;
  WriteFile(dir / "l3.mp3", ThreeTitles(Lyrics3v2Bytes("[00:01.00]hello")));
  const ReadResult r = ReadPath(dir / "l3.mp3", 0);
  EXPECT_EQ(r.ape.title, u"B");
  EXPECT_EQ(r.item.title, u"B");
  EXPECT_EQ(r.id3v1.title, u"C");
  // The APE "Lyrics" item, the TXXX frame and the Lyrics3v2 field all reach the sink.
  EXPECT_EQ(r.sink.lyrics_bytes, (std::vector<std::string>{"la la la", "ape lyrics", "[00:01.00]hello"}));
}

TEST(ReadTags, KindWithOnlyOneCharacterFieldsGivesNothingButItsFlags) {
  TempDir dir;
  const std::string audio = WithoutTrailingId3v1(ReadFile(Generated("tags_v1.mp3")));
  WriteFile(dir / "short.mp3",
            audio + ApeTagBytes({{"Title", "B"}, {"Artist", "x"}, {"Year", "2010"}, {"Genre", "Rock"},
                                 {"Lyrics", "words"}}));
  const ReadResult r = ReadPath(dir / "short.mp3", 0);
  EXPECT_EQ(r.ape.title, u"B");
  EXPECT_EQ(r.ape.year, 2010);
  EXPECT_EQ(r.item.title, u"");
  EXPECT_EQ(r.item.genre, u"");
  EXPECT_EQ(r.item.year, 0);
  EXPECT_EQ(r.item.time, -1);  // not even the stream length: the MPEG kinds are empty too
  EXPECT_EQ(r.item.flag, kFlagEmbeddedLyrics);
}

TEST(ReadTags, Mp3NamedFileThatIsWmaIsReadAsWma) {
  const ReadResult r = ReadPath(Generated("tags_wma_named.mp3"), 2);
  EXPECT_EQ(r.wma.title, u"Wma Title");
  EXPECT_EQ(r.wma.artist, u"Wma Artist");
  EXPECT_EQ(r.wma.album, u"Wma Album");
  EXPECT_EQ(r.id3v2.time, -1);  // the MPEG library never saw it
  EXPECT_EQ(r.item.title, u"Wma Title");
  // ffmpeg stores WM/TrackNumber as a string, as most writers do.
  EXPECT_EQ(r.wma.track_index, 5);
  EXPECT_EQ(r.item.track_index, 5);
}

TEST(ReadTags, Id3v1GenreByte255) {
  // The MPEG library's ID3v1 record has no genre for it...
  TextFileReader file;
  ASSERT_TRUE(file.Open(U16(Generated("tags_v1.mp3").string())));
  TrackTags id3v2, id3v1;
  ReadMpegTags(file, true, file.Size() - 128, id3v2, id3v1, nullptr);
  EXPECT_EQ(id3v1.title, u"C");
  EXPECT_EQ(id3v1.year, 1999);
  EXPECT_EQ(id3v1.track_index, 4);
  EXPECT_EQ(id3v1.genre, u"");
  // ...and the APE tag object fills the still empty genre with "Undefined".
  const ReadResult r = ReadPath(Generated("tags_v1.mp3"), 4);
  EXPECT_EQ(r.id3v1.genre, u"Undefined");
  EXPECT_EQ(r.item.genre, u"Undefined");
}

TEST(ReadTags, Gb18030Id3v1) {
  const ReadResult r = ReadPath(Generated("tags_gb18030.mp3"), 4);
  EXPECT_EQ(r.id3v1.title, u"中文歌名");
  EXPECT_EQ(r.id3v1.artist, u"歌手");
  EXPECT_EQ(r.id3v1.album, u"专辑名");
  EXPECT_EQ(r.item.title, u"中文歌名");
}

TEST(ReadTags, Id3v2TextsPictureAndLyrics) {
  const ReadResult r = ReadPath(Generated("tags_v2.mp3"), 2);
  EXPECT_EQ(r.id3v2.title, u"A");
  EXPECT_EQ(r.id3v2.artist, u"Second Artist");
  EXPECT_EQ(r.id3v2.album, u"Second Album");
  EXPECT_EQ(r.id3v2.year, 2001);
  EXPECT_EQ(r.id3v2.track_index, 3);  // "3/12"
  EXPECT_NEAR(r.id3v2.time, 500, 30);
  EXPECT_EQ(r.id3v2.flag, kFlagEmbeddedLyrics | kFlagEmbeddedPicture);
  // The APIC frame's image, after a UTF-16 description, byte for byte.
  ASSERT_EQ(r.sink.pictures.size(), 1u);
  EXPECT_EQ(r.sink.pictures[0], ReadFile(Generated("tags_cover.png")));
  EXPECT_EQ(r.sink.lyrics_bytes, std::vector<std::string>{"la la la"});
}

TEST(ReadTags, FlacCommentsByPrefixFirstOneWins) {
  const ReadResult r = ReadPath(Generated("tags.flac"), 0);
  EXPECT_EQ(r.item.title, u"x");  // TITLESORT=x comes before TITLE=y
  EXPECT_EQ(r.item.artist, u"Flac Artist");
  EXPECT_EQ(r.item.album, u"Flac Album");
  EXPECT_EQ(r.item.genre, u"Jazz");
  EXPECT_EQ(r.item.year, 2004);
  EXPECT_EQ(r.item.track_index, 7);
  EXPECT_EQ(r.item.time, 1000);
  ASSERT_EQ(r.sink.cue_sheets.size(), 1u);
  EXPECT_EQ(r.sink.cue_sheets[0].bytes, "FILE \"tags.flac\" WAVE");
  EXPECT_FALSE(r.sink.cue_sheets[0].is_text);
}

TEST(ReadTags, OggVorbisComments) {
  const ReadResult r = ReadPath(Generated("tags.ogg"), 0);
  EXPECT_EQ(r.ogg.title, u"Ogg Title");
  EXPECT_EQ(r.ogg.artist, u"Ogg Artist");
  EXPECT_EQ(r.ogg.album, u"Ogg Album");
  EXPECT_EQ(r.ogg.genre, u"Rock");
  EXPECT_EQ(r.ogg.year, 1998);
  EXPECT_EQ(r.ogg.track_index, 2);
  EXPECT_EQ(r.ogg.track_total, 11);
  EXPECT_EQ(r.item.title, u"Ogg Title");
  EXPECT_EQ(r.item.track_total, 11);
}

TEST(ReadTags, ApeItemsGoToRecordAndSink) {
  const ReadResult r = ReadPath(Generated("tags_ape.tta"), 0);
  EXPECT_EQ(r.ape.title, u"B");
  EXPECT_EQ(r.ape.album, u"Ape Album");
  EXPECT_EQ(r.ape.year, 2010);
  EXPECT_EQ(r.ape.track_index, 9);
  EXPECT_EQ(r.ape.flag, kFlagEmbeddedLyrics);
  EXPECT_EQ(r.sink.lyrics_bytes, std::vector<std::string>{"ape lyrics"});
  ASSERT_EQ(r.sink.cue_sheets.size(), 1u);
  EXPECT_EQ(r.sink.cue_sheets[0].bytes, "FILE \"x.wav\" WAVE");
  EXPECT_TRUE(r.sink.cue_sheets[0].is_text);
}

TEST(ReadTags, FillsOnlyEmptyFieldsAndTrims) {
  TrackItem item;
  item.path = U16(Generated("tags.ogg").string());
  item.title = u"  Mine\t";
  item.year = 1;
  item.time = 5;
  item.flag = kFlagLyricDownloadTried;
  EXPECT_TRUE(ReadTags(false, item, nullptr));
  EXPECT_EQ(item.title, u"Mine");
  EXPECT_EQ(item.year, 1);
  EXPECT_EQ(item.time, 5);
  EXPECT_EQ(item.artist, u"Ogg Artist");
  EXPECT_EQ(item.flag, kFlagLyricDownloadTried);
}

TEST(ReadTags, MissingFileGivesEmptyRecords) {
  TrackItem item;
  item.path = u"/nonexistent/x.mp3";
  item.artist = u" keep ";
  TrackTags v1;
  v1.title = u"stale";
  EXPECT_FALSE(ReadTags(false, item, nullptr, &v1));
  EXPECT_EQ(v1.title, u"");
  EXPECT_EQ(v1.time, -1);
  EXPECT_EQ(item.artist, u"keep");
}

TEST(ReadTags, RegisteredMemoryBlock) {
  const std::string bytes = ReadFile(Generated("tags_v2.mp3"));
  ScopedMemoryFile block(u"LYRAVOX.TEST.MP3", bytes.data(), bytes.size());
  TrackItem item;
  item.path = u"LYRAVOX.TEST.MP3";
  RecordingSink sink;
  EXPECT_TRUE(ReadTags(false, item, &sink, nullptr, nullptr, nullptr, nullptr, nullptr, 2));
  EXPECT_EQ(item.title, u"A");
  EXPECT_EQ(sink.pictures.size(), 1u);
}

TEST(ReadTags, ArchiveMemberWithProgress) {
  SetUiThread();
  int progress = 0;
  Subscription heard = Events<ArchiveProgress>().Subscribe([&](const ArchiveProgress&) { ++progress; });
  TrackItem item;
  item.package = U16(Generated("tags_v2.zip").string());
  item.path = u"tags_v2.mp3";
  RecordingSink sink;
  EXPECT_TRUE(ReadTags(true, item, &sink, nullptr, nullptr, nullptr, nullptr, nullptr, 2));
  EXPECT_EQ(item.title, u"A");
  EXPECT_EQ(sink.pictures.size(), 1u);
  EXPECT_GT(progress, 0);
}

TEST(ReadTags, ProcessWideReadOrder) {
  TempDir dir;
  WriteFile(dir / "three.mp3", ThreeTitles());
  const int before = TagReadOrder();
  SetTagReadOrder(4);
  TrackItem item;
  item.path = U16((dir / "three.mp3").string());
  ReadTags(false, item, nullptr);
  SetTagReadOrder(before);
  EXPECT_EQ(item.title, u"C");
}

}  // namespace
}  // namespace lyravox::test
