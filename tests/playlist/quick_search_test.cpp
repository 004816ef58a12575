#include <gtest/gtest.h>

#include <vector>

#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "playlist/quick_search.h"

namespace lyravox {
namespace {

uint32_t Bit(char letter) { return 1u << (letter - 'A'); }

TEST(PinyinTable, EveryReadingHasItsInitial) {
  EXPECT_EQ(PinyinInitials(u'大'), Bit('D') | Bit('T'));
  EXPECT_EQ(PinyinInitials(u'长'), Bit('C') | Bit('Z'));
  EXPECT_EQ(PinyinInitials(u'重'), Bit('C') | Bit('T') | Bit('Z'));
  EXPECT_EQ(PinyinInitials(u'乐'), Bit('L') | Bit('Y'));
  EXPECT_EQ(PinyinInitials(u'中'), Bit('Z'));
  EXPECT_EQ(PinyinInitials(u'A'), 0u);
  EXPECT_EQ(PinyinInitials(u'〇'), 0u);  // outside U+4E00..U+9FA5
  int with_bits = 0;
  for (int c = 0; c < 0x10000; ++c) {
    if (!PinyinInitials(static_cast<char16_t>(c))) continue;
    ++with_bits;
    EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FA5) << std::hex << c;
    EXPECT_EQ(PinyinInitials(static_cast<char16_t>(c)) >> 26, 0u);
  }
  EXPECT_GT(with_bits, 20800);
}

TEST(QuickSearch, Normalise) {
  struct {
    const char* text;
    const char* expect;
  } cases[] = {
      {"(Live)", "LIVE"},
      {"a-b c_d", "ABCD"},
      {"《東方紅》【現場】", "东方红现场"},
      {"ｈｅｌｌｏ！，。", "ｈｅｌｌｏ"},  // full-width letters are not folded
      {"`~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/? \u3000", ""},
      {"Ünïcode", "ÜNïCODE"},  // only a-z are folded
  };
  for (const auto& c : cases) EXPECT_EQ(U8(NormaliseForSearch(U16(c.text))), c.expect) << c.text;
}

TEST(QuickSearch, PunctuationSharedWithLyricQueries) {
  for (char16_t c : std::u16string_view(u"!/?`~（）！～＿。《》〖〗【】『』")) EXPECT_TRUE(IsSearchPunctuation(c)) << int(c);
  // Blanks are dropped by the search itself, not as punctuation.
  for (char16_t c : std::u16string_view(u" \u3000a0Zｚ０\x7F\uFF00\uFF5F、中\x1F")) EXPECT_FALSE(IsSearchPunctuation(c)) << int(c);
}

TEST(QuickSearch, MatchesQuery) {
  struct {
    const char* text;
    const char* query;
    bool expect;
  } cases[] = {
      {"乐园 - 歌手", "LY", true},
      {"Only Lyrics", "ly", true},
      {"我爱中国", "ZG", true},
      {"我爱中国", "Z国", true},
      {"我爱中国", "zg", true},
      {"我爱中国", "GZ", false},
      {"AB", "a-b", true},
      {"長城", "长城", true},
      {"长城", "長城", true},
      {"长城", "CC", true},
      {"长城", "ZC", true},
      {"abc", "!!  ,", false},  // only punctuation and blanks: nothing
      {"", "A", false},
      {"A", "AB", false},
      {"大", "T", true},
      {"重庆", "TQ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesQuery(U16(c.text), U16(c.query)), c.expect) << c.text << " / " << c.query;
}

TEST(QuickSearch, StartsWithKey) {
  EXPECT_TRUE(StartsWithKey(u"中国", u'Z'));
  EXPECT_TRUE(StartsWithKey(u" (zebra)", u'Z'));
  EXPECT_TRUE(StartsWithKey(u"大", u'T'));
  EXPECT_FALSE(StartsWithKey(u"中国", u'G'));
  EXPECT_FALSE(StartsWithKey(u"...", u'A'));
  EXPECT_TRUE(StartsWithKey(u"中国", u'中'));
}

TEST(QuickSearch, CleanTitle) {
  struct {
    const char* text;
    const char* expect;
  } cases[] = {
      {"01. 歌名 (Live)", "歌名 "},
      {"03 - 月亮代表我的心 [Remix]", "- 月亮代表我的心 "},
      {"(Intro", "Intro"},
      {"a (b] c) d", "a  d"},  // no nesting: the first matching closer ends the part
      {"《東風破》周杰倫", "周杰伦"},
      {"2024", ""},
      {"Song 2", "Song 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(CleanTitle(U16(c.text))), c.expect) << c.text;
}

// Several keys typed in a row spell the start of a name, letters standing for
// pinyin initials (the walks over a list are the playlist window's).
TEST(QuickSearch, KeysTypedInARowStartAName) {
  EXPECT_TRUE(StartsWithKeys(u"欢乐颂", u"hl"));
  EXPECT_TRUE(StartsWithKeys(u"(Live) 欢乐", u"LIVEH"));  // brackets and blanks are left out
  EXPECT_FALSE(StartsWithKeys(u"欢", u"hl"));
  EXPECT_FALSE(StartsWithKeys(u"快乐", u"hl"));
  EXPECT_FALSE(StartsWithKeys(u"欢乐", u"--"));
}

}  // namespace
}  // namespace lyravox
