// Text through the platform rasteriser, headless.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/surface.h"

// Fontconfig keeps its caches until the process ends; under LeakSanitizer they
// would show up as leaks of this test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace lyravox {
namespace {

// No display in tests: the rasteriser runs on Qt's offscreen platform.
const int kOffscreen = setenv("QT_QPA_PLATFORM", "offscreen", 1);

struct Box {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  bool Empty() const { return x0 > x1; }
};

// Bounding box of the pixels that differ from fill.
Box Ink(const Surface& s, uint32_t fill, int x_from = 0, int x_to = INT_MAX) {
  Box b;
  Surface all = s;
  all.SelectAll();
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = std::max(0, x_from); x < std::min(s.Width(), x_to); ++x) {
      if (all.Pixel(x, y) == fill) continue;
      b.x0 = std::min(b.x0, x);
      b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x);
      b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

Surface Canvas(int w, int h, uint32_t fill = 0xFF000000) {
  Surface s;
  s.SetGdiBacked(true);
  s.Create(w, h, false);
  s.FillRaw(fill);
  return s;
}

// The rendered glyph pixels of one character.
std::vector<uint32_t> Glyph(char16_t c) {
  Surface s = Canvas(24, 24);
  s.SetPen(0xFFFFFFFF);
  s.TextOut(UiFont(), std::u16string(1, c), 2, 2);
  std::vector<uint32_t> out;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) out.push_back(s.Pixel(x, y));
  return out;
}

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// Qt Widgets comes with the dialogs module, which makes the application object;
// text needs none of it, so it draws without the module as well.
TEST(TextDeathTest, DrawsWithOrWithoutTheDialogsModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto draws = [] {
    Surface s = Canvas(40, 24);
    s.SetPen(0xFFFFFFFF);
    s.TextOut(UiFont(), u"歌曲", 2, 2);
    return !Ink(s, 0xFF000000).Empty();
  };
  EXPECT_EXIT(
      {
        setenv("LYRAVOX_MODULE_DIR", "/nonexistent", 1);
        std::exit(draws() && !Mapped("libQt6Widgets") ? 0 : 1);
      },
      testing::ExitedWithCode(0), "LyraVox: Qt Widgets \\(the file dialogs\\) is not available");
  EXPECT_TRUE(draws());
  EXPECT_TRUE(Mapped("liblyravox_dialogs.so"));
  EXPECT_TRUE(Mapped("libQt6Widgets"));
}

TEST(Text, UiFontHasTheCellHeightAndMeasures) {
  ASSERT_TRUE(UiFont().Valid());
  EXPECT_LE(UiFont().Height(), 17);
  EXPECT_GE(UiFont().Height(), 15);
  Surface s = Canvas(8, 8);
  TextSize latin = s.MeasureText(UiFont(), u"Play");
  TextSize chinese = s.MeasureText(UiFont(), u"播放列表");
  EXPECT_GT(latin.cx, 10);
  EXPECT_EQ(latin.cy, UiFont().Height());
  EXPECT_GT(chinese.cx, 40);  // four full-width characters
  EXPECT_EQ(s.MeasureText(UiFont(), std::u16string_view()), (TextSize{0, 0}));
  Surface plain;
  plain.Create(8, 8, false);
  EXPECT_EQ(plain.MeasureText(UiFont(), u"Play"), (TextSize{0, 0}));  // not text-capable
}

TEST(Text, ChineseAndLatinRenderInOneLine) {
  // Real glyphs, not one missing-glyph box for all of them.
  EXPECT_NE(Glyph(u'你'), Glyph(u'好'));
  EXPECT_NE(Glyph(u'你'), Glyph(u'A'));
  EXPECT_NE(Glyph(u'你'), Glyph(u'\uE000'));
  Surface s = Canvas(200, 24);
  s.SetPen(0xFFFFFFFF);
  std::u16string text = u"Song 歌曲";
  s.TextOut(UiFont(), text, 0, 3);
  int latin = s.MeasureText(UiFont(), u"Song ").cx;
  EXPECT_FALSE(Ink(s, 0xFF000000, 0, latin).Empty());
  Box cjk = Ink(s, 0xFF000000, latin, 200);
  ASSERT_FALSE(cjk.Empty());
  EXPECT_GE(cjk.x1 - cjk.x0, 16);
}

TEST(Text, SingleLineAlignment) {
  const int w = 120, h = 30;
  auto draw = [&](uint32_t format) {
    Surface s = Canvas(w, h);
    s.SetPen(0xFFFFFFFF);
    s.DrawText(UiFont(), u"MMMM", 0, 0, w, h, format);
    return Ink(s, 0xFF000000);
  };
  int width = Canvas(1, 1).MeasureText(UiFont(), u"MMMM").cx;
  Box left = draw(0x820);
  Box centre = draw(0x825);
  Box right = draw(0x822);
  Box vcentre = draw(0x824);
  ASSERT_FALSE(left.Empty());
  EXPECT_LE(left.x0, 2);
  EXPECT_LE(left.y0, 6);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2.0, w / 2.0, 2.5);
  EXPECT_NEAR((centre.y0 + centre.y1) / 2.0, (vcentre.y0 + vcentre.y1) / 2.0, 0.5);
  EXPECT_GE(right.x1, w - 3);
  EXPECT_LE(right.x1, w - 1);
  EXPECT_NEAR(right.x0 - left.x0, w - width, 1);
  EXPECT_GT(vcentre.y0, left.y0 + 3);  // moved down into the middle of the 30 rows
  EXPECT_EQ(vcentre.x0, left.x0);
}

