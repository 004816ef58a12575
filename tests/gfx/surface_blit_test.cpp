// Every blit kernel against the blend formula, written out here independently:
// Mix(s, d, w) = s + ((d - s) * w >> 7) per colour channel, clamped, alpha of s.
#include <gtest/gtest.h>

#include <random>

#include "gfx/surface.h"

namespace lyravox {
namespace {

// Byte i of a packed pixel, counting from the low end, so 0 to 2 are colour channels and 3 is
// alpha.
uint32_t Ch(uint32_t p, int i) { return (p >> (8 * i)) & 0xFF; }

// Moves each colour channel of s toward d by w/128 and keeps the alpha of s, so w 0 gives s's
// colours and w 128 gives d's. With s 255, d 0, w 63: 255 + (-16065 >> 7) = 255 - 126 = 129.
uint32_t RefMix(uint32_t s, uint32_t d, int w) {
  uint32_t out = s & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    int sc = static_cast<int>(Ch(s, i)), dc = static_cast<int>(Ch(d, i));
    int v = sc + (((dc - sc) * w) >> 7);
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * i);
  }
  return out;
}
// Weights on RefMix's 0..127 scale: AW halves alpha (255 gives 127), IAW halves its complement
// (0x80 gives 63), and CW lowers 127 by weight times alpha, e.g. weight 200 with alpha 128 gives
// 127 - 25600/512 = 77.
int AW(uint32_t a) { return static_cast<int>(a / 2); }
int IAW(uint32_t a) { return static_cast<int>((255 - a) / 2); }
int CW(uint32_t c, uint32_t a) { return 127 - static_cast<int>(c * a / 512); }
// Byte-wise add capped at 255; three lanes keep b's alpha, four add and cap the alpha bytes too.
uint32_t SatAdd(uint32_t a, uint32_t b, int lanes) {
  uint32_t out = lanes == 3 ? (b & 0xFF000000u) : 0;
  for (int i = 0; i < lanes; ++i) out |= std::min(Ch(a, i) + Ch(b, i), 255u) << (8 * i);
  return out;
}
// Each of the four bytes moves by o minus 128, clamped, so an o byte of 0x80 leaves it unchanged.
uint32_t Offset(uint32_t s, uint32_t o) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= std::clamp(int(Ch(s, i)) + int(Ch(o, i)) - 128, 0, 255) << (8 * i);
  return out;
}

Surface OnePixel(uint32_t p, bool alpha) {
  Surface s;
  s.Create(1, 1, alpha);
  s.FillRaw(p);
  return s;
}

const uint32_t kSources[] = {0x00FFFFFF, 0x00000000, 0xFF102030, 0x80FF0000, 0x01ABCDEF, 0xFE808080, 0x40FFFFFF};
const uint32_t kDests[] = {0x00000000, 0xFFFFFFFF, 0x80402010, 0xFF00FF00, 0x7F7F7F7F};
const int kWeights[] = {0, 1, 64, 128, 200, 254, 255};
const uint32_t kPens[] = {0xFFFF8000, 0x40203040};

enum class Kernel { kBlit, kBlitCopy, kAdd, kAlpha, kTint, kOffset };

// What each kernel must produce for one pixel.
uint32_t Expected(Kernel k, uint32_t s, uint32_t d, bool src_alpha, int weight, uint32_t pen) {
  uint32_t a = s >> 24;
  // Without source alpha the top byte never weights the blend: kAlpha uses the weight alone, and
  // kTint pulls s toward the pen by (255 - weight) / 2.
  if (!src_alpha) {
    switch (k) {
      case Kernel::kBlit:
      case Kernel::kBlitCopy: return s;
      case Kernel::kAdd: return SatAdd(s, d, 4);
      case Kernel::kAlpha: return weight == 0 ? d : weight == 255 ? s : RefMix(s, d, IAW(weight));
      case Kernel::kTint: return RefMix(s, pen, IAW(weight));
      case Kernel::kOffset: return Offset(s, pen);
    }
  }
  // A copy blit stores the raw source even with alpha; for the other kernels a fully clear source
  // leaves d, before any weight is looked at.
  if (k == Kernel::kBlitCopy) return s;
  if (a == 0) return d;
  switch (k) {
    case Kernel::kBlit: return a == 255 ? s : RefMix(s, d, IAW(a));
    // Alpha 0x80 gives AW 64, so a channel of 255 becomes 127 before it is added to d, whose alpha
    // is kept.
    case Kernel::kAdd: {
      if (a == 255) return SatAdd(s, d, 4);
      uint32_t t = 0;
      for (int i = 0; i < 3; ++i) t |= (Ch(s, i) * AW(a) / 128) << (8 * i);
      return SatAdd(t, d, 3);
    }
    case Kernel::kAlpha:
      if (weight == 0) return d;
      if (weight == 255) return Expected(Kernel::kBlit, s, d, true, 0, 0);
      // Opaque sources blend by weight alone; translucent ones use CW, which shrinks as weight and
      // alpha grow.
      return RefMix(s, d, a == 255 ? IAW(weight) : CW(weight, a));
    case Kernel::kTint: {
      // Tinted toward the pen first; a translucent source then moves d toward that tint by AW(a),
      // and since d is the first argument the result keeps d's alpha.
      uint32_t f = RefMix(s, pen, IAW(weight));
      return a == 255 ? f : RefMix(d, f, AW(a));
    }
    case Kernel::kOffset: {
      // The offset shifts the alpha byte as well, and the blend keeps that shifted alpha.
      uint32_t g = Offset(s, pen);
      return a == 255 ? g : RefMix(g, d, IAW(a));
    }
    default: return 0;
  }
}

