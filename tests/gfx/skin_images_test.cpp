#include "gfx/skin_images.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "io/memory_file_registry.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"
#include "resources/resource.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

struct SkinLayout {
  const char* name;
  int width, height;
  Surface& (*getter)();
};

const SkinLayout kSkins[] = {
    {"MAINCONTROL", 192, 32, MainControlImage},   {"MINICONTROL", 96, 16, MiniControlImage},
    {"ICONBUTTON", 165, 45, IconButtonImage},     {"MINIFONT", 40, 5, MiniFontImage},
    {"QUADFONT", 130, 16, QuadFontImage},         {"TIMEFONT", 90, 14, TimeFontImage},
    {"HINTGLASS", 40, 40, HintGlassImage},        {"MENUGLASS", 40, 40, MenuGlassImage},
    {"MENUICON", 210, 14, MenuIconImage},         {"WINDOWGLASS", 30, 40, WindowGlassImage},
    {"WINDOWGLASSFOCUS", 30, 40, WindowGlassFocusImage}, {"WINDOWBUTTON", 130, 26, WindowButtonImage},
    {"PACKHINT", 160, 40, PackHintImage},         {"RATING", 30, 12, RatingImage},
};

TEST(SkinImages, EveryResourceDecodesToItsSizeUpToTheEndByte) {
  for (const SkinLayout& skin : kSkins) {
    auto bytes = FindResource(skin.name);
    ASSERT_TRUE(bytes) << skin.name;
    Surface s;
    size_t consumed = 0;
    ASSERT_TRUE(DecodeRle(*bytes, s, &consumed)) << skin.name;
    EXPECT_EQ(consumed, bytes->size()) << skin.name;
    EXPECT_EQ(s.Width(), skin.width) << skin.name;
    EXPECT_EQ(s.Height(), skin.height) << skin.name;
    EXPECT_TRUE(s.HasAlpha()) << skin.name;
  }
}

TEST(SkinImages, GettersLoadTheirGroupsAndTheSmallBusyAnimation) {
  for (const SkinLayout& skin : kSkins) {
    Surface& s = skin.getter();
    EXPECT_EQ(s.Width(), skin.width) << skin.name;
    EXPECT_EQ(s.Height(), skin.height) << skin.name;
    EXPECT_EQ(&s, &skin.getter()) << "one shared surface";
  }
  Surface& small = SmallPackHintImage();
  EXPECT_EQ(small.Width(), 40);
  EXPECT_EQ(small.Height(), 10);
  Surface expected = PackHintImage();
  expected.Halve();
  expected.Halve();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(small.Pixel(x, y), expected.Pixel(x, y));
  // A getter whose image went empty loads it again.
  MenuIconImage().Release();
  EXPECT_EQ(MenuIconImage().Width(), 210);
  // The registered names are gone again.
  EXPECT_FALSE(MemoryFileRegistry::Find(u"MAINCONTROL.RLE"));
}

TEST(SkinImages, ResourcesWinOverLooseFilesAndMissingOnesStayEmpty) {
  test::TempDir dir;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // A loose damaged file with a skin image's name is never read...
  test::WriteFile(dir / "MAINCONTROL.RLE", "garbage");
  Surface s;
  EXPECT_TRUE(LoadResourceImage(s, "MAINCONTROL", u"MAINCONTROL.RLE"));
  EXPECT_EQ(s.Width(), 192);
  // ...and a loose valid one does not stand in for a missing resource.
  Surface one;
  one.Create(1, 1, true);
  one.FillRaw(0xFFFFFFFF);
  test::WriteFile(dir / "NOSUCHIMAGE.RLE", EncodeRle(one));
  EXPECT_FALSE(LoadResourceImage(s, "NOSUCHIMAGE", u"NOSUCHIMAGE.RLE"));
  EXPECT_TRUE(s.Empty());
  ASSERT_EQ(chdir(old), 0);
}

// Each cell the program addresses holds a drawing, and no two glyphs of a font
// look the same.
TEST(SkinImages, EveryCellAndGlyphIsDrawn) {
  struct Grid {
    Surface& (*getter)();
    int x, y, w, h, count, per_row;
  };
  const Grid grids[] = {
      {MainControlImage, 0, 0, 32, 32, 6, 6},   {MiniControlImage, 0, 0, 16, 16, 6, 6},
      {IconButtonImage, 0, 0, 15, 15, 11, 11},  {IconButtonImage, 0, 15, 15, 15, 6, 11},
      {IconButtonImage, 0, 30, 15, 15, 4, 11},  {MenuIconImage, 0, 0, 14, 14, 15, 15},
      {WindowButtonImage, 0, 0, 13, 13, 10, 10}, {WindowButtonImage, 0, 13, 13, 13, 7, 10},
      {PackHintImage, 0, 0, 40, 40, 4, 4},      {RatingImage, 0, 0, 10, 12, 3, 3},
      {MiniFontImage, 0, 0, 4, 5, 10, 10},      {QuadFontImage, 0, 0, 5, 5, 26, 26},
      {QuadFontImage, 0, 5, 5, 5, 10, 10},      {QuadFontImage, 0, 10, 5, 6, 26, 26},
      {TimeFontImage, 0, 0, 6, 7, 13, 13},
  };
  for (const Grid& g : grids) {
    Surface& sheet = g.getter();
    std::set<std::vector<uint32_t>> seen;
    for (int i = 0; i < g.count; ++i) {
      int cx = g.x + g.w * (i % g.per_row), cy = g.y + g.h * (i / g.per_row);
      std::vector<uint32_t> cell;
      int solid = 0;
      for (int y = cy; y < cy + g.h; ++y)
        for (int x = cx; x < cx + g.w; ++x) {
          cell.push_back(sheet.Pixel(x, y));
          solid += sheet.AlphaAt(x, y) > 96;
        }
      EXPECT_GT(solid, 0) << "cell " << i << " at " << cx << "," << cy;
      EXPECT_TRUE(seen.insert(cell).second) << "cell " << i << " repeats another";
    }
  }
}

TEST(SkinImages, GlassPanelsFitTheFrames) {
  // Window glass: a clear shadow margin at the corner, an opaque glass centre that
  // also fills the window while it opens, a light rim on the visible edge.
  for (Surface& (*getter)() : {WindowGlassImage, WindowGlassFocusImage}) {
    Surface& g = getter();
    EXPECT_LT(g.AlphaAt(0, 0), 16);
    EXPECT_GT(g.AlphaAt(15, 20), 200);
    EXPECT_GT(g.AlphaAt(15, 4), g.AlphaAt(15, 2));
    // The middle column and row repeat: their neighbours look the same.
    for (int y = 0; y < 40; ++y) EXPECT_EQ(g.Pixel(14, y) >> 24, g.Pixel(15, y) >> 24) << y;
  }
  EXPECT_GT(MenuGlassImage().AlphaAt(20, 20), 200);
  EXPECT_GT(HintGlassImage().AlphaAt(20, 19), 200);
  EXPECT_LT(HintGlassImage().AlphaAt(1, 1), 16);
}

}  // namespace
}  // namespace lyravox