TEST(Text, PrefixAmpersandAndClipping) {
  Surface a = Canvas(100, 24), b = Canvas(100, 24);
  a.DrawText(UiFont(), u"&Menu", 0, 0, 100, 24, 0x24);   // "Menu" with M underlined
  b.DrawText(UiFont(), u"&Menu", 0, 0, 100, 24, 0x824);  // "&Menu" as written
  Surface c = Canvas(100, 24);
  c.DrawText(UiFont(), u"Menu", 0, 0, 100, 24, 0x824);
  EXPECT_LT(Ink(a, 0xFF000000).x1, Ink(b, 0xFF000000).x1);
  EXPECT_GT(Ink(a, 0xFF000000).y1, Ink(c, 0xFF000000).y1);  // the underline
  // The rectangle clips, and so does the region.
  Surface r = Canvas(100, 24);
  r.DrawText(UiFont(), u"MMMMMMMM", 0, 0, 20, 24, 0x824);
  EXPECT_LE(Ink(r, 0xFF000000).x1, 19);
  Surface g = Canvas(100, 24);
  g.SelectRegion(10, 0, 10, 24);
  g.TextOut(UiFont(), u"MMMMMMMM", 0, 0);
  Box box = Ink(g, 0xFF000000);
  EXPECT_GE(box.x0, 10);
  EXPECT_LE(box.x1, 19);
}

TEST(Text, PenColourGivesTheTextColour) {
  Surface s = Canvas(60, 24);
  s.SetPen(0xFF00FF00);
  s.TextOut(UiFont(), u"Hi", 2, 2);
  bool green = false;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 60; ++x) {
      uint32_t p = s.Pixel(x, y);
      EXPECT_EQ(p & 0xFF00FF, 0u);
      green |= ((p >> 8) & 0xFF) > 200;
    }
  EXPECT_TRUE(green);
}

TEST(Text, TranslucentColouredText) {
  Surface canvas;
  canvas.Create(200, 40, true);
  canvas.FillRaw(0);
  DrawColouredText(canvas, UiFont(), u"歌词 Lyrics", 10, 5, 150, 20, 0xC0FF4000);
  Box box = Ink(canvas, 0);
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.x0, 10);
  EXPECT_LE(box.x1, 159);
  EXPECT_GE(box.y0, 5);
  EXPECT_LE(box.y1, 24);
  uint32_t max_alpha = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t p = canvas.Pixel(x, y);
      if (p == 0) continue;
      max_alpha = std::max(max_alpha, p >> 24);
      EXPECT_GE((p >> 16) & 0xFF, (p >> 8) & 0xFF);  // red over green: the colour's hue
      EXPECT_EQ(p & 0xFF, 0u);
    }
  EXPECT_GT(max_alpha, 0x80u);
  EXPECT_LE(max_alpha, 0xC0u);
  // Scrolled by its own width, nothing of the text is left in the box.
  Surface scrolled;
  scrolled.Create(200, 40, true);
  scrolled.FillRaw(0);
  DrawColouredText(scrolled, UiFont(), u"Lyrics", 10, 5, 150, 20, 0xFFFFFFFF, 1000);
  EXPECT_TRUE(Ink(scrolled, 0).Empty());
  // Glow adds the colour instead of blending.
  Surface glow;
  glow.Create(200, 40, false);
  glow.FillRaw(0xFF202020);
  DrawColouredText(glow, UiFont(), u"Lyrics", 10, 5, 150, 20, 0xFF0000FF, 0, true);
  Box g = Ink(glow, 0xFF202020);
  ASSERT_FALSE(g.Empty());
}

// A still text too wide for its box ends in "…" after the last whole
// character that fits with it, never in half a character; one that fits is
// drawn as it is.
TEST(Text, ATextCutForItsBoxEndsInAnEllipsis) {
  const std::u16string long_text = u"一首很长很长很长很长很长很长的歌名";
  const int w = 120;
  size_t k = 0;
  while (k < long_text.size() &&
         MeasureText(UiFont(), long_text.substr(0, k + 1) + u"…").cx <= w)
    ++k;
  ASSERT_GT(k, 2u);
  ASSERT_LT(k, long_text.size());
  auto draw = [&](auto fn, std::u16string_view text) {
    Surface s;
    s.Create(200, 24, true);
    s.FillRaw(0);
    fn(s, text);
    return s;
  };
  const Surface cut = draw([&](Surface& s, std::u16string_view t) { DrawColouredTextCut(s, UiFont(), t, 4, 2, w, 20, 0xFFFFFFFF); },
                           long_text);
  const Surface expected = draw([&](Surface& s, std::u16string_view t) { DrawColouredText(s, UiFont(), t, 4, 2, w, 20, 0xFFFFFFFF); },
                                long_text.substr(0, k) + u"…");
  const Surface plain = draw([&](Surface& s, std::u16string_view t) { DrawColouredText(s, UiFont(), t, 4, 2, w, 20, 0xFFFFFFFF); },
                             long_text);
  int differ_expected = 0, differ_plain = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) {
      differ_expected += cut.Pixel(x, y) != expected.Pixel(x, y);
      differ_plain += cut.Pixel(x, y) != plain.Pixel(x, y);
    }
  EXPECT_EQ(differ_expected, 0);
  EXPECT_GT(differ_plain, 0);
  // A text that fits is left whole.
  const Surface short_cut = draw([&](Surface& s, std::u16string_view t) { DrawColouredTextCut(s, UiFont(), t, 4, 2, w, 20, 0xFFFFFFFF); },
                                 u"晴天");
  const Surface short_plain = draw([&](Surface& s, std::u16string_view t) { DrawColouredText(s, UiFont(), t, 4, 2, w, 20, 0xFFFFFFFF); },
                                   u"晴天");
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(short_cut.Pixel(x, y), short_plain.Pixel(x, y));
}

}  // namespace
}  // namespace lyravox