// The tint kernel reads its pen from the destination, so it is set there first; the offset kernel
// takes it as an argument.
void RunKernel(Kernel k, Surface& dst, const Surface& src, int weight, uint32_t pen) {
  switch (k) {
    case Kernel::kBlit: dst.Blit(src, 0, 0); break;
    case Kernel::kBlitCopy: dst.Blit(src, 0, 0, true); break;
    case Kernel::kAdd: dst.BlitAdd(src, 0, 0); break;
    case Kernel::kAlpha: dst.BlitAlpha(src, 0, 0, weight); break;
    case Kernel::kTint: dst.SetPen(pen); dst.BlitTint(src, 0, 0, weight); break;
    case Kernel::kOffset: dst.BlitOffset(src, 0, 0, pen); break;
  }
}

// 6 kernels by 2 alpha modes by 7 sources by 5 destinations by 7 weights by 2 pens: 5880 cases,
// stopping at the first mismatch.
TEST(SurfaceBlit, EveryKernelFollowsTheMixFormula) {
  const Kernel kernels[] = {Kernel::kBlit, Kernel::kBlitCopy, Kernel::kAdd, Kernel::kAlpha, Kernel::kTint, Kernel::kOffset};
  for (Kernel k : kernels) {
    for (bool src_alpha : {false, true}) {
      for (uint32_t s : kSources) {
        for (uint32_t d : kDests) {
          for (int w : kWeights) {
            for (uint32_t pen : kPens) {
              // A fresh destination each case, so none starts from an earlier result.
              Surface dst = OnePixel(d, true);
              RunKernel(k, dst, OnePixel(s, src_alpha), w, pen);
              ASSERT_EQ(dst.Pixel(0, 0), Expected(k, s, d, src_alpha, w, pen))
                  << "kernel " << int(k) << " alpha " << src_alpha << std::hex << " s " << s << " d " << d
                  << std::dec << " weight " << w << " pen " << std::hex << pen;
            }
          }
        }
      }
    }
  }
}

// The vector path of Blit on rows of every length and alignment, against the
// per-pixel formula.
TEST(SurfaceBlit, TranslucentBlitOfLongRowsIsExact) {
  std::mt19937 rng(7);
  const uint8_t alphas[] = {0, 255, 1, 254, 128, 77};
  for (int width : {1, 3, 4, 5, 16, 37}) {
    Surface src, dst;
    src.Create(width, 3, true);
    // Two columns wider and drawn at x 1, leaving a border column each side that shows any write
    // past the row.
    dst.Create(width + 2, 3, true);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < width; ++x) {
        // About one pixel in three takes an edge alpha, so shortcut values sit among random ones
        // in the same row.
        uint32_t a = (rng() % 3 == 0) ? alphas[rng() % 6] : rng() % 256;
        src.Row(y)[x] = (a << 24) | (rng() & 0xFFFFFF);
      }
      for (int x = 0; x < width + 2; ++x) dst.Row(y)[x] = rng();
    }
    Surface before = dst;
    dst.Blit(src, 1, 0);
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(dst.Row(y)[0], before.Row(y)[0]);
      EXPECT_EQ(dst.Row(y)[width + 1], before.Row(y)[width + 1]);
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(dst.Row(y)[x + 1], Expected(Kernel::kBlit, src.Row(y)[x], before.Row(y)[x + 1], true, 0, 0))
            << width << " " << x << "," << y;
      }
    }
  }
}

TEST(SurfaceBlit, OntoClearCanvasGivesPremultipliedColourAndSourceAlpha) {
  Surface canvas;
  canvas.Create(1, 1, true);
  canvas.FillRaw(0);
  // With weight IAW(0x80) = 63, red 0xFF becomes 129 and green 0x80 becomes 65, within 2 of 128
  // and 64.
  canvas.Blit(OnePixel(0x80FF8040, true), 0, 0);
  uint32_t p = canvas.Pixel(0, 0);
  EXPECT_EQ(p >> 24, 0x80u);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 0xFF * 0x80 / 255, 2);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80 * 0x80 / 255, 2);
  // A second blit replaces the alpha with the second source's.
  canvas.Blit(OnePixel(0x30FFFFFF, true), 0, 0);
  EXPECT_EQ(canvas.Pixel(0, 0) >> 24, 0x30u);
}

