/*
 * Owns a pixel buffer of 32-bit ARGB words together with a selected region, stored as inclusive
 * corners; x1 < x0 or y1 < y0 means an empty selection. Create and Release set or clear the buffer
 * and reset the region. FillRaw, SetAlphaRaw, Pixel and SetPixelRaw act only inside the region,
 * and ClipBlit intersects a source's region with this one.
 */
#include "gfx/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lyravox {

// Buffers come from std::aligned_alloc, so they must be released with std::free.
void Surface::FreeDeleter::operator()(uint32_t* p) const { std::free(p); }

// pen_ and gdi_backed_ are taken from other here because the move assignment never touches them.
Surface::Surface(Surface&& other) noexcept : pen_(other.pen_), gdi_backed_(other.gdi_backed_) {
  *this = std::move(other);
}

// Like Assign, a move keeps the target's pen and backing kind.

Surface& Surface::operator=(Surface&& other) noexcept {
  // The moved-from surface ends with no pixels, zero size and an empty region; its alpha flag is
  // left as it was.
  if (this != &other) {
    pixels_ = std::move(other.pixels_);
    width_ = other.width_;
    height_ = other.height_;
    region_ = other.region_;
    alpha_ = other.alpha_;
    other.width_ = other.height_ = 0;
    other.region_ = {0, 0, -1, -1};
  }
  return *this;
}

bool Surface::Create(int width, int height, bool alpha) {
  if (width < 1 || height < 1 || int64_t{width} * height > kMaxPixels) {
    Release();
    return false;
  }
  // With the same size and an existing buffer, the old pixels are kept rather than zeroed. A new
  // buffer is rounded up, for example 3 x 3 x 4 = 36 bytes to 64.
  if (width != width_ || height != height_ || !pixels_) {
    Release();
    // 32-byte rows start so the vector kernels can use aligned loads where they line up.
    size_t bytes = (static_cast<size_t>(width) * height * 4 + 31) & ~size_t{31};
    auto* p = static_cast<uint32_t*>(std::aligned_alloc(32, bytes));
    // Release has already run, so a failed allocation leaves the surface empty.
    if (!p) return false;
    std::memset(p, 0, bytes);
    pixels_.reset(p);
    width_ = width;
    height_ = height;
  }
  alpha_ = alpha;
  SelectAll();
  return true;
}

void Surface::Release() {
  pixels_.reset();
  width_ = height_ = 0;
  alpha_ = false;
  region_ = {0, 0, -1, -1};
}

void Surface::Assign(const Surface& other) {
  if (this == &other) return;
  if (other.Empty()) {
    Release();
    return;
  }
  // If Create fails, the target is already empty.
  if (!Create(other.width_, other.height_, other.alpha_)) return;
  std::memcpy(pixels_.get(), other.pixels_.get(), static_cast<size_t>(width_) * height_ * 4);
  region_ = other.region_;
}

bool Surface::SelectRegion(int x, int y, int w, int h) {
  // A negative size leaves the region unchanged. Otherwise the region is clipped to the surface: x
  // = -5, w = 10 on width 8 gives x0 = 0, x1 = 4. A rectangle wholly outside gives an empty
  // region, and the call still returns true.
  if (w < 0 || h < 0) return false;
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t{x} + w - 1, width_ - 1);
  int64_t y1 = std::min<int64_t>(int64_t{y} + h - 1, height_ - 1);
  if (x0 > x1 || y0 > y1) {
    region_ = {0, 0, -1, -1};
  } else {
    region_ = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
  }
  return true;
}

void Surface::SelectAll() { region_ = {0, 0, width_ - 1, height_ - 1}; }

SurfaceRect Surface::Region() const {
  // An empty region reports width and height 0 at its x0, y0.
  if (region_.x1 < region_.x0 || region_.y1 < region_.y0) return {region_.x0, region_.y0, 0, 0};
  return {region_.x0, region_.y0, region_.x1 - region_.x0 + 1, region_.y1 - region_.y0 + 1};
}

void Surface::FillRaw(uint32_t value) {
  for (int y = region_.y0; y <= region_.y1; ++y) {
    std::fill(Row(y) + region_.x0, Row(y) + region_.x1 + 1, value);
  }
}

void Surface::SetAlphaRaw(uint8_t alpha) {
  uint32_t a = uint32_t{alpha} << 24;
  for (int y = region_.y0; y <= region_.y1; ++y) {
    uint32_t* row = Row(y);
    for (int x = region_.x0; x <= region_.x1; ++x) row[x] = (row[x] & 0x00FFFFFFu) | a;
  }
}

uint32_t Surface::Pixel(int x, int y) const {
  // A point outside the region reads as 0 even when it lies on the surface.
  if (x < region_.x0 || x > region_.x1 || y < region_.y0 || y > region_.y1) return 0;
  return Row(y)[x];
}

void Surface::SetPixelRaw(int x, int y, uint32_t value) {
  if (x < region_.x0 || x > region_.x1 || y < region_.y0 || y > region_.y1) return;
  Row(y)[x] = value;
}

// Places src's region with its top-left at (x, y) and clips it to this region; the source start
// moves by the same amount. Example: a src region at (10, 0), 8 x 8, with x = -3 gives dx = 0, sx
// = 13, w = 5.
bool Surface::ClipBlit(const Surface& src, int x, int y, BlitSpan* span) const {
  if (src.Empty() || Empty()) return false;
  SurfaceRect s = src.Region();
  if (s.w <= 0 || s.h <= 0) return false;
  int64_t dx0 = std::max<int64_t>(x, region_.x0), dy0 = std::max<int64_t>(y, region_.y0);
  int64_t dx1 = std::min<int64_t>(int64_t{x} + s.w - 1, region_.x1);
  int64_t dy1 = std::min<int64_t>(int64_t{y} + s.h - 1, region_.y1);
  if (dx0 > dx1 || dy0 > dy1) return false;
  span->dx = static_cast<int>(dx0);
  span->dy = static_cast<int>(dy0);
  span->sx = static_cast<int>(s.x + (dx0 - x));
  span->sy = static_cast<int>(s.y + (dy0 - y));
  span->w = static_cast<int>(dx1 - dx0 + 1);
  span->h = static_cast<int>(dy1 - dy0 + 1);
  return true;
}

}  // namespace lyravox
