// Tag blocks that no tool here writes, built byte by byte: APEv1, Lyrics3v2,
// ASF attributes, ID3v2 picture frames; plus the merge rules on their own.
#include <gtest/gtest.h>

#include "io/text_file_reader.h"
#include "media/ape_tag.h"
#include "media/genre_table.h"
#include "media/id3v2_pictures.h"
#include "media/tag_reader.h"
#include "platform/text/encoding.h"
#include "tests/media/tag_test_util.h"

namespace lyravox::test {
namespace {

// The generated MP3 without its ID3v1 tag, so each test chooses exactly which blocks end the file.
std::string PlainMp3() { return WithoutTrailingId3v1(ReadFile(Generated("tags_v1.mp3"))); }

std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }
std::string Str(std::span<const uint8_t> s) { return {reinterpret_cast<const char*>(s.data()), s.size()}; }

// The table holds 148 names, for indices 0 to 147. Any index outside that range gives an empty
// string, whether it is too large or negative.
TEST(GenreTable, HasTheNamesInOrder) {
  EXPECT_EQ(kGenreNames.size(), 148u);
  EXPECT_EQ(GenreName(0), u"Blues");
  EXPECT_EQ(GenreName(67), u"Psychadelic");
  EXPECT_EQ(GenreName(79), u"Hard Rock");
  EXPECT_EQ(GenreName(140), u"Contemporary C");
  EXPECT_EQ(GenreName(147), u"SynthPop");
  EXPECT_EQ(GenreName(148), u"");
  EXPECT_EQ(GenreName(-1), u"");
}

TEST(MergeTags, OrderOneCharacterRuleAndFlags) {
  TrackTags first, second, third;
  first.title = u"T";
  first.artist = u"a";
  first.year = 1990;
  first.time = 10;
  first.flag = kFlagEmbeddedPicture | kFlagLyricDownloadTried;
  second.title = u"Second";
  second.genre = u"Pop";
  second.time = 20;
  third.title = u"Third";
  third.comment = u"c";
  third.year = 2000;
  third.track_total = 3;
  // The records are passed in order, and the null entry is skipped. The expected values show how
  // they combine. An earlier record's value wins over a later one's (Second, not Third). The first
  // record, whose title is a single character, contributes no text, year or time. Its
  // embedded-picture bit still reaches the result, but its download-tried bit does not.
  const TrackTags* order[] = {&first, nullptr, &second, &third};
  TrackTags into;
  MergeTags(into, order, 4);
  EXPECT_EQ(into.title, u"Second");
  EXPECT_EQ(into.artist, u"");  // "a" came from a record that gives nothing
  EXPECT_EQ(into.genre, u"Pop");
  EXPECT_EQ(into.comment, u"c");
  EXPECT_EQ(into.year, 2000);
  EXPECT_EQ(into.track_total, 3);
  EXPECT_EQ(into.time, 20);
  EXPECT_EQ(into.flag, kFlagEmbeddedPicture);  // only the lyrics and picture bits travel
  into.title = u"\x01\t x \r\n";
  // Control characters and white space are cut from both ends, so "\x01\t x \r\n" becomes "x".
  TrimTagTexts(into);
  EXPECT_EQ(into.title, u"x");
}

TEST(ApeTag, ApeV1RecordIsResetButSinkAndId3v1Stay) {
  TempDir dir;
  WriteFile(dir / "v1.mp3", PlainMp3() + ApeTagBytes({{"Title", "Ape One"}, {"Artist", "Someone"}, {"Lyrics", "ly"}},
                                                      1000, false) +
                                Id3v1Bytes("Old Title", "Old Artist", "Old Album", 17));
  // The APE tag here is version 1000. Its record is reset to empty with no flags, yet its lyrics
  // item still reaches the sink. The merged item then takes its title from ID3v1, and ID3v1 genre
  // 17 reads as Rock.
  const ReadResult r = ReadPath(dir / "v1.mp3", 0);
  EXPECT_EQ(r.ape.title, u"");
  EXPECT_EQ(r.ape.flag, 0u);
  EXPECT_EQ(r.sink.lyrics_bytes, std::vector<std::string>{"ly"});
  EXPECT_EQ(r.id3v1.title, u"Old Title");
  EXPECT_EQ(r.id3v1.genre, u"Rock");
  EXPECT_EQ(r.item.title, u"Old Title");
}

TEST(ApeTag, MonkeysAudioKeepsApeV1AndTakesLengthFromHeader) {
  TempDir dir;
  const std::string header = ReadFile(DataFile("tags/mac396-header-only.ape"));
  WriteFile(dir / "a.ape", header + ApeTagBytes({{"Title", "Monkey"}, {"Album", "Jungle"}}, 1000, false));
  const ReadResult r = ReadPath(dir / "a.ape", 0);
  EXPECT_EQ(r.ape.title, u"Monkey");
  // 162496 blocks × 1000 / 44100 is 3684.7, which is truncated to 3684 ms.
  EXPECT_EQ(r.ape.time, 3684);  // 162496 blocks at 44100 Hz
  EXPECT_EQ(r.item.title, u"Monkey");
  EXPECT_EQ(r.item.time, 3684);
}

// Each case that fits agrees with ((frames - 1) × blocks per frame + final blocks) × 1000 / rate.
// modern(3, 1000, 500, 1000) gives 2500 blocks at 1000 Hz, which is 2500 ms. old(2, 1000, 44100)
// gives 294912 + 1000 = 295912 blocks, which is 6710 ms. When the block count, the product or the
// 32-bit millisecond result overflows, the time comes back as -1.
TEST(ApeTag, MonkeysAudioLengthBeyondMillisecondsIsUnknown) {
  // Header fields: frames, blocks per frame, final frame blocks, sample rate.
  auto modern = [](uint32_t frames, uint32_t per_frame, uint32_t final_blocks, uint32_t rate) {
    std::string d = "MAC " + Le16Bytes(3990) + std::string(2, '\0') + Le32Bytes(52) + std::string(40, '\0');
    return d + Le16Bytes(2000) + Le16Bytes(0) + Le32Bytes(per_frame) + Le32Bytes(final_blocks) + Le32Bytes(frames) +
           Le16Bytes(16) + Le16Bytes(2) + Le32Bytes(rate);
  };
  auto old = [](uint32_t frames, uint32_t final_blocks, uint32_t rate) {  // 3.95: 294912 blocks per frame
    return "MAC " + Le16Bytes(3950) + Le16Bytes(2000) + Le16Bytes(0) + Le16Bytes(2) + Le32Bytes(rate) +
           std::string(8, '\0') + Le32Bytes(frames) + Le32Bytes(final_blocks);
  };
  struct Case {
    const char* name;
    std::string header;
    int time;
  };
  const Case cases[] = {
      {"fits", modern(3, 1000, 500, 1000), 2500},
      {"old header fits", old(2, 1000, 44100), 6710},
      {"block count overflows", modern(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 44100), -1},
      {"milliseconds overflow", modern(0xFFFFFFFF, 0x7FFFFFFF, 0, 44100), -1},
      {"longer than 32-bit milliseconds", modern(0xFFFFFFFF, 1000, 0, 1), -1},
      {"old header, longer than 32-bit milliseconds", old(0xFFFFFFFF, 0, 1), -1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "a.ape", c.header + std::string(64, '\0'));
    EXPECT_EQ(ReadPath(dir / "a.ape", 0).ape.time, c.time);
  }
}

// Analyze reads the tag from the end of the file, and a bad item ends the item list while the
// items before it are kept. HasApeTag stays true in every case. A count of five million items
// still yields just the two items that are present, so the walk stops where the item data ends.
TEST(ApeTag, ItemListRules) {
  struct Case {
    const char* name;
    std::string tag;
    std::vector<std::string> keys;
  };
  const std::string good = ApeTagBytes({{"Title", "t"}, {"Artist", "a"}});
  std::string bad_key = ApeTagBytes({{"Title", "t"}, {std::string("Bad\x01Key"), "v"}, {"Album", "b"}});
  // The second item's key runs to the end of the items without a zero byte.
  const std::string no_terminator =
      ApeTagFromBody(ApeItemsBody({{"Title", "t"}}) + Le32Bytes(1) + Le32Bytes(0) + "KEYWITHOUTEND", 2, 2000, false);
  const std::string many = ApeTagBytes({{"Title", "t"}, {"Genre", "g"}}, 2000, true, 5000000);
  std::string long_value = ApeTagBytes({{"Title", "t"}, {"Album", "b"}});
  // The second value claims more bytes than the tag holds.
  long_value.replace(32 + 4 + 4 + 6 + 1, 4, Le32Bytes(0x7FFFFFF0));
  const Case cases[] = {
      {"good", good, {"Title", "Artist"}},
      {"non-printable key stops the list", bad_key, {"Title"}},
      {"key without terminator", no_terminator, {"Title"}},
      {"item count in the millions", many, {"Title", "Genre"}},
      {"value past the end", long_value, {"Title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "x.mp3", PlainMp3() + c.tag);
    TextFileReader file;
    ASSERT_TRUE(file.Open(U16((dir / "x.mp3").string())));
    ApeTag tag;
    tag.Analyze(file);
    EXPECT_TRUE(tag.HasApeTag());
    std::vector<std::string> keys;
    for (const auto& item : tag.Items()) keys.push_back(item.key);
    EXPECT_EQ(keys, c.keys);
  }
}

// An APE footer counts only when it ends the file or sits right before Lyrics3v2, ID3v1 or both. A
// gap of ten bytes before ID3v1 hides it. A Lyrics3v2 block with a broken size also hides it,
// because then that block is not recognised.
TEST(ApeTag, WhereTheFooterIsLookedFor) {
  const std::string ape = ApeTagBytes({{"Title", "Found"}, {"Artist", "Ape"}});
  const std::string v1 = Id3v1Bytes("V1", "V1 Artist", "", 0);
  struct Case {
    const char* name;
    std::string tail;
    bool found;
  };
  const Case cases[] = {
      {"at the end", ape, true},
      {"before ID3v1", ape + v1, true},
      {"before Lyrics3v2 at the end", ape + Lyrics3v2Bytes("x"), true},
      {"before Lyrics3v2 and ID3v1", ape + Lyrics3v2Bytes("x") + v1, true},
      {"apart from the ID3v1 tag", ape + std::string(10, ' ') + v1, false},
      {"Lyrics3v2 with bad size digits", ape + [] {
         std::string l = Lyrics3v2Bytes("x");
         // Counted from the end, the nine-byte end marker comes last and the six size digits sit
         // before it, so position size - 10 is the last size digit.
         l[l.size() - 10] = 'x';
         return l;
       }(), false},
      {"tag size past the start of the file", [&] {
         std::string t = ape;
         // The size field starts 12 bytes into the 32-byte footer, which is 20 bytes from the end.
         // A size larger than the file makes the tag unusable.
         t.replace(t.size() - 20, 4, Le32Bytes(0x7FFFFFFF));
         return t;
       }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "x.mp3", PlainMp3() + c.tail);
    const ReadResult r = ReadPath(dir / "x.mp3", 0);
    EXPECT_EQ(r.ape.title, c.found ? u"Found" : u"");
  }
}

TEST(ApeTag, Id3v1ItemsFromTheBlock) {
  TempDir dir;
  std::string v1 = Id3v1Bytes("Title  ", "Artist", "Album", 255, 7);
  // In an ID3v1 block, 3 marker bytes and three 30-byte fields put the year at 93 and the comment
  // at 97.
  v1.replace(93, 4, "1987");
  v1.replace(97, 7, "Comment");
  WriteFile(dir / "x.tta", std::string(200, 'x') + v1);  // not an MPEG file: only the tag object reads it
  const ReadResult r = ReadPath(dir / "x.tta", 4);
  EXPECT_EQ(r.id3v1.title, u"Title");  // trailing blanks cut by the tag object
  EXPECT_EQ(r.id3v1.artist, u"Artist");
  EXPECT_EQ(r.id3v1.album, u"Album");
  EXPECT_EQ(r.id3v1.comment, u"Comment");
  EXPECT_EQ(r.id3v1.year, 1987);
  EXPECT_EQ(r.id3v1.track_index, 7);
  // The genre byte 255 is outside the name table and reads as Undefined.
  EXPECT_EQ(r.id3v1.genre, u"Undefined");
}

TEST(Lyrics3v2, AtTheEndOrBeforeId3v1) {
  struct Case {
    const char* name;
    std::string tail;
    bool lyrics;
  };
  const std::string block = Lyrics3v2Bytes("[00:02.00]line");
  std::string bad_field = block;
  // The five size digits follow the three-letter field id.
  bad_field.replace(bad_field.find("LYR") + 3, 5, "99999");
  std::string no_begin = block;
  no_begin[0] = 'X';
  std::string huge = block;
  // The six size digits start 15 bytes from the end, just before the nine-byte end marker. All
  // nine-s claims a block larger than the file.
  huge.replace(huge.size() - 15, 6, "999999");
  const Case cases[] = {
      {"at the end", block, true},
      {"before ID3v1", block + Id3v1Bytes("t", "a", "b"), true},
      {"without LYR field", Lyrics3v2Bytes(""), false},
      {"field size past the block", bad_field, false},
      {"missing LYRICSBEGIN", no_begin, false},
      {"size past the start of the file", huge, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "x.mp3", PlainMp3() + c.tail);
    const ReadResult r = ReadPath(dir / "x.mp3", 0);
    EXPECT_EQ(r.item.flag & kFlagEmbeddedLyrics, c.lyrics ? kFlagEmbeddedLyrics : 0u);
    EXPECT_EQ(r.sink.lyrics_bytes,
              c.lyrics ? std::vector<std::string>{"[00:02.00]line"} : std::vector<std::string>{});
  }
}

// Builds a WM/Picture value: a type byte, the 32-bit image size, the MIME type and the description
// in UTF-16, then the image itself.
std::string PictureValue(const std::string& image) {
  return B("\x03") + Le32Bytes(static_cast<uint32_t>(image.size())) + Utf16Le(u"image/png") +
         Utf16Le(u"cover") + image;
}

TEST(AsfHeader, AttributesOfEveryValueType) {
  const std::string image = ReadFile(Generated("tags_cover.png"));
  // Attribute types 0 to 5 all appear, and each value is sized to match its type. The two extra
  // objects must be stepped over without disturbing what is read around them.
  const std::string asf = AsfHeader({
      AsfContentDescription(u"标题", u"Author", u"说明"),
      AsfObject(std::string(16, 'u'), std::string(40, 'z')),  // an object nobody reads
      AsfExtendedContent({
          {u"WM/AlbumTitle", 0, Utf16Le(u"Album")},
          {u"WM/Genre", 0, Utf16Le(u"Jazz")},
          {u"WM/AlbumArtist", 0, Utf16Le(u"Album Artist")},
          {u"WM/Year", 3, Le32Bytes(1999)},
          {u"WM/Track", 3, Le32Bytes(4)},
          {u"WM/TrackNumber", 3, Le32Bytes(9)},
          {u"WM/Lyrics", 0, Utf16Le(u"第一行\r\nline 2")},
          {u"WM/Picture", 1, PictureValue(image)},
          {u"Flag", 2, Le32Bytes(1)},
          {u"Big", 4, Le64Bytes(1ull << 40)},
          {u"Small", 5, Le16Bytes(7)},
      }),
  });
  TempDir dir;
  WriteFile(dir / "x.wma", asf);
  const ReadResult r = ReadPath(dir / "x.wma", 0);
  EXPECT_EQ(r.wma.title, u"标题");
  EXPECT_EQ(r.wma.artist, u"Author");  // the content description's author wins over the album artist
  EXPECT_EQ(r.wma.album, u"Album");
  EXPECT_EQ(r.wma.genre, u"Jazz");
  EXPECT_EQ(r.wma.comment, u"说明");  // the content description's description
  EXPECT_EQ(r.wma.year, 1999);
  // WM/Track 4 counts from 0, so the track index is 5. The WM/TrackNumber that follows does not
  // change it.
  EXPECT_EQ(r.wma.track_index, 5);  // WM/Track counts from 0; WM/TrackNumber came too late
  EXPECT_EQ(r.wma.flag, kFlagEmbeddedLyrics | kFlagEmbeddedPicture);
  EXPECT_EQ(r.sink.lyrics_texts, std::vector<std::u16string>{u"第一行\r\nline 2"});
  EXPECT_EQ(r.sink.pictures, std::vector<std::string>{image});
  EXPECT_EQ(r.item.title, u"标题");
}

TEST(AsfHeader, DamagedHeadersKeepWhatWasRead) {
  const std::string content = AsfContentDescription(u"Kept Title", u"Kept Artist");
  const std::string ext = AsfExtendedContent({{u"WM/AlbumTitle", 0, Utf16Le(u"Kept Album")}});
  std::string zero_size = AsfObject(std::string(16, 'q'), "");
  // The 8-byte object size follows the 16-byte id. Zero here, or a size past the file, stops the
  // walk before the extended content, so only the album is lost.
  zero_size.replace(16, 8, Le64Bytes(0));
  std::string beyond = AsfObject(std::string(16, 'q'), "abc");
  beyond.replace(16, 8, Le64Bytes(1ull << 40));
  std::string name_too_long = AsfExtendedContent({{u"WM/AlbumTitle", 0, Utf16Le(u"x")}});
  // After the 24-byte object header and the 2-byte descriptor count, this overwrites the first
  // name's length with a value far past the object.
  name_too_long.replace(24 + 2, 2, Le16Bytes(0xFFFF));
  struct Case {
    const char* name;
    std::string file;
    const char16_t* album;
  };
  const Case cases[] = {
      {"object size zero", AsfHeader({content, zero_size, ext}), u""},
      {"object size beyond the file", AsfHeader({content, beyond, ext}), u""},
      {"object count in the millions", AsfHeader({content, ext}, 4000000), u"Kept Album"},
      {"descriptor count in the millions",
       AsfHeader({content, AsfExtendedContent({{u"WM/AlbumTitle", 0, Utf16Le(u"Kept Album")}}, 60000)}),
       u"Kept Album"},
      {"name length beyond the object", AsfHeader({content, name_too_long}), u""},
      {"cut in the middle", AsfHeader({content, ext}).substr(0, 30 + content.size() + 40), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "x.wma", c.file);
    const ReadResult r = ReadPath(dir / "x.wma", 0);
    EXPECT_EQ(r.wma.title, u"Kept Title");
    EXPECT_EQ(r.wma.artist, u"Kept Artist");
    EXPECT_EQ(r.wma.album, c.album);
  }
}

TEST(Id3v2Pictures, ImageAfterTheSkipRules) {
  struct Case {
    const char* name;
    std::string body;
    int mime_bytes;
    std::string image;
  };
  const std::string img = B("\x89PNG\r\n\x1a\n\x00\x00rest");
  // ApicImage skips the encoding byte, then the MIME type (up to its zero, or exactly mime_bytes
  // bytes for the ID3v2.2 format), then the picture type and the description, which ends in one
  // zero for Latin-1 or UTF-8 and in two zeros for UTF-16. The rest is the image. A missing
  // terminator, or an empty body, gives an empty image.
  const Case cases[] = {
      {"latin-1 description", B("\0image/png\0\x03" "desc\0") + img, 0, img},
      {"UTF-16 with BOM", B("\x01image/png\0\x03\xFF\xFE" "A\0\0\0") + img, 0, img},
      {"UTF-16 with BOM, big-endian", B("\x01image/png\0\x03\xFE\xFF\0A\0\0") + img, 0, img},
      {"UTF-16BE without BOM", B("\x02image/png\0\x03\0A\0\0") + img, 0, img},
      {"empty UTF-16 description", B("\x01image/png\0\x00\0\0") + img, 0, img},
      {"UTF-8 description", B("\x03image/jpeg\0\x00\xE5\xB0\x81\0") + img, 0, img},
      {"ID3v2.2 image format", B("\0PNG\x03\0") + img, 3, img},
      {"no MIME terminator", B("\0image/png"), 0, ""},
      {"no description terminator", B("\x01image/png\0\x03\xFF\xFE" "A\0"), 0, ""},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Str(ApicImage(Span(c.body), c.mime_bytes)), c.image);
  }
}

std::string Synchsafe(uint32_t v) {
  // Each byte holds 7 bits, with the high bit clear, most significant group first.
  return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F), static_cast<char>((v >> 7) & 0x7F),
          static_cast<char>(v & 0x7F)};
}
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Unsynchronisation as tag writers apply it: a zero goes after each FF that
// is followed by 00, by E0 or above, or by the end.
std::string Unsynchronise(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    const bool ff = static_cast<uint8_t>(in[i]) == 0xFF;
    if (ff && (i + 1 == in.size() || in[i + 1] == '\0' || static_cast<uint8_t>(in[i + 1]) >= 0xE0)) out += '\0';
  }
  return out;
}
std::string Tag(int major, uint8_t flags, const std::string& frames) {
  // Builds a 10-byte header with a zero revision and a synchsafe size, followed by the frames.
  return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
         Synchsafe(static_cast<uint32_t>(frames.size())) + frames;
}

