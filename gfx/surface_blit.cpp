// Blits: the source's region onto this surface at (x, y), clipped by our region.
// The source's alpha flag chooses between the copy kernels and the blending ones;
// source pixels with alpha 0 are skipped by every blending kernel.
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {

// Callers pass a span that ClipBlit has already clipped. The kernel gets (source, destination),
// and its result replaces the destination pixel.
template <typename Kernel>
static void ForEachPixel(Surface& dst, const Surface& src, int dx, int dy, int sx, int sy, int w, int h,
                         Kernel kernel) {
  for (int row = 0; row < h; ++row) {
    uint32_t* d = dst.Row(dy + row) + dx;
    const uint32_t* s = src.Row(sy + row) + sx;
    for (int i = 0; i < w; ++i) d[i] = kernel(s[i], d[i]);
  }
}

// An opaque source, or force_copy, copies rows with memmove, so source and destination memory may
// overlap within a row. Otherwise BlendRow lays the straight-alpha pixels over ours. Our alpha
// flag is not changed.
void Surface::Blit(const Surface& src, int x, int y, bool force_copy) {
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  if (!src.HasAlpha() || force_copy) {
    for (int row = 0; row < b.h; ++row) {
      std::memmove(Row(b.dy + row) + b.dx, src.Row(b.sy + row) + b.sx, static_cast<size_t>(b.w) * 4);
    }
    return;
  }
  for (int row = 0; row < b.h; ++row) kernels::BlendRow(Row(b.dy + row) + b.dx, src.Row(b.sy + row) + b.sx, b.w);
}

// An opaque source adds all four bytes with saturation, alpha included.
void Surface::BlitAdd(const Surface& src, int x, int y) {
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  if (!src.HasAlpha()) {
    ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [](uint32_t s, uint32_t d) { return AddSaturating(s, d); });
    return;
  }
  ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [](uint32_t s, uint32_t d) {
    uint32_t a = AlphaOf(s);
    if (a == 0) return d;
    if (a == 255) return AddSaturating(s, d);
    return AddSaturating(ScaleColour(s, AlphaWeight[a], 0), d);  // colour only, alpha keeps
  });
}

// Opacity of 255 or more is a plain Blit, and 0 or less does nothing. Source pixels of alpha 255
// use the opacity weight alone, while translucent ones use CombinedWeight of opacity and alpha.
void Surface::BlitAlpha(const Surface& src, int x, int y, int opacity) {
  if (opacity <= 0) return;
  if (opacity >= 255) return Blit(src, x, y, false);
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  const uint32_t k = static_cast<uint32_t>(opacity);
  const int wk = InverseAlphaWeight[k];
  if (!src.HasAlpha()) {
    ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [wk](uint32_t s, uint32_t d) { return Mix(s, d, wk); });
    return;
  }
  ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [k, wk](uint32_t s, uint32_t d) {
    uint32_t a = AlphaOf(s);
    if (a == 0) return d;
    return Mix(s, d, a == 255 ? wk : CombinedWeight(k, a));
  });
}

// The destination is ignored for opaque sources. f is the source mixed toward the pen with weight
// InverseAlphaWeight[amount], with amount clamped to 0..255. Translucent source pixels then lay f
// over the destination with AlphaWeight[a].
void Surface::BlitTint(const Surface& src, int x, int y, int amount) {
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  const uint32_t pen = pen_;
  const int wk = InverseAlphaWeight[std::clamp(amount, 0, 255)];
  if (!src.HasAlpha()) {
    ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [pen, wk](uint32_t s, uint32_t) { return Mix(s, pen, wk); });
    return;
  }
  ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [pen, wk](uint32_t s, uint32_t d) {
    uint32_t a = AlphaOf(s);
    if (a == 0) return d;
    uint32_t f = Mix(s, pen, wk);
    return a == 255 ? f : Mix(d, f, AlphaWeight[a]);
  });
}

// For opaque sources, OffsetBytes of the source replaces the destination. Translucent sources
// blend it over with InverseAlphaWeight[a], the same weight BlendRowScalar uses.
void Surface::BlitOffset(const Surface& src, int x, int y, uint32_t offset_colour) {
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  const uint32_t o = offset_colour;
  if (!src.HasAlpha()) {
    ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [o](uint32_t s, uint32_t) { return OffsetBytes(s, o); });
    return;
  }
  ForEachPixel(*this, src, b.dx, b.dy, b.sx, b.sy, b.w, b.h, [o](uint32_t s, uint32_t d) {
    uint32_t a = AlphaOf(s);
    if (a == 0) return d;
    uint32_t g = OffsetBytes(s, o);
    return a == 255 ? g : Mix(g, d, InverseAlphaWeight[a]);
  });
}

}  // namespace lyravox
