// Real files from other tag libraries' test data (tests/fixtures/tags/README.md).
#include <gtest/gtest.h>

#include "io/text_file_reader.h"
#include "media/ape_tag.h"
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

TEST(TagSamples, MergedFields) {
  struct Case {
    const char* file;
    const char16_t* title;
    const char16_t* artist;
    const char16_t* album;
    int year;
    int track;
    int time;  // -2: not checked (estimated from a truncated stream)
    uint32_t flag;
  };
  const Case cases[] = {
      {"apic-apev2-lyrics3v2.mp3", u"Secret Laboratory (Rootah Version)", u"Lee Perry & Dub Syndicate",
       u"V.A. - Jahtarian Dubbers Vol. 3 [JTR CD06]", 2012, 6, -2, kFlagEmbeddedPicture},
      {"id3v24-apev2-lyrics3v2-id3v1.mp3", u"A song", u"Auth", u"", 0, 0, -2, 0},
      {"mediamonkey-3apic-uslt.mp3", u"TitleDATA", u"ArtistDATA1/ArtistDATA2", u"AlbumDATA1; AlbumDATA2", 1992, 1,
       -2, kFlagEmbeddedPicture},
      // WM/Year and WM/TrackNumber are strings, as most writers store them.
      {"mediamonkey-lyrics-pictures.wma", u"TitleDATA", u"ArtistDATA1", u"AlbumDATA1; AlbumDATA2", 1992, 1, -1,
       kFlagEmbeddedLyrics | kFlagEmbeddedPicture},
      // WM/TrackNumber "01/02".
      {"wmavoice-2pictures-unicode.wma", u"aa父bb", u"֎FATHER֎", u"Papa֍rules", 1997, 1, -1, kFlagEmbeddedPicture},
      // The leading ID3v2 tag of a Monkey's Audio file is not read.
      {"id3v2-apev2-id3v1-48k.ape", u"", u"Foo artist", u"", 0, 0, 1428, 0},
      {"sv7-foobar2000-tags.mpc", u"Please Please Me", u"The Beatles", u"Please Please Me / From Me To You", 1963, 1,
       -1, 0},
      {"sv7-mediamonkey-tags.mpc", u"TitleDATA", u"ArtistDATA1; ArtistDATA2", u"AlbumDATA1; AlbumDATA2", 1992, 1, -1,
       kFlagEmbeddedLyrics},
      // Begins with "ID3": read through the MPEG library, without a length.
      {"tagged-id3v2-id3v1.tta", u"TestTitle", u"TestArtist", u"TestAlbum", 0, 0, -1, 0},
      {"has-tags.tak", u"", u"The Artist", u"", 0, 0, -1, 0},
      {"lyrics3v2.mp3", u"", u"", u"", 0, 0, -1, kFlagEmbeddedLyrics},
      // Unsynchronised ID3v2.3: the whole tag is restored before its frames are read.
      {"id3v23-unsynch.mp3", u"My babe just cares for me", u"Nina Simone", u"100% Jazz", 0, 3, -2, 0},
      // Its header promises an extended header that is not there.
      {"id3v24-extended-header-flag-without-header.id3", u"Punk To Funk", u"FatBoy Slim",
       u"Better Living Through Chemistr", 1996, 9, -1, 0},
      // The first of two tags is the file's (the second one's APIC is not read).
      {"duplicate-id3v2.mp3", u"TitleXXXX", u"ArtistXXXX", u"AlbumXXXX", 0, 0, -2, 0},
      // ID3v2.4 keeps the year in TDRC.
      {"id3v24-tdrc-bad-popm.mp3", u"Emit and exude", u"she", u"emit and exude", 2004, 4, -2, 0},
      {"id3v24-tdrc-broken-tenc.id3", u"Take On Me", u"A Ha", u"1985", 1985, 1, -1, 0},
      {"id3v24-extended-header.mp3", u"Druids", u"Excelsis", u"Vo Chrieger U Drache", 2013, 3, -2, 0},
      {"silence-44-s.mp3", u"Silence", u"jzig", u"Quod Libet Test Data", 2004, 2, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ReadResult r = ReadPath(DataFile(std::string("tags/") + c.file), 0);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.item.title, c.title);
    EXPECT_EQ(r.item.artist, c.artist);
    EXPECT_EQ(r.item.album, c.album);
    EXPECT_EQ(r.item.year, c.year);
    EXPECT_EQ(r.item.track_index, c.track);
    if (c.time != -2) {
      EXPECT_EQ(r.item.time, c.time);
    }
    EXPECT_EQ(r.item.flag, c.flag);
  }
}

