#include "platform/text/compact_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace lyravox {
namespace {

TEST(CompactText, HoldsTextLikeAStringAndNothingWhenEmpty) {
  CompactText t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.c_str()[0], u'\0');
  EXPECT_EQ(sizeof(CompactText), sizeof(void*));

  t = u"歌词/a.lrc";
  EXPECT_EQ(t.size(), 8u);
  EXPECT_EQ(t, u"歌词/a.lrc");
  EXPECT_EQ(t.c_str()[8], u'\0');
  EXPECT_EQ(std::u16string(t), u"歌词/a.lrc");

  // An empty text assigned frees the block; a text with NULs keeps them.
  t = std::u16string();
  EXPECT_TRUE(t.empty());
  t = std::u16string(u"a\0b", 3);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.view(), std::u16string_view(u"a\0b", 3));
}

TEST(CompactText, CopiesMovesAndAssignsFromItsOwnText) {
  CompactText a(u"cover.jpg");
  CompactText b = a;
  EXPECT_EQ(b, a);
  CompactText c = std::move(b);
  EXPECT_EQ(c, u"cover.jpg");
  a = a;  // self-assignment keeps the text
  EXPECT_EQ(a, u"cover.jpg");
  // A view of its own text, shortened: built before the old block goes.
  a = a.view().substr(0, 5);
  EXPECT_EQ(a, u"cover");
  EXPECT_LT(CompactText(u"a"), CompactText(u"b"));
}

}  // namespace
}  // namespace lyravox
