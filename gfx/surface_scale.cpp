// Scaling: 2 x 2 averaging (Halve) and the bilinear kernels of Resize and
// StretchBlit, in 16.16 source positions with the table weights.
#include <algorithm>

#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {
namespace {

// Horizontal interpolation between pixel floor(x) and the next one (clamped to
// `last`), weights InverseAlphaWeight[f] and AlphaWeight[f], f = bits 8..15 of x.
// Colour lanes only; the alpha lane is filled in by the caller.
inline void Horizontal(const uint32_t* row, int64_t x, int last, int out[4]) {
  int i = static_cast<int>(x >> 16);
  int j = std::min(i + 1, last);
  int f = static_cast<int>((x >> 8) & 0xFF);
  int w0 = InverseAlphaWeight[f], w1 = AlphaWeight[f];
  uint32_t p = row[i], q = row[j];
  for (int c = 0; c < 3; ++c) {
    int shift = 8 * c;
    out[c] = static_cast<int>((((p >> shift) & 0xFF) * w0 + ((q >> shift) & 0xFF) * w1) >> 7);
  }
  // Alpha as a plain linear interpolation (the colour weights sum to 126 or 127,
  // which would turn opaque pixels slightly translucent).
  int pa = static_cast<int>(AlphaOf(p)), qa = static_cast<int>(AlphaOf(q));
  out[3] = pa + (((qa - pa) * f) >> 8);
}

// One output pixel: row r moved toward the next row n by weight w (out of 128).
inline uint32_t Vertical(const int r[4], const int* n, int w, int wa, bool keep_alpha, uint32_t alpha) {
  int v[4];
  for (int c = 0; c < 3; ++c) v[c] = n ? r[c] + (((n[c] - r[c]) * w) >> 7) : r[c];
  v[3] = n ? r[3] + (((n[3] - r[3]) * wa) >> 8) : r[3];
  return Argb(keep_alpha ? ClampByte(v[3]) : alpha, ClampByte(v[2]), ClampByte(v[1]), ClampByte(v[0]));
}

}  // namespace

void Surface::Halve() {
  if (Empty()) return;
  int w = width_ / 2, h = height_ / 2;
  Surface out;
  if (!out.Create(w, h, alpha_)) {
    Release();
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* r0 = Row(2 * y);
    const uint32_t* r1 = Row(2 * y + 1);
    uint32_t* o = out.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t block[4] = {r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]};
      uint32_t sum[4] = {0, 0, 0, 0}, alpha_sum = 0, count = 0;
      for (uint32_t p : block) {
        alpha_sum += AlphaOf(p);
        if (alpha_ && AlphaOf(p) == 0) continue;
        sum[0] += BlueOf(p);
        sum[1] += GreenOf(p);
        sum[2] += RedOf(p);
        ++count;
      }
      if (!alpha_) {
        o[x] = Argb(255, sum[2] / 4, sum[1] / 4, sum[0] / 4);
      } else if (count == 0) {
        o[x] = Argb(alpha_sum / 4, 0, 0, 0);
      } else {
        o[x] = Argb(alpha_sum / 4, sum[2] / count, sum[1] / count, sum[0] / count);
      }
    }
  }
  out.gdi_backed_ = gdi_backed_;
  out.pen_ = pen_;
  *this = std::move(out);
}

void Surface::Resize(int w, int h) {
  if (Empty() || alpha_ || (w == width_ && h == height_)) return;
  Surface out;
  if (!out.Create(w, h, false)) return;
  const int64_t step_x = (int64_t{width_} << 16) / w;
  const int64_t step_y = (int64_t{height_} << 16) / h;
  int r[4], n[4];
  int64_t fy = 0;
  for (int y = 0; y < h; ++y, fy += step_y) {
    int sy = static_cast<int>(fy >> 16);
    bool has_next = sy + 1 < height_;
    // Bits 9..15 of the row position: the row mix never passes half way.
    int wv = AlphaWeight[(fy >> 9) & 0x7F];
    int wa = static_cast<int>((fy >> 8) & 0xFF);
    uint32_t* o = out.Row(y);
    int64_t fx = 0;
    for (int x = 0; x < w; ++x, fx += step_x) {
      Horizontal(Row(sy), fx, width_ - 1, r);
      if (has_next) Horizontal(Row(sy + 1), fx, width_ - 1, n);
      o[x] = Vertical(r, has_next ? n : nullptr, wv, wa, false, 255);
    }
  }
  out.gdi_backed_ = gdi_backed_;
  out.pen_ = pen_;
  *this = std::move(out);
}

void Surface::StretchBlit(const Surface& src, int x, int y, int w, int h) {
  if (Empty() || src.Empty() || w < 1 || h < 1) return;
  SurfaceRect s = src.Region();
  if (s.w <= 0 || s.h <= 0) return;
  const int64_t step_x = (int64_t{s.w} << 16) / w;
  const int64_t step_y = (int64_t{s.h} << 16) / h;
  int x0 = std::max(x, region_.x0), x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w - 1, region_.x1));
  int y0 = std::max(y, region_.y0), y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h - 1, region_.y1));
  const bool keep_alpha = src.HasAlpha();
  int r[4], n[4];
  for (int ty = y0; ty <= y1; ++ty) {
    int64_t fy = (ty - y) * step_y;
    int sy = s.y + static_cast<int>(fy >> 16);
    bool has_next = sy + 1 < s.y + s.h;
    int wv = AlphaWeight[(fy >> 8) & 0xFF];
    int wa = static_cast<int>((fy >> 8) & 0xFF);
    const uint32_t* row = src.Row(sy) + s.x;
    const uint32_t* next = has_next ? src.Row(sy + 1) + s.x : nullptr;
    uint32_t* o = Row(ty);
    for (int tx = x0; tx <= x1; ++tx) {
      int64_t fx = (tx - x) * step_x;
      Horizontal(row, fx, s.w - 1, r);
      if (next) Horizontal(next, fx, s.w - 1, n);
      o[tx] = Vertical(r, next ? n : nullptr, wv, wa, keep_alpha, 255);
    }
  }
}

}  // namespace lyravox
