/*
 * Loads lyrics through LoadFile, LoadFromTagText and LoadFromTagBytes and compares the Snapshot
 * with the expected tags, lines and stamps. Text is decoded from several encodings, and names not
 * ending in .lrc are refused. Stamps come out sorted by time, each holding the index of its line
 * in the list of distinct lines.
 */
#include <gtest/gtest.h>

#include "io/memory_file_registry.h"
#include "lyrics/lyrics.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using Stamps = std::vector<std::pair<int32_t, int32_t>>;

Stamps StampsOf(const LyricsContent& content) {
  Stamps out;
  for (const auto& s : content.stamps) out.emplace_back(s.time, s.line);
  return out;
}

std::vector<std::string> LinesOf(const LyricsContent& content) {
  std::vector<std::string> out;
  for (const auto& l : content.lines) out.push_back(U8(l));
  return out;
}

class RealWorldLrcTest : public testing::TestWithParam<const char*> {};

TEST_P(RealWorldLrcTest, ParsesToTheSameText) {
  const std::u16string path = U16FromPath(test::DataFile(std::string("lyrics/") + GetParam()));
  Lyrics lyrics;
  ASSERT_TRUE(lyrics.LoadFile(path));
  const LyricsContent c = lyrics.Snapshot();
  EXPECT_EQ(U8(c.title), "月光下的小河");
  EXPECT_EQ(U8(c.artist), "林晓");
  EXPECT_EQ(U8(c.album), "夜色 㐀");
  EXPECT_EQ(U8(c.by), "LyraVox");
  EXPECT_EQ(c.offset, -200);
  EXPECT_EQ(c.path, path);
  EXPECT_TRUE(c.archive.empty());
  EXPECT_EQ(LinesOf(c), (std::vector<std::string>{"月光下的小河", "作词：林晓  作曲：林晓", "风吹过山岗 带走了夏天",
                                                  "我在河边等你 等你回到从前", "星星落在水面上 㐀", ""}));
  EXPECT_EQ(StampsOf(c), (Stamps{{0, 0}, {5200, 1}, {12350, 2}, {18900, 3}, {25470, 4}, {80100, 3}, {90000, 5}}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, RealWorldLrcTest,
                         testing::Values("song-utf8-bom.lrc", "song-utf8.lrc", "song-gb18030.lrc", "song-utf16le.lrc",
                                         "song-utf16be.lrc"));

TEST(LrcFiles, OnlyLrcNamesAreRead) {
  test::TempDir dir;
  const std::string body = "[ti:T]\n[00:01]x\n";
  struct Case {
    const char* name;
    bool read;
  };
  for (const Case& c : {Case{"a.lrc", true}, Case{"b.LRC", true}, Case{"c.Lrc", true}, Case{"d.txt", false},
                        Case{"elrc", false}, Case{"f.lrc.bak", false}}) {
    test::WriteFile(dir / c.name, body);
    Lyrics lyrics;
    LyricsContent old;
    old.title = u"old";
    old.lines = {u"old"};
    old.stamps = {{5, 0, -1}};
    // Earlier content is put in place first, to show that a refused name still clears it.
    lyrics.Assign(old);
    EXPECT_EQ(lyrics.LoadFile(U16FromPath(dir / c.name)), c.read) << c.name;
    EXPECT_EQ(lyrics.StampCount(), c.read ? 1 : 0) << c.name;
    EXPECT_EQ(lyrics.Snapshot().title, c.read ? u"T" : u"") << c.name;
  }
}

TEST(LrcFiles, MissingOrEmptyFiles) {
  test::TempDir dir;
  Lyrics lyrics;
  // A failed load leaves no stamps and no path.
  EXPECT_FALSE(lyrics.LoadFile(U16FromPath(dir / "missing.lrc")));
  EXPECT_EQ(lyrics.StampCount(), 0);
  EXPECT_TRUE(lyrics.Snapshot().path.empty());
  test::WriteFile(dir / "empty.lrc", "");
  // An empty file is a successful load of nothing.
  EXPECT_TRUE(lyrics.LoadFile(U16FromPath(dir / "empty.lrc")));
  EXPECT_EQ(lyrics.StampCount(), 0);
}

TEST(LrcFiles, TooLongLineEndsTheReadingAndKeepsWhatCameBefore) {
  test::TempDir dir;
  test::WriteFile(dir / "long.lrc", "[00:05]b\r\n[00:01]a\r\n[00:09]" + std::string(9000, 'x') + "\r\n[00:03]c\r\n");
  Lyrics lyrics;
  ASSERT_TRUE(lyrics.LoadFile(U16FromPath(dir / "long.lrc")));
  const LyricsContent c = lyrics.Snapshot();
  // The 9000-character line stops reading: the lines before it are kept and sorted, the line after
  // it is lost, and the load still succeeds.
  EXPECT_EQ(LinesOf(c), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(StampsOf(c), (Stamps{{1000, 1}, {5000, 0}}));
}

TEST(LrcFiles, GarbageDoesNotUpsetTheParser) {
  test::TempDir dir;
  std::string junk;
  // Twenty thousand bytes cycled from a short fixed alphabet; only the bounds of each stamp's line
  // index are checked.
  for (int i = 0; i < 20000; ++i) junk.push_back(static_cast<char>("[]:.0123456789\n\xff\xfe" "\x00" "a"[(i * 7919) % 19]));
  test::WriteFile(dir / "junk.lrc", junk);
  Lyrics lyrics;
  EXPECT_TRUE(lyrics.LoadFile(U16FromPath(dir / "junk.lrc")));
  const LyricsContent c = lyrics.Snapshot();
  for (const auto& s : c.stamps) EXPECT_LT(static_cast<size_t>(s.line), c.lines.size());
}

TEST(LrcFiles, ArchiveMember) {
  Lyrics lyrics;
  const std::u16string zip = U16FromPath(test::DataFile("lyrics/album.zip"));
  // The member path is looked up inside the archive, and the content records both the archive and
  // the member.
  ASSERT_TRUE(lyrics.LoadFile(u"CD1/lrc/track01.lrc", zip));
  const LyricsContent c = lyrics.Snapshot();
  EXPECT_EQ(LinesOf(c), std::vector<std::string>{"inside the archive"});
  EXPECT_EQ(c.archive, zip);
  EXPECT_EQ(c.path, u"CD1/lrc/track01.lrc");
  EXPECT_FALSE(lyrics.LoadFile(u"CD1/lrc/none.lrc", zip));
}

TEST(LrcFiles, LyricsFromTagText) {
  Lyrics lyrics;
  const std::u16string text = u"[ti:标题]\r\n[00:02]第二\r\n[00:01]第一\r\n";
  // The length includes the trailing NUL, and the lines still come out without it.
  std::u16string with_terminator = text + u'\0';
  ASSERT_TRUE(lyrics.LoadFromTagText(with_terminator.data(), with_terminator.size()));
  const LyricsContent c = lyrics.Snapshot();
  EXPECT_EQ(U8(c.title), "标题");
  EXPECT_EQ(LinesOf(c), (std::vector<std::string>{"第二", "第一"}));
  EXPECT_EQ(StampsOf(c), (Stamps{{1000, 1}, {2000, 0}}));
  // Tag lyrics get a fixed file name as their path, yet nothing is left registered under that
  // name.
  EXPECT_EQ(c.path, u"LYRAVOX.LRC");
  EXPECT_FALSE(MemoryFileRegistry::Find(u"LYRAVOX.LRC"));

  const std::u16string unstamped = u"just some words\r\n[ar:Someone]";
  // Text without stamps still loads, taking its tags and no stamps.
  EXPECT_TRUE(lyrics.LoadFromTagText(unstamped.data(), unstamped.size()));
  EXPECT_EQ(lyrics.StampCount(), 0);
  EXPECT_EQ(U8(lyrics.Snapshot().artist), "Someone");
}

TEST(LrcFiles, LyricsFromTagBytesDetectTheirEncoding) {
  for (const char* name : {"song-gb18030.lrc", "song-utf8.lrc", "song-utf16le.lrc"}) {
    const std::string bytes = test::ReadFile(test::DataFile(std::string("lyrics/") + name));
    Lyrics lyrics;
    // No encoding is given; the same seven stamps come from GB18030, UTF-8 and UTF-16LE bytes.
    ASSERT_TRUE(lyrics.LoadFromTagBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(lyrics.StampCount(), 7) << name;
    EXPECT_EQ(U8(lyrics.LineText(3)), "我在河边等你 等你回到从前") << name;
    EXPECT_FALSE(MemoryFileRegistry::Find(u"LYRAVOX.LRC"));
  }
}

}  // namespace
}  // namespace lyravox
