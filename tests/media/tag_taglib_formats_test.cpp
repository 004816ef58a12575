// The formats whose tags TagLib reads for the program (MP4, Opus, Speex, Ogg
// FLAC, WAV, AIFF, DSF), the covers and comments of FLAC and Ogg Vorbis, and
// the genre names of ID3v2. Generated files carry the same texts everywhere;
// real files come from other tag libraries' test data.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include "io/memory_file_registry.h"
#include "media/genre_table.h"
#include "media/tag_reader.h"
#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

struct Expected {
  const char16_t* title;
  const char16_t* artist;
  const char16_t* album;
  const char16_t* genre;
  const char16_t* comment;
  int year, track, total;
  uint32_t flag;
  bool timed;  // a length is known
};

// What make.sh's tags_meta gives each generated file.
constexpr Expected kGenerated = {u"标题 T", u"Artist A", u"Album B", u"Jazz", u"Comment C", 2003, 4, 9, 0, true};

Expected With(Expected e, uint32_t flag) {
  e.flag = flag;
  return e;
}

TEST(TagLibFormats, MergedFieldsOfEveryFormat) {
  struct Case {
    fs::path file;
    Expected want;
  };
  Expected info_wav = kGenerated;
  info_wav.total = 0;  // RIFF INFO has no total
  Expected aiff = kGenerated;
  aiff.comment = u"";  // ffmpeg writes no COMM into an AIFF's ID3 chunk
  const Case cases[] = {
      {Generated("tags.m4a"), With(kGenerated, kFlagEmbeddedPicture)},
      {Generated("tags_faststart.m4a"), With(kGenerated, kFlagEmbeddedPicture)},
      {Generated("tags.opus"), With(kGenerated, kFlagEmbeddedPicture | kFlagEmbeddedLyrics)},
      {Generated("tags.spx"), kGenerated},
      {Generated("tags.oga"), [] {
         Expected e = kGenerated;
         e.timed = false;  // TagLib gives an Ogg FLAC stream no length
         return e;
       }()},
      {Generated("tags_info.wav"), info_wav},
      {Generated("tags.aiff"), aiff},
      // The ID3 chunk wins over LIST/INFO, which says "piman, jzig".
      {DataFile("tags/id3v23-and-info.wav"),
       {u"Silence", u"piman / jzig", u"Quod Libet Test Data", u"Silence", u"", 2004, 2, 10, kFlagEmbeddedPicture,
        true}},
      {DataFile("tags/id3-chunk.dsf"), {u"DSF title", u"", u"", u"", u"", 0, 0, 0, 0, true}},
      {DataFile("tags/ilst-is-last.m4a"),
       {u"Intro", u"Pearl Jam", u"1995-03-22 Brisbane, Australia - Entertainment Centre", u"", u"", 1995, 1, 0,
        kFlagEmbeddedPicture, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ReadResult r = ReadPath(c.file, 0);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.item.title, c.want.title);
    EXPECT_EQ(r.item.artist, c.want.artist);
    EXPECT_EQ(r.item.album, c.want.album);
    EXPECT_EQ(r.item.genre, c.want.genre);
    EXPECT_EQ(r.item.comment, c.want.comment);
    EXPECT_EQ(r.item.year, c.want.year);
    EXPECT_EQ(r.item.track_index, c.want.track);
    EXPECT_EQ(r.item.track_total, c.want.total);
    EXPECT_EQ(r.item.flag, c.want.flag);
    EXPECT_EQ(r.item.time >= 0, c.want.timed);
  }
}

// TagLib as the reference: the texts and numbers it gives through its common
// interface are ours too (the single records, before any merging).
TEST(TagLibFormats, RecordsReadLikeTagLib) {
  struct Case {
    fs::path file;
    TrackTags ReadResult::*record;
  };
  const Case cases[] = {
      {Generated("tags.m4a"), &ReadResult::mp4},        {Generated("tags_faststart.m4a"), &ReadResult::mp4},
      {Generated("tags.opus"), &ReadResult::ogg},       {Generated("tags.spx"), &ReadResult::ogg},
      {Generated("tags.oga"), &ReadResult::ogg},        {Generated("tags.aiff"), &ReadResult::id3v2},
      {Generated("tags_info.wav"), &ReadResult::riff},  {DataFile("tags/ilst-is-last.m4a"), &ReadResult::mp4},
      {DataFile("tags/gnre-only.m4a"), &ReadResult::mp4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    TagLib::FileRef reference(c.file.c_str());
    ASSERT_FALSE(reference.isNull());
    // TagLib 1's WAV file gives its ID3v2 tag as its tag; INFO on request.
    TagLib::RIFF::WAV::File wav(c.file.c_str());
    const TagLib::Tag* tag = c.record == &ReadResult::riff ? wav.InfoTag() : reference.tag();
    const ReadResult read = ReadPath(c.file, 0);
    const TrackTags& ours = read.*c.record;
    EXPECT_EQ(U8(ours.title), tag->title().to8Bit(true));
    EXPECT_EQ(U8(ours.artist), tag->artist().to8Bit(true));
    EXPECT_EQ(U8(ours.album), tag->album().to8Bit(true));
    EXPECT_EQ(U8(ours.genre), tag->genre().to8Bit(true));
    EXPECT_EQ(U8(ours.comment), tag->comment().to8Bit(true));
    EXPECT_EQ(ours.year, static_cast<int>(tag->year()));
    EXPECT_EQ(ours.track_index, static_cast<int>(tag->track()));
  }
}

TEST(TagLibFormats, EmbeddedContentGoesToTheSink) {
  const std::string cover = ReadFile(Generated("tags_cover.png"));
  for (const char* name : {"tags.m4a", "tags_faststart.m4a", "tags.opus", "tags_picture.flac", "tags_picture.ogg"}) {
    SCOPED_TRACE(name);
    const ReadResult r = ReadPath(Generated(name), 0);
    EXPECT_EQ(r.sink.pictures, std::vector<std::string>{cover});
    EXPECT_TRUE(r.item.flag & kFlagEmbeddedPicture);
  }
  // An Opus LYRICS comment, through TagLib, as text.
  EXPECT_EQ(ReadPath(Generated("tags.opus"), 0).sink.lyrics_texts, std::vector<std::u16string>{u"[00:01.00]la"});
}

TEST(TagLibFormats, CommentsTotalsAndGenreNumbers) {
  struct Case {
    fs::path file;
    const char16_t* comment;
    int track, total;
    const char16_t* genre;
  };
  const Case cases[] = {
      {Generated("tags_picture.flac"), u"Flac Description", 3, 7, u""},  // DESCRIPTION, TRACKTOTAL
      {Generated("tags_picture.ogg"), u"Ogg Comment", 5, 8, u""},        // COMMENT, "5/8"
      {Generated("tags_v2.mp3"), u"", 3, 12, u""},                       // TRCK "3/12"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ReadResult r = ReadPath(c.file, 2);
    EXPECT_EQ(r.item.comment, c.comment);
    EXPECT_EQ(r.item.track_index, c.track);
    EXPECT_EQ(r.item.track_total, c.total);
  }
  // "gnre" is an ID3v1 genre number, named by the program's own table. The
  // file holds nothing else, so the merge takes nothing from its record.
  const ReadResult gnre = ReadPath(DataFile("tags/gnre-only.m4a"), 0);
  EXPECT_EQ(gnre.mp4.genre, u"Ska");
  EXPECT_EQ(gnre.item.genre, u"");
}

TEST(TagLibFormats, Id3GenreNames) {
  struct Case {
    const char16_t* raw;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"17", u"Rock"},           {u"(17)", u"Rock"},         {u"(3)Dance Hall", u"Dance Hall"},
      {u"(0)(13)", u"Blues"},     {u"(RX)", u"Remix"},        {u"(CR)", u"Cover"},
      {u"((live)", u"(live)"},    {u"(67)", u"Psychadelic"},  {u"147", u"SynthPop"},
      {u"148", u"148"},           {u"Trip Hop", u"Trip Hop"}, {u"(12", u"(12"},
      {u"", u""},                 {u"1234", u"1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.raw));
    EXPECT_EQ(Id3GenreName(c.raw), c.name);
  }
}

TEST(TagLibFormats, DamagedAndForeignFilesReadNothing) {
  // TagLib's own crash samples, cut files and a non-audio file under each
  // name: opened, nothing read, no crash.
  const std::string m4a = ReadFile(Generated("tags.m4a"));
  const std::string opus = ReadFile(Generated("tags.opus"));
  struct Case {
    const char16_t* name;
    std::string bytes;
  };
  const Case cases[] = {
      {u"cut.m4a", m4a.substr(0, m4a.size() / 3)},
      {u"cut.opus", opus.substr(0, 60)},
      {u"junk.wav", "RIFF\xff\xff\xff\x7fWAVEjunk"},
      {u"junk.aiff", "FORM\x00\x00\x00\x04" "AIFF"},
      {u"junk.dsf", std::string("DSD \x1c\0\0\0\0\0\0\0\xff\xff\xff\xff\0\0\0\0\xff\xff\xff\xff\0\0\0\0", 28)},
      {u"text.m4a", "not an mp4 at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    ScopedMemoryFile file(c.name, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    TrackItem item;
    item.path = c.name;
    ASSERT_TRUE(ReadTags(false, item, nullptr));
    EXPECT_EQ(item.title, u"");
  }
}

}  // namespace
}  // namespace lyravox::test
