/*
 * Tests the text helpers: UTF-8/UTF-16 conversion with replacement of bad input, the default local
 * code page, trimming, hex output, ASCII case prefix tests and the case folding used to compare
 * file and member names.
 */
#include <gtest/gtest.h>

#include "platform/text/encoding.h"

namespace lyravox {
namespace {

TEST(Encoding, Utf8RoundTripsEveryPlane) {
  // The note character lies beyond the 16-bit plane, so it is a surrogate pair in UTF-16 and four
  // bytes in UTF-8.
  const std::u16string text = u"Aé中\U0001F3B5z";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"中"), "\xE4\xB8\xAD");
}

TEST(Encoding, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xE4\xB8", u"\uFFFD\uFFFD"},          // cut short at the end
      {"\xC0\x80", u"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  // Each bad byte, cut sequence, overlong form or encoded surrogate becomes one U+FFFD per byte.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Encoding, LoneSurrogateBecomesReplacement) {
  // A high surrogate with no low half becomes the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Encoding, AnsiIsGb18030ByDefault) {
  // "中文" in GB18030 / GBK.
  EXPECT_EQ(AnsiToUtf16("\xD6\xD0\xCE\xC4"), u"中文");
  EXPECT_EQ(Utf16ToAnsi(u"中文"), "\xD6\xD0\xCE\xC4");
}

TEST(Encoding, BadAnsiBytesNeverLoop) {
  // A lead byte at the end and an invalid pair.
  std::u16string s = AnsiToUtf16("ab\x81");
  // Only the prefix is compared, since what the dangling lead byte becomes is not fixed here.
  EXPECT_EQ(s.substr(0, 2), u"ab");
  EXPECT_FALSE(AnsiToUtf16(std::string("\x81\x20\xFF", 3)).empty());
  // An unknown encoding name still decodes ASCII and replaces the other byte with U+FFFD.
  EXPECT_EQ(DecodeText("x\x80y", "NO-SUCH-ENCODING"), u"x\uFFFDy");
}

TEST(Encoding, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(EncodeText(u"a中b", "ISO-8859-1"), "a?b");
}

TEST(Encoding, ExtensionsAndCase) {
  EXPECT_EQ(ExtensionOf(u"/a/Song.MP3"), u"mp3");
  EXPECT_EQ(ExtensionOf(u"/a.b/song"), u"");
  EXPECT_EQ(ExtensionOf(u"song.mp3.wav"), u"wav");
  EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string_view(u"ABC"), std::u16string_view(u"abc")));
  EXPECT_EQ(Trim(u" \t x y\r\n"), u"x y");
}

TEST(Encoding, TrimsAndTrimsControlsToo) {
  struct Case {
    std::u16string in, trim, trim_control_and_space;
  } cases[] = {
      {u" \t x y\r\n", u"x y", u"x y"},
      {u"\x01\x1F" u"a\x0B b\f", u"\x01\x1F" u"a\x0B b\f", u"a\x0B b"},
      {std::u16string(u"\0 a \0", 5), std::u16string(u"\0 a \0", 5), u"a"},
      {u"\u3000a\u00A0\x7F", u"\u3000a\u00A0\x7F", u"\u3000a\u00A0\x7F"},  // above U+0020: kept
      {u" \x02 ", u"\x02", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.in), c.trim) << U8(c.in);
    EXPECT_EQ(TrimControlAndSpace(c.in), c.trim_control_and_space) << U8(c.in);
  }
}

TEST(Encoding, LowerHex) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  // Two lowercase hex digits per byte, zero-padded.
  EXPECT_EQ(LowerHex(bytes), "000fa5ff10");
  EXPECT_EQ(LowerHex({}), "");
}

TEST(Encoding, StartsWithIgnoringAsciiCase) {
  struct Case {
    std::string text, prefix;
    bool expect;
  } cases[] = {
      {"#EXTINF:12,a", "#extinf:", true}, {"LyRiCs", "LYRICS", true}, {"ti:x", "TI:", true},
      {"ti", "ti:", false},               {"", "", true},             {"x", "", true},
      {"\xC3\x89t", "\xC3\xA9", false},  // only A-Z fold
  };
  // Both the narrow and the UTF-16 overloads must agree. An empty prefix always matches.
  for (const auto& c : cases) {
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.text, c.prefix), c.expect) << c.text << " / " << c.prefix;
    EXPECT_EQ(StartsWithIgnoringAsciiCase(U16(c.text), U16(c.prefix)), c.expect) << c.text << " / " << c.prefix;
  }
}

TEST(Encoding, NameCaseFolding) {
  struct Case {
    std::u16string a, b;
    bool names, members;
  } cases[] = {
      {u"Song.MP3", u"song.mp3", true, true},
      {u"ÀÉÎÕÜÞ", u"àéîõüþ", true, true},          // Latin-1 capitals fold
      {u"×", u"÷", false, false},                  // U+00D7 is no letter
      {u"ŸΣЖＡ", u"ÿσжａ", false, false},          // beyond Latin-1: not folded
      {u"Disc 1\\A.lrc", u"disc 1/a.LRC", false, true},  // members: a backslash is "/"
      {u"ab", u"abc", false, false},
  };
  // Names fold A-Z and the Latin-1 capitals except ×. Member names also treat a backslash and a
  // slash as equal.
  for (const auto& c : cases) {
    EXPECT_EQ(NamesEqualIgnoringCase(c.a, c.b), c.names) << U8(c.a);
    EXPECT_EQ(MemberNamesEqual(c.a, c.b), c.members) << U8(c.a);
  }
  // Folding changes only the letters; the backslash and Ω stay as they are.
  EXPECT_EQ(FoldNameCase(u"ÄB\\Ωz"), u"äb\\Ωz");
}

}  // namespace
}  // namespace lyravox