TEST(SurfaceBlit, BlitAlphaZeroDrawsNothingAndFullIsBlit) {
  Surface src;
  src.Create(4, 1, true);
  const uint32_t px[] = {0x00FFFFFF, 0xFF123456, 0x80FF0000, 0x01010101};
  for (int x = 0; x < 4; ++x) src.Row(0)[x] = px[x];
  Surface a, b;
  a.Create(4, 1, true);
  a.FillRaw(0x80406080);
  b = a;
  Surface untouched = a;
  a.BlitAlpha(src, 0, 0, 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(a.Pixel(x, 0), untouched.Pixel(x, 0));
  a.BlitAlpha(src, 0, 0, 255);
  b.Blit(src, 0, 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(a.Pixel(x, 0), b.Pixel(x, 0));
}

TEST(SurfaceBlit, ClipsToBothRegions) {
  Surface src, dst;
  src.Create(4, 4, false);
  src.FillRaw(0xFF111111);
  src.SelectRegion(1, 1, 2, 2);
  src.FillRaw(0xFFABCDEF);
  dst.Create(5, 5, false);
  dst.FillRaw(0);
  dst.SelectRegion(0, 0, 4, 4);
  dst.Blit(src, 3, -1);  // source cell (1..2, 1..2) lands at (3..4, -1..0), clipped to (3, 0)
  // Pixels outside the region read 0, so the whole surface is selected before checking.
  dst.SelectAll();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.Pixel(x, y), (x == 3 && y == 0) ? 0xFFABCDEFu : 0u) << x << "," << y;
  }
}

TEST(SurfaceBlit, EmptySourceOrRegionDrawsNothing) {
  Surface empty, dst;
  dst.Create(2, 2, true);
  dst.FillRaw(0x12345678);
  dst.Blit(empty, 0, 0);
  Surface src = OnePixel(0xFFFFFFFF, false);
  // The region lies wholly off the single pixel, so this blit draws nothing either.
  src.SelectRegion(5, 5, 1, 1);
  dst.Blit(src, 0, 0);
  EXPECT_EQ(dst.Pixel(0, 0), 0x12345678u);
}

}  // namespace
}  // namespace lyravox

#include "gfx/blend_kernels.h"

namespace lyravox {
namespace {

// Every vector width gives exactly the scalar results, including the tails.
TEST(BlendKernels, VectorWidthsMatchTheScalarFormula) {
  using RowFn = void (*)(uint32_t*, const uint32_t*, int);
  using InPlaceFn = void (*)(uint32_t*, int);
  // Each vector version and the dispatching BlendRow must match the scalar routine bit for bit.
  const RowFn blends[] = {kernels::BlendRowSse2, kernels::BlendRowAvx2, kernels::BlendRow};
  const InPlaceFn premultiplies[] = {kernels::PremultiplyRowSse2, kernels::PremultiplyRowAvx2, kernels::PremultiplyRow};
  std::mt19937 rng(21);
  // Lengths below, at and past eight and long ones, so both full groups and tails run.
  for (int n : {1, 7, 8, 9, 31, 64, 257}) {
    std::vector<uint32_t> src(n), dst(n);
    for (int i = 0; i < n; ++i) {
      // Every fifth pixel is clear and the next opaque, mixing both shortcut alphas into random
      // ones.
      uint32_t a = (i % 5 == 0) ? 0 : (i % 5 == 1) ? 255 : rng() % 256;
      src[i] = (a << 24) | (rng() & 0xFFFFFF);
      dst[i] = rng();
    }
    // Whole groups of one kind as well, for the all-clear and all-opaque shortcuts.
    if (n >= 24) {
      for (int i = 0; i < 8; ++i) src[i] &= 0x00FFFFFF;
      for (int i = 8; i < 16; ++i) src[i] |= 0xFF000000;
    }
    std::vector<uint32_t> want = dst, want_p = src;
    kernels::BlendRowScalar(want.data(), src.data(), n);
    kernels::PremultiplyRowScalar(want_p.data(), n);
    for (RowFn f : blends) {
      std::vector<uint32_t> got = dst;
      f(got.data(), src.data(), n);
      EXPECT_EQ(got, want) << n;
    }
    for (InPlaceFn f : premultiplies) {
      std::vector<uint32_t> got = src;
      f(got.data(), n);
      EXPECT_EQ(got, want_p) << n;
    }
  }
}

}  // namespace
}  // namespace lyravox
