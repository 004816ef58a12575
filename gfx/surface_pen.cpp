// Pen operations: an opaque pen stores its value, a translucent pen p turns each
// pixel d into Mix(p, d, InverseAlphaWeight[alpha of p]) (so the pixel takes the
// pen's alpha), an invisible pen (alpha 0) draws nothing.
#include <algorithm>
#include <cstdlib>

#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {
namespace {

// An opaque pen fills; any other pen is mixed into each pixel. Alpha 0 is not filtered here,
// because every caller rejects pens at or below 0x00FFFFFF first.
void PenSpan(uint32_t* p, int n, uint32_t pen) {
  uint32_t a = AlphaOf(pen);
  if (a == 255) {
    std::fill(p, p + n, pen);
    return;
  }
  int w = InverseAlphaWeight[a];
  for (int i = 0; i < n; ++i) p[i] = Mix(pen, p[i], w);
}

}  // namespace

// Takes an explicit pen so FrameRoundRect can draw dimmer corners without changing pen_.
void Surface::PlotWith(int x, int y, uint32_t pen) {
  if (pen <= 0x00FFFFFFu) return;
  if (x < region_.x0 || x > region_.x1 || y < region_.y0 || y > region_.y1) return;
  PenSpan(Row(y) + x, 1, pen);
}

// Endpoints are inclusive and may come in either order. After clipping, x1 > x2 means the line
// misses the region.
void Surface::HLineWith(int x1, int x2, int y, uint32_t pen) {
  if (pen <= 0x00FFFFFFu || y < region_.y0 || y > region_.y1) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, region_.x0);
  x2 = std::min(x2, region_.x1);
  if (x1 > x2) return;
  PenSpan(Row(y) + x1, x2 - x1 + 1, pen);
}

void Surface::VLineWith(int x, int y1, int y2, uint32_t pen) {
  if (pen <= 0x00FFFFFFu || x < region_.x0 || x > region_.x1) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, region_.y0);
  y2 = std::min(y2, region_.y1);
  for (int y = y1; y <= y2; ++y) PenSpan(Row(y) + x, 1, pen);
}

void Surface::Plot(int x, int y) { PlotWith(x, y, pen_); }
void Surface::HLine(int x1, int x2, int y) { HLineWith(x1, x2, y, pen_); }
void Surface::VLine(int x, int y1, int y2) { VLineWith(x, y1, y2, pen_); }

// Both endpoints are drawn, with one Plot per step along the long axis; 0x8000 rounds to the
// nearest row. Example: (0, 0) to (4, 2) steps 0.5 per column and plots rows 0, 1, 1, 2, 2.
void Surface::Line(int x1, int y1, int x2, int y2) {
  if (!PenVisible()) return;
  if (y1 == y2) return HLine(x1, x2, y1);
  if (x1 == x2) return VLine(x1, y1, y2);
  int dx = x2 - x1, dy = y2 - y1;
  if (std::abs(dx) >= std::abs(dy)) {
    // x is the long axis: one pixel per column, y follows in 16.16.
    int n = std::abs(dx), step = dx > 0 ? 1 : -1;
    int64_t inc = (int64_t{dy} * 65536) / n;
    int64_t fy = (int64_t{y1} << 16) + 0x8000;
    for (int i = 0; i <= n; ++i, fy += inc) Plot(x1 + i * step, static_cast<int>(fy >> 16));
  } else {
    int n = std::abs(dy), step = dy > 0 ? 1 : -1;
    int64_t inc = (int64_t{dx} * 65536) / n;
    int64_t fx = (int64_t{x1} << 16) + 0x8000;
    for (int i = 0; i <= n; ++i, fx += inc) Plot(static_cast<int>(fx >> 16), y1 + i * step);
  }
}

void Surface::FrameRect(int x, int y, int w, int h) {
  if (w < 1 || h < 1 || !PenVisible()) return;
  // With h 1, the general case's right edge would run from y to y - 1, which swaps and paints the
  // row above.
  if (h == 1) return HLine(x, x + w - 1, y);
  if (w == 1) return VLine(x, y, y + h - 1);
  // Four edges that share no pixel, so a translucent pen touches each pixel once.
  HLine(x, x + w - 2, y);
  VLine(x + w - 1, y, y + h - 2);
  HLine(x + 1, x + w - 1, y + h - 1);
  VLine(x, y + 1, y + h - 1);
}

void Surface::FrameRoundRect(int x, int y, int w, int h) {
  // At least 3 per side, so each edge has a pixel between the corners.
  if (w < 3 || h < 3 || !PenVisible()) return;
  HLine(x + 1, x + w - 2, y);
  HLine(x + 1, x + w - 2, y + h - 1);
  VLine(x, y + 1, y + h - 2);
  VLine(x + w - 1, y + 1, y + h - 2);
  // Corner alpha is about 3/5 of the pen's: 255 gives 254 * 3 / 5 = 152. A pen alpha of 1 gives 0,
  // so PlotWith skips the corners.
  uint32_t corner_alpha = ((AlphaOf(pen_) & 0xFEu) * 3) / 5;
  uint32_t corner = (pen_ & 0x00FFFFFFu) | (corner_alpha << 24);
  PlotWith(x, y, corner);
  PlotWith(x + w - 1, y, corner);
  PlotWith(x, y + h - 1, corner);
  PlotWith(x + w - 1, y + h - 1, corner);
}

void Surface::FillRect(int x, int y, int w, int h) {
  if (w < 1 || h < 1 || !PenVisible()) return;
  // Drawn row by row, so a translucent pen blends each pixel once.
  for (int row = y; row < y + h; ++row) HLine(x, x + w - 1, row);
}

void Surface::GradientFill(int x, int y, int w, int h, uint32_t colour1, uint32_t colour2, bool vertical) {
  if (w < 1 || h < 1) return;
  int lines = vertical ? h : w;
  // Each channel (A, R, G, B) in 12.20 fixed point, the increment truncated once.
  int64_t value[4], inc[4];
  for (int c = 0; c < 4; ++c) {
    // c 0 is alpha (shift 24) and c 3 is blue.
    int shift = 24 - 8 * c;
    int64_t c1 = (colour1 >> shift) & 0xFF, c2 = (colour2 >> shift) & 0xFF;
    value[c] = c1 << 20;
    inc[c] = lines > 1 ? ((c2 - c1) << 20) / (lines - 1) : 0;
  }
  uint32_t saved = pen_;
  for (int i = 0; i < lines; ++i) {
    uint32_t colour = 0;
    for (int c = 0; c < 4; ++c) colour |= static_cast<uint32_t>((value[c] >> 20) & 0xFF) << (24 - 8 * c);
    pen_ = colour;
    if (vertical) {
      HLine(x, x + w - 1, y + i);
    } else {
      VLine(x + i, y, y + h - 1);
    }
    for (int c = 0; c < 4; ++c) value[c] += inc[c];
  }
  pen_ = saved;
}

}  // namespace lyravox
