/*
 * Checks Surface pixel by pixel: creation limits and reuse, assignment, region clamping, pen
 * drawing, alpha operations and scaling. Expected values are worked out by hand from the mix s +
 * ((d - s) * w >> 7) and the halved-alpha weights that the blit tests also use. Filled gives a
 * surface with every pixel set. Changed lists the pixels that differ from that fill, reading
 * through a SelectAll copy because pixels outside the region read 0.
 */
#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace lyravox {
namespace {

// EXPECT_TRUE records a failed Create but lets the test go on.
Surface Filled(int w, int h, uint32_t value, bool alpha = true) {
  Surface s;
  EXPECT_TRUE(s.Create(w, h, alpha));
  s.FillRaw(value);
  return s;
}

// Pixels touched (changed from the fill) as "x,y" list.
std::vector<std::pair<int, int>> Changed(const Surface& s, uint32_t fill) {
  std::vector<std::pair<int, int>> out;
  Surface all = s;
  all.SelectAll();
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (all.Pixel(x, y) != fill) out.emplace_back(x, y);
  return out;
}

TEST(Surface, CreationLimitsAndReuse) {
  Surface s;
  EXPECT_FALSE(s.Create(0, 5, true));
  EXPECT_FALSE(s.Create(5, -1, true));
  EXPECT_FALSE(s.Create(4096, 1025, true));  // more than 4,194,304 pixels
  EXPECT_TRUE(s.Empty());
  // 2048 by 2048 is exactly 4,194,304 pixels and still allowed.
  EXPECT_TRUE(s.Create(2048, 2048, false));
  EXPECT_TRUE(s.Create(3, 2, true));
  s.FillRaw(0xAABBCCDD);
  s.SelectRegion(1, 1, 1, 1);
  // Same size again keeps the pixels and resets region and alpha flag.
  EXPECT_TRUE(s.Create(3, 2, false));
  EXPECT_EQ(s.Region(), (SurfaceRect{0, 0, 3, 2}));
  EXPECT_FALSE(s.HasAlpha());
  EXPECT_EQ(s.Pixel(2, 1), 0xAABBCCDDu);
  // A failed Create empties even a surface that held pixels.
  EXPECT_FALSE(s.Create(0, 0, false));
  EXPECT_TRUE(s.Empty());
}

TEST(Surface, AssignCopiesPixelsRegionAndAlphaButKeepsBacking) {
  Surface a = Filled(3, 3, 0x11223344);
  a.SelectRegion(1, 0, 2, 2);
  Surface b;
  b.SetGdiBacked(true);
  b.Assign(a);
  EXPECT_EQ(b.Region(), (SurfaceRect{1, 0, 2, 2}));
  EXPECT_TRUE(b.HasAlpha());
  // The backing flag set before Assign is not taken from the source.
  EXPECT_TRUE(b.GdiBacked());
  EXPECT_EQ(b.Pixel(1, 1), 0x11223344u);
  b.Assign(Surface());
  EXPECT_TRUE(b.Empty());
}

TEST(Surface, RegionIsClampedAndGuardsPixels) {
  Surface s = Filled(4, 4, 0);
  EXPECT_FALSE(s.SelectRegion(0, 0, -1, 2));
  // Clamped to the surface: x -2 to 8 becomes 0 to 4, y 2 to 12 becomes 2 to 4.
  EXPECT_TRUE(s.SelectRegion(-2, 2, 10, 10));
  EXPECT_EQ(s.Region(), (SurfaceRect{0, 2, 4, 2}));
  // Fills only rows 2 and 3, which is why row 1 still reads 0 after SelectAll.
  s.FillRaw(0xFFFFFFFF);
  EXPECT_EQ(s.Pixel(0, 1), 0u);  // outside the region reads 0
  s.SelectAll();
  EXPECT_EQ(s.Pixel(0, 1), 0u);
  EXPECT_EQ(s.Pixel(3, 3), 0xFFFFFFFFu);
  // Replaces only the alpha byte of each pixel.
  s.SetAlphaRaw(0x40);
  EXPECT_EQ(s.Pixel(3, 3), 0x40FFFFFFu);
  EXPECT_EQ(s.AlphaAt(3, 3), 0x40);
}

TEST(SurfacePen, InvisiblePenDrawsNothing) {
  Surface s = Filled(5, 5, 0x80112233);
  // A pen with alpha 0 makes every drawing call below a no-op.
  s.SetPen(0x00FFFFFF);
  s.FillRect(0, 0, 5, 5);
  s.Line(0, 0, 4, 3);
  s.FrameRect(0, 0, 5, 5);
  s.FrameRoundRect(0, 0, 5, 5);
  s.Plot(2, 2);
  EXPECT_TRUE(Changed(s, 0x80112233).empty());
}

TEST(SurfacePen, OpaqueStoresTranslucentBlends) {
  Surface s = Filled(2, 1, 0xFF0000FF);
  s.SetPen(0xFFFF0000);
  s.Plot(0, 0);
  EXPECT_EQ(s.Pixel(0, 0), 0xFFFF0000u);
  s.SetPen(0x80FF0000);
  s.Plot(1, 0);
  // Mix(p, d, (255-128)/2 = 63): red 255 + (0-255)*63>>7 = 129, blue 0 + 255*63>>7 = 125.
  EXPECT_EQ(s.Pixel(1, 0), 0x8081007Du);
}

TEST(SurfacePen, FrameRectTouchesEachPixelOnce) {
  Surface s = Filled(6, 5, 0);
  s.SetPen(0x40FFFFFF);
  // A 4 by 3 frame has 2 * 4 + 2 * (3 - 2) = 10 border pixels.
  s.FrameRect(1, 1, 4, 3);
  // With a translucent pen a pixel drawn twice would differ from one drawn once.
  uint32_t once = 0;
  {
    Surface one = Filled(1, 1, 0);
    one.SetPen(0x40FFFFFF);
    one.Plot(0, 0);
    once = one.Pixel(0, 0);
  }
  auto px = Changed(s, 0);
  EXPECT_EQ(px.size(), 10u);
  for (auto [x, y] : px) EXPECT_EQ(s.Pixel(x, y), once);
  Surface one = Filled(3, 3, 0);
  // One-pixel and one-row frames must not draw a pixel twice: 1 and 5 pixels.
  one.FrameRect(1, 1, 1, 1);
  EXPECT_EQ(Changed(one, 0), (std::vector<std::pair<int, int>>{{1, 1}}));
  Surface line = Filled(5, 2, 0);
  line.FrameRect(0, 1, 5, 1);
  EXPECT_EQ(Changed(line, 0).size(), 5u);
}

TEST(SurfacePen, FrameRoundRectSoftensCornersAndNeedsThreeByThree) {
  Surface small = Filled(4, 4, 0);
  // A width or height below 3 draws nothing.
  small.FrameRoundRect(0, 0, 2, 4);
  small.FrameRoundRect(0, 0, 4, 2);
  EXPECT_TRUE(Changed(small, 0).empty());
  Surface s = Filled(3, 3, 0);
  s.SetPen(0xFFFFFFFF);
  s.FrameRoundRect(0, 0, 3, 3);
  EXPECT_EQ(s.Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s.Pixel(1, 1), 0u);
  // Corner alpha (255 & ~1) * 3 / 5 = 152, blended onto black: 255 * (1 - 51/128).
  EXPECT_EQ(s.Pixel(0, 0) >> 24, 152u);
  EXPECT_EQ(s.Pixel(2, 2), s.Pixel(0, 0));
  EXPECT_EQ(s.Pixel(0, 0) & 0xFF, static_cast<uint32_t>(255 + ((0 - 255) * 51 >> 7)));
}

TEST(SurfacePen, LinesStepTheLongAxisInFixedPoint) {
  Surface s = Filled(8, 4, 0);
  s.Line(0, 0, 6, 2);  // y = 0.5 + i/3 truncated: 0 0 1 1 1 2 2
  std::vector<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
  auto got = Changed(s, 0);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  Surface t = Filled(4, 8, 0);
  // Seven rows on the long axis give seven pixels, both ends included; the default pen writes
  // opaque white.
  t.Line(3, 6, 0, 0);  // steep, right to left, bottom to top
  auto steep = Changed(t, 0);
  EXPECT_EQ(steep.size(), 7u);
  EXPECT_EQ(t.Pixel(3, 6), 0xFFFFFFFFu);
  EXPECT_EQ(t.Pixel(0, 0), 0xFFFFFFFFu);
  Surface h = Filled(5, 1, 0);
  h.HLine(4, 1, 0);  // either order, inclusive
  EXPECT_EQ(Changed(h, 0).size(), 4u);
}

TEST(SurfacePen, GradientFillInterpolatesEveryChannelAndRestoresPen) {
  Surface s = Filled(2, 5, 0xFF000000);
  s.SetPen(0xFF123456);
  s.GradientFill(0, 0, 2, 5, 0xFF000000, 0xFF0000FF, true);
  EXPECT_EQ(s.Pen(), 0xFF123456u);
  // Increment 255 * 2^20 / 4 truncated; line i blue = (i * inc) >> 20.
  const uint32_t blue[] = {0, 63, 127, 191, 255};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(s.Pixel(1, y), 0xFF000000u | blue[y]) << y;
  Surface h = Filled(3, 1, 0);
  // Alpha goes 0x20, 0x14, 0x08 across three columns, half the 0x18 step in the middle.
  h.GradientFill(0, 0, 3, 1, 0x20000000, 0x08000000, false);
  EXPECT_EQ(h.Pixel(0, 0) >> 24, 0x20u);
  EXPECT_EQ(h.Pixel(1, 0) >> 24, 0x14u);
  EXPECT_EQ(h.Pixel(2, 0) >> 24, 0x08u);
}

TEST(SurfaceAlpha, MultiplyFadeGradientAndUnion) {
  Surface s = Filled(4, 2, 0xC8102030);
  // Factor 128 of 256 halves alpha 200 to 100, 0x64, at pixel 1, while pixel 0 keeps 200.
  s.MultiplyAlphaRow(3, 1, 0, 128);
  EXPECT_EQ(s.Pixel(0, 0) >> 24, 200u);
  EXPECT_EQ(s.Pixel(1, 0), 0x64102030u);
  // Factor 64 of 256 leaves a quarter: 200 becomes 50.
  s.MultiplyAlphaColumn(0, 0, 1, 64);
  EXPECT_EQ(s.Pixel(0, 1) >> 24, 50u);
  // Subtracts 60 and stops at 0: 50 gives 0, 200 gives 140, 0x8C.
  s.FadeAlpha(0, 1, 4, 1, 60);
  EXPECT_EQ(s.Pixel(0, 1) >> 24, 0u);
  EXPECT_EQ(s.Pixel(3, 1), 0x8C102030u);

  Surface g = Filled(1, 3, 0xFFFFFFFF);
  g.AlphaGradient(0, 0, 1, 3, 256, 0, true);
  EXPECT_EQ(g.Pixel(0, 0) >> 24, 255u);
  EXPECT_EQ(g.Pixel(0, 1) >> 24, 127u);
  EXPECT_EQ(g.Pixel(0, 2) >> 24, 0u);

  Surface d = Filled(3, 1, 0x00445566);
  d.Row(0)[1] = 0xFF445566;
  Surface src = Filled(3, 1, 0x80000000);
  src.Row(0)[2] = 0xFF000000;
  // Only alpha changes; the colour bytes of d stay. Source 255 onto d 0 gives 2 * 127 = 254.
  d.UnionAlpha(src, 0, 0, 256);
  // 2 * (127 - (255 - s') * (255 - d) / 512)
  EXPECT_EQ(d.Pixel(0, 0), 0x80445566u);  // s' 128, d 0: 2 * (127 - 127 * 255 / 512)
  EXPECT_EQ(d.Pixel(1, 0), 0xFE445566u);  // d 255: at most 254
  EXPECT_EQ(d.Pixel(2, 0) >> 24, 254u);
  Plane mask{3, 1, {0, 255, 128}};
  Surface m = Filled(3, 1, 0x00FFFFFF);
  // A byte plane serves as source alpha: mask 0 gives 2 * (127 - 127) = 0, mask 255 gives 254.
  m.UnionAlpha(mask, 0, 0, 256);
  EXPECT_EQ(m.Pixel(0, 0) >> 24, 2 * (127 - 255 * 255 / 512u));
  EXPECT_EQ(m.Pixel(1, 0) >> 24, 254u);
}

TEST(SurfaceAlpha, BlueBecomesAlphaAndPlanesRoundTrip) {
  Surface s = Filled(2, 1, 0x00000000);
  s.Row(0)[0] = 0x000000C0;
  // The blue byte becomes the alpha and the colour comes from the argument, whose own alpha 0x10
  // is not used.
  s.AlphaFromBlue(0x10FF8040);
  EXPECT_EQ(s.Pixel(0, 0), 0xC0FF8040u);
  EXPECT_EQ(s.Pixel(1, 0), 0x00FF8040u);
  Plane blue = s.CopyPlane(0);
  EXPECT_EQ(blue.width, 2);
  EXPECT_EQ(blue.bytes, (std::vector<uint8_t>{0x40, 0x40}));
  Plane alpha = s.CopyPlane(3);
  EXPECT_EQ(alpha.bytes, (std::vector<uint8_t>{0xC0, 0x00}));
  Surface t = Filled(2, 1, 0xFF000000, false);
  // Writing an alpha plane also turns the alpha flag on.
  t.WriteAlphaPlane(alpha);
  EXPECT_TRUE(t.HasAlpha());
  EXPECT_EQ(t.Pixel(0, 0), 0xC0000000u);
}

TEST(SurfaceAlpha, PremultiplyScalesColourByHalvedAlpha) {
  Surface s;
  s.Create(9, 1, true);
  const uint32_t in[] = {0xFFFFFFFF, 0x80FF8040, 0x00FFFFFF, 0x01FFFFFF, 0x02FFFFFF,
                         0xFE010203, 0x7F808080, 0x40C0C0C0, 0xFF000000};
  for (int x = 0; x < 9; ++x) s.Row(0)[x] = in[x];
  // 0x80FF8040 has weight 64 and becomes 0x807F4020; opaque white has weight 127 and drops to 253
  // per channel.
  s.Premultiply();
  for (int x = 0; x < 9; ++x) {
    uint32_t a = in[x] >> 24, w = a / 2;
    uint32_t want = (a << 24) | ((((in[x] >> 16) & 0xFF) * w / 128) << 16) | ((((in[x] >> 8) & 0xFF) * w / 128) << 8) |
                    ((in[x] & 0xFF) * w / 128);
    EXPECT_EQ(s.Pixel(x, 0), want) << x;
  }
}

TEST(SurfaceScale, HalveAveragesVisiblePixels) {
  Surface s = Filled(2, 2, 0x00000000);
  s.Row(0)[0] = 0xFFFFFFFF;
  // Alpha averages to 255 / 4 = 63, 0x3F, while the colour stays white, so the clear pixels add
  // none of their black.
  s.Halve();
  ASSERT_EQ(s.Width(), 1);
  EXPECT_EQ(s.Pixel(0, 0), 0x3FFFFFFFu);
  Surface none = Filled(2, 2, 0x00FFFFFF);
  none.Halve();
  EXPECT_EQ(none.Pixel(0, 0), 0u);
  Surface opaque = Filled(3, 2, 0x00102030, false);
  opaque.Row(1)[1] = 0x00506070;
  // The odd third column is dropped; (3 * 0x10 + 0x50) / 4 = 0x20, likewise 0x30 and 0x40, and a
  // surface without alpha reads alpha 0xFF.
  opaque.Halve();
  EXPECT_EQ(opaque.Width(), 1);
  EXPECT_EQ(opaque.Pixel(0, 0), 0xFF203040u);
  Surface tiny = Filled(1, 4, 0);
  // One column halves to none, leaving the surface empty.
  tiny.Halve();
  EXPECT_TRUE(tiny.Empty());
}

TEST(SurfaceScale, ResizeIsBilinearAndOnlyWithoutAlpha) {
  Surface a = Filled(4, 4, 0xFF808080, true);
  a.Resize(2, 2);
  EXPECT_EQ(a.Width(), 4);
  Surface s;
  s.Create(2, 1, false);
  s.Row(0)[0] = 0xFF000000;
  s.Row(0)[1] = 0xFFFFFFFF;
  s.Resize(4, 1);
  ASSERT_EQ(s.Width(), 4);
  // x advances by 0.5: f = 0 then 128 (weights 63 and 64 out of 128).
  EXPECT_EQ(s.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(s.Pixel(1, 0), 0xFF000000u | (((255 * 64) >> 7) * 0x010101u));
  EXPECT_EQ(s.Pixel(2, 0), 0xFF000000u | (((255 * 127) >> 7) * 0x010101u));
  Surface v;
  v.Create(1, 2, false);
  v.Row(0)[0] = 0xFF000000;
  v.Row(1)[0] = 0xFFFFFFFF;
  v.Resize(1, 4);
  // The row mix uses bits 9..15 of the position: at 0.5 that is 64, weight 32 of 128.
  uint32_t bottom = (255 * 127) >> 7;
  EXPECT_EQ(v.Pixel(0, 1) & 0xFF, (bottom * 32) >> 7);
  EXPECT_EQ(v.Pixel(0, 1) >> 24, 255u);
}

TEST(SurfaceScale, StretchBlitScalesTheSourceRegion) {
  Surface src;
  src.Create(4, 1, false);
  src.FillRaw(0xFF000000);
  src.Row(0)[2] = 0xFFFFFFFF;
  src.Row(0)[3] = 0xFFFFFFFF;
  src.SelectRegion(2, 0, 2, 1);
  Surface dst = Filled(6, 3, 0x12345678, false);
  dst.StretchBlit(src, 1, 1, 4, 1);
  EXPECT_EQ(dst.Pixel(0, 1), 0x12345678u);
  EXPECT_EQ(dst.Pixel(5, 1), 0x12345678u);
  EXPECT_EQ(dst.Pixel(1, 0), 0x12345678u);
  // The two-pixel white source region spreads over four pixels, each 253, white at weight 127;
  // pixels outside the 4 by 1 target keep the fill.
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(dst.Pixel(x, 1), 0xFF000000u | (((255 * 127) >> 7) * 0x010101u)) << x;
}

}  // namespace
}  // namespace lyravox