// TagLib as the reference: the texts of the file's (first) ID3v2 tag, and
// the length of MPEG audio without a Xing/LAME header, estimated from the
// audio bytes alone (not from the tags at either end).
TEST(TagSamples, Id3v2AndMpegLengthReadLikeTagLib) {
  struct Case {
    const char* file;
    bool length;  // no Xing/LAME header: compare the estimated length
  };
  // (silence-44-s.mp3 is not among them: it has two TPE1 frames, and the MPEG
  // library keeps the last where TagLib keeps the first.)
  const Case cases[] = {{"id3v23-unsynch.mp3", false},
                        {"id3v24-extended-header-flag-without-header.id3", false},
                        {"duplicate-id3v2.mp3", true},
                        {"id3v24-extended-header.mp3", false},
                        {"mediamonkey-3apic-uslt.mp3", false},
                        {"tagged-id3v2-id3v1.tta", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = DataFile(std::string("tags/") + c.file);
    TagLib::MPEG::File reference(path.c_str());
    ASSERT_TRUE(reference.isValid());
    const TagLib::ID3v2::Tag* tag = reference.ID3v2Tag();
    ASSERT_NE(tag, nullptr);
    const ReadResult r = ReadPath(path, 2);
    EXPECT_EQ(U8(r.id3v2.title), tag->title().to8Bit(true));
    EXPECT_EQ(U8(r.id3v2.artist), tag->artist().to8Bit(true));
    EXPECT_EQ(U8(r.id3v2.album), tag->album().to8Bit(true));
    EXPECT_EQ(r.id3v2.year, int(tag->year()));
  }
  for (const char* name : {"duplicate-id3v2.mp3", "silence-44-s.mp3"}) {
    SCOPED_TRACE(name);
    const fs::path path = DataFile(std::string("tags/") + name);
    TagLib::MPEG::File reference(path.c_str());
    ASSERT_NE(reference.audioProperties(), nullptr);
    const int length = reference.audioProperties()->lengthInMilliseconds();
    ASSERT_GT(length, 0);
    // The library's estimate counts frames of the mean size; TagLib divides
    // the bytes by the bitrate. They agree within half a percent here.
    EXPECT_NEAR(ReadPath(path, 2).id3v2.time, length, length / 100 + 2);
  }
}

TEST(TagSamples, MonkeysAudioLengthFromOldAndNewHeaders) {
  struct Case {
    const char* file;
    int time;
  };
  const Case cases[] = {{"mac396-header-only.ape", 3684}, {"mac390-header-only.ape", 15629},
                        {"id3v2-apev2-id3v1-48k.ape", 1428}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ReadResult r = ReadPath(DataFile(std::string("tags/") + c.file), 0);
    EXPECT_EQ(r.ape.time, c.time);
  }
}

TEST(TagSamples, ApeTagFoundAroundLyrics3v2) {
  struct Case {
    const char* file;
    const char* first_key;
  };
  const Case cases[] = {
      {"apev2-lyrics3v2.mp3", "REPLAYGAIN_TRACK_GAIN"},          // APE, Lyrics3v2 at the end
      {"id3v24-apev2-lyrics3v2-id3v1.mp3", "MP3GAIN_MINMAX"},    // APE, Lyrics3v2, ID3v1
      {"apic-apev2-lyrics3v2.mp3", "MP3GAIN_MINMAX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TextFileReader file;
    ASSERT_TRUE(file.Open(U16(DataFile(std::string("tags/") + c.file).string())));
    ApeTag tag;
    tag.Analyze(file);
    ASSERT_TRUE(tag.HasApeTag());
    EXPECT_EQ(tag.Version(), 2000);
    ASSERT_FALSE(tag.Items().empty());
    bool seen = false;
    for (const auto& item : tag.Items()) seen |= item.key == c.first_key;
    EXPECT_TRUE(seen);
  }
}

TEST(TagSamples, PicturesAndLyrics) {
  const ReadResult apic = ReadPath(DataFile("tags/apic-apev2-lyrics3v2.mp3"), 0);
  ASSERT_EQ(apic.sink.pictures.size(), 1u);
  EXPECT_EQ(apic.sink.pictures[0].size(), 47971u);
  EXPECT_EQ(apic.sink.pictures[0].substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_TRUE(apic.sink.lyrics_bytes.empty());  // its Lyrics3v2 block has no LYR field

  // MediaMonkey put the same images into its MP3 and its WMA file (the WMA's
  // further pictures live in the header extension, which is not read).
  const ReadResult mp3 = ReadPath(DataFile("tags/mediamonkey-3apic-uslt.mp3"), 0);
  const ReadResult wma = ReadPath(DataFile("tags/mediamonkey-lyrics-pictures.wma"), 0);
  ASSERT_EQ(mp3.sink.pictures.size(), 3u);
  EXPECT_EQ(mp3.sink.pictures[0].size(), 5806u);
  EXPECT_EQ(mp3.sink.pictures[0].substr(0, 4), "GIF8");
  EXPECT_EQ(mp3.sink.pictures[1].size(), 8550u);
  EXPECT_EQ(mp3.sink.pictures[2].size(), 15692u);
  EXPECT_EQ(mp3.sink.pictures[2].substr(1, 3), "PNG");
  ASSERT_EQ(wma.sink.pictures.size(), 1u);
  EXPECT_TRUE(wma.sink.pictures[0] == mp3.sink.pictures[0]);
  EXPECT_EQ(mp3.id3v1.genre, u"Undefined");  // genre byte 255

  ASSERT_EQ(wma.sink.lyrics_texts.size(), 1u);
  EXPECT_NE(wma.sink.lyrics_texts[0].find(u"\n"), std::u16string::npos);  // two lines
  EXPECT_EQ(wma.sink.lyrics_texts[0].back() == u'\0', false);

  // Its LYR field is there but empty.
  const ReadResult l3 = ReadPath(DataFile("tags/lyrics3v2.mp3"), 0);
  EXPECT_EQ(l3.sink.lyrics_bytes, std::vector<std::string>{""});

  const ReadResult mpc = ReadPath(DataFile("tags/sv7-mediamonkey-tags.mpc"), 0);
  ASSERT_EQ(mpc.sink.lyrics_bytes.size(), 1u);
  EXPECT_NE(mpc.sink.lyrics_bytes[0].find("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace lyravox::test