TEST(Id3v2Pictures, FramesOfEachVersion) {
  const std::string img = B("\xFF\xD8\xFF\xE0 jpeg \xFF\x00 data");
  const std::string apic = B("\0image/jpeg\0\x03\0") + img;
  std::string unsynced;
  // Puts a zero after every FF, which is the unsynchronisation a v2.4 frame reverses for itself.
  for (size_t i = 0; i < apic.size(); ++i) {
    unsynced += apic[i];
    if (static_cast<uint8_t>(apic[i]) == 0xFF) unsynced += '\0';
  }
  const std::string text = std::string("TIT2") + Be32(3) + B("\0\0") + B("\0ab");
  const std::string pic22 = B("\0JPG\x03\0") + img;
  // v2.3 frame sizes are plain big-endian, while v4 uses a synchsafe size. The second flag byte
  // takes the format flags.
  auto v3 = [](const std::string& body, uint8_t fmt = 0) {
    return std::string("APIC") + Be32(static_cast<uint32_t>(body.size())) + '\0' + static_cast<char>(fmt) + body;
  };
  auto v4 = [](const std::string& body, uint8_t fmt = 0) {
    return std::string("APIC") + Synchsafe(static_cast<uint32_t>(body.size())) + '\0' + static_cast<char>(fmt) + body;
  };
  struct Case {
    const char* name;
    std::string tag;
    size_t pictures;
  };
  std::string oversized = v3(apic);
  // The frame now claims more bytes than the tag holds, so no picture is given.
  oversized.replace(4, 4, Be32(1000000));
  // ForEachId3v2Picture calls back once per image found. A compressed frame is skipped. A grouped
  // frame loses its group byte "G" before the image is read. The 255 FF bytes make whole-tag
  // unsynchronisation insert zeros ahead of the next frame header, so that header is only found in
  // the restored bytes. A frame id that is not a valid id ends the walk.
  const Case cases[] = {
      {"v2.3 after a text frame", Tag(3, 0, text + v3(apic) + std::string(20, '\0')), 1},
      {"v2.3 two pictures", Tag(3, 0, v3(apic) + v3(apic)), 2},
      {"v2.3 grouped", Tag(3, 0, v3("G" + apic, 0x20)), 1},
      {"v2.3 compressed is left out", Tag(3, 0, v3(apic, 0x80) + v3(apic)), 1},
      {"v2.3 whole-tag unsynchronisation", Tag(3, 0x80, Unsynchronise(v3(apic))), 1},
      {"v2.3 unsynchronised frame header after a 255-byte frame",
       Tag(3, 0x80, Unsynchronise(std::string("TXXX") + Be32(255) + B("\0\0") + std::string(255, '\xFF') + v3(apic))), 1},
      {"v2.2 whole-tag unsynchronisation",
       Tag(2, 0x80, Unsynchronise(B("PIC\0\0") + static_cast<char>(pic22.size()) + pic22)), 1},
      {"v2.4 unsynchronised frame with data length", Tag(4, 0, v4(Synchsafe(apic.size()) + unsynced, 0x03)), 1},
      {"v2.4 extended header", Tag(4, 0x40, Synchsafe(6) + B("\x01\0") + v4(apic)), 1},
      {"v2.2 PIC", Tag(2, 0, B("PIC\0\0") + static_cast<char>(pic22.size()) + pic22), 1},
      {"frame larger than the tag", Tag(3, 0, oversized), 0},
      {"junk frame id ends the walk", Tag(3, 0, std::string("ap!c") + v3(apic)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    ForEachId3v2Picture(Span(c.tag), [&](std::span<const uint8_t> image) { got.push_back(Str(image)); });
    EXPECT_EQ(got, std::vector<std::string>(c.pictures, img));
  }
}

}  // namespace
}  // namespace lyravox::test
