// Operations on the alpha bytes: multiplying, gradients, fading, the alpha
// "screen" union, masks from text drawn in blue, premultiplying and 8-bit planes.
#include <algorithm>

#include "gfx/blend_kernels.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {
namespace {

// Replaces only the alpha byte and keeps R, G and B; a must fit in 0..255, because any higher bits
// would be shifted past bit 31.
inline uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a << 24); }

// m is a factor out of 256: alpha 200 with m 128 gives 100, and m 256 leaves alpha as it was.
inline uint32_t MultipliedAlpha(uint32_t p, int m) {
  int a = static_cast<int>(AlphaOf(p)) * m / 256;
  return WithAlpha(p, ClampByte(a));
}

// 2 * (127 - (255 - s) * (255 - d) / 512): at most 254.
inline uint32_t ScreenAlpha(uint32_t s, uint32_t d) { return 2 * (127 - (((255 - s) * (255 - d)) >> 9)); }

}  // namespace

// The span is inclusive, its endpoints may come in either order, and it is clipped to the region;
// colour bytes stay unchanged.
void Surface::MultiplyAlphaRow(int x1, int x2, int y, int m) {
  if (y < region_.y0 || y > region_.y1) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, region_.x0);
  x2 = std::min(x2, region_.x1);
  uint32_t* row = Row(y);
  for (int x = x1; x <= x2; ++x) row[x] = MultipliedAlpha(row[x], m);
}

void Surface::MultiplyAlphaColumn(int x, int y1, int y2, int m) {
  if (x < region_.x0 || x > region_.x1) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, region_.y0);
  y2 = std::min(y2, region_.y1);
  for (int y = y1; y <= y2; ++y) Row(y)[x] = MultipliedAlpha(Row(y)[x], m);
}

// The factor runs linearly from m1 to about m2 in 12.20 fixed point, one factor per row when
// vertical and one per column otherwise. Example: m1 256, m2 0, h 5 gives 256, 192, 128, 64, 0. A
// single line gets m1 only.
void Surface::AlphaGradient(int x, int y, int w, int h, int m1, int m2, bool vertical) {
  if (w < 1 || h < 1) return;
  int lines = vertical ? h : w;
  int64_t value = int64_t{m1} << 20;
  int64_t inc = lines > 1 ? ((int64_t{m2} - m1) << 20) / (lines - 1) : 0;
  for (int i = 0; i < lines; ++i, value += inc) {
    int m = static_cast<int>(value >> 20);
    if (vertical) {
      MultiplyAlphaRow(x, x + w - 1, y + i, m);
    } else {
      MultiplyAlphaColumn(x + i, y, y + h - 1, m);
    }
  }
}

// Alpha minus k goes through ClampByte, so it cannot wrap. The rectangle is clipped to the region.
void Surface::FadeAlpha(int x, int y, int w, int h, int k) {
  if (w < 1 || h < 1) return;
  int x0 = std::max(x, region_.x0), x1 = std::min(x + w - 1, region_.x1);
  int y0 = std::max(y, region_.y0), y1 = std::min(y + h - 1, region_.y1);
  for (int row = y0; row <= y1; ++row) {
    uint32_t* p = Row(row);
    for (int col = x0; col <= x1; ++col) p[col] = WithAlpha(p[col], ClampByte(static_cast<int>(AlphaOf(p[col])) - k));
  }
}

// Source alpha is first scaled by k / 256 and then screened with ours. Example: two alphas of 128
// give 2 * (127 - 127 * 127 / 512) = 2 * (127 - 31) = 192.
void Surface::UnionAlpha(const Surface& src, int x, int y, int k) {
  BlitSpan b;
  if (!ClipBlit(src, x, y, &b)) return;
  for (int row = 0; row < b.h; ++row) {
    uint32_t* d = Row(b.dy + row) + b.dx;
    const uint32_t* s = src.Row(b.sy + row) + b.sx;
    for (int i = 0; i < b.w; ++i) {
      uint32_t sa = ClampByte(static_cast<int>(AlphaOf(s[i]) * k) >> 8);
      d[i] = WithAlpha(d[i], ScreenAlpha(sa, AlphaOf(d[i])));
    }
  }
}

// The plane's corner sits at (x, y); clipping keeps col - x and row - y inside the plane.
void Surface::UnionAlpha(const Plane& src, int x, int y, int k) {
  if (Empty() || src.width < 1 || src.height < 1) return;
  int x0 = std::max(x, region_.x0), x1 = std::min(x + src.width - 1, region_.x1);
  int y0 = std::max(y, region_.y0), y1 = std::min(y + src.height - 1, region_.y1);
  for (int row = y0; row <= y1; ++row) {
    uint32_t* d = Row(row);
    for (int col = x0; col <= x1; ++col) {
      uint32_t sa = ClampByte(static_cast<int>(src.At(col - x, row - y) * k) >> 8);
      d[col] = WithAlpha(d[col], ScreenAlpha(sa, AlphaOf(d[col])));
    }
  }
}

// Each region pixel takes its old blue byte as alpha and takes R, G and B from colour, so text
// drawn in blue becomes a mask. The alpha flag is left unchanged.
void Surface::AlphaFromBlue(uint32_t colour) {
  uint32_t rgb = colour & 0x00FFFFFFu;
  for (int y = region_.y0; y <= region_.y1; ++y) {
    uint32_t* p = Row(y);
    for (int x = region_.x0; x <= region_.x1; ++x) p[x] = (BlueOf(p[x]) << 24) | rgb;
  }
}

void Surface::Premultiply() {
  SurfaceRect r = Region();
  if (r.w <= 0) return;
  for (int y = r.y; y < r.y + r.h; ++y) kernels::PremultiplyRow(Row(y) + r.x, r.w);
}

// channel * 8 picks the byte, so channel 2 takes red. A bad channel or an empty region gives a
// plane of width 0.
Plane Surface::CopyPlane(int channel) const {
  Plane plane;
  SurfaceRect r = Region();
  if (Empty() || r.w <= 0 || r.h <= 0 || channel < 0 || channel > 3) return plane;
  plane.width = r.w;
  plane.height = r.h;
  plane.bytes.resize(static_cast<size_t>(r.w) * r.h);
  int shift = channel * 8;
  for (int y = 0; y < r.h; ++y) {
    const uint32_t* p = Row(r.y + y) + r.x;
    for (int x = 0; x < r.w; ++x) plane.bytes[static_cast<size_t>(y) * r.w + x] = static_cast<uint8_t>(p[x] >> shift);
  }
  return plane;
}

// Only the overlap of region and plane is written. The alpha flag is set even when nothing
// overlaps.
void Surface::WriteAlphaPlane(const Plane& plane) {
  SurfaceRect r = Region();
  if (Empty()) return;
  alpha_ = true;
  int w = std::min(r.w, plane.width), h = std::min(r.h, plane.height);
  for (int y = 0; y < h; ++y) {
    uint32_t* p = Row(r.y + y) + r.x;
    for (int x = 0; x < w; ++x) p[x] = WithAlpha(p[x], plane.At(x, y));
  }
}

}  // namespace lyravox
