#pragma once
// Surface: a 32-bit ARGB picture (0xAARRGGBB, bytes B, G, R, A in memory, straight
// alpha) with a selected region that clips every operation, and a pen colour.
// Every image and every window canvas of the program is one. All drawing is our
// own pixel arithmetic; only text goes through the platform rasteriser.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

class Font;

struct SurfaceRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SurfaceRect&) const = default;
};

struct TextSize {
  int cx = 0, cy = 0;
  bool operator==(const TextSize&) const = default;
};

// One byte per pixel of a region: an alpha or colour channel lifted out, or a mask.
struct Plane {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // row by row
  uint8_t At(int x, int y) const { return bytes[static_cast<size_t>(y) * width + x]; }
};

// The text layout flags DrawText understands (the values of the Windows DT_* set).
enum TextFormat : uint32_t {
  kTextLeft = 0x0,
  kTextCentre = 0x1,
  kTextRight = 0x2,
  kTextVCentre = 0x4,
  kTextBottom = 0x8,
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
  kTextNoClip = 0x100,
  kTextNoPrefix = 0x800,
  kTextEndEllipsis = 0x8000,
};

class Surface {
 public:
  static constexpr int64_t kMaxPixels = 4194304;

  Surface() = default;
  ~Surface() = default;
  Surface(const Surface& other) { Assign(other); }
  Surface& operator=(const Surface& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;

  // --- storage ---------------------------------------------------------------
  // Fails (leaving the surface empty) for a side below 1 or more than kMaxPixels
  // pixels. The same size again keeps the pixels; only region and alpha flag reset.
  bool Create(int width, int height, bool alpha);
  void Release();
  // Copies size, alpha flag, region and pixels; keeps this surface's own backing
  // kind and pen. An empty source empties this surface.
  void Assign(const Surface& other);
  // Text-capable backing (the platform rasteriser draws into the rows). The rows
  // stay plain top-down memory either way, so switching keeps the pixels.
  void SetGdiBacked(bool flag) { gdi_backed_ = flag; }
  bool GdiBacked() const { return gdi_backed_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0; }
  bool HasAlpha() const { return alpha_; }
  void SetAlphaFlag(bool alpha) { alpha_ = alpha; }
  uint32_t* Row(int y) { return pixels_.get() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.get() + static_cast<size_t>(y) * width_; }
  int RowStep() const { return width_ * 4; }

  // --- region and raw pixel access -------------------------------------------
  // Region x .. x+w-1, y .. y+h-1 clamped to the surface; fails for negative w or h.
  bool SelectRegion(int x, int y, int w, int h);
  void SelectAll();
  SurfaceRect Region() const;
  void FillRaw(uint32_t value);
  void SetAlphaRaw(uint8_t alpha);
  uint32_t Pixel(int x, int y) const;  // 0 outside the region
  uint8_t AlphaAt(int x, int y) const { return static_cast<uint8_t>(Pixel(x, y) >> 24); }
  void SetPixelRaw(int x, int y, uint32_t value);  // ignored outside the region

  // --- pen ---------------------------------------------------------------------
  uint32_t Pen() const { return pen_; }
  void SetPen(uint32_t pen) { pen_ = pen; }
  void Plot(int x, int y);
  void HLine(int x1, int x2, int y);
  void VLine(int x, int y1, int y2);
  void Line(int x1, int y1, int x2, int y2);
  void FrameRect(int x, int y, int w, int h);
  void FrameRoundRect(int x, int y, int w, int h);
  void FillRect(int x, int y, int w, int h);
  void GradientFill(int x, int y, int w, int h, uint32_t colour1, uint32_t colour2, bool vertical);

  // --- blits: src's region onto this surface at (x, y), clipped by our region ----
  void Blit(const Surface& src, int x, int y, bool force_copy = false);
  void BlitAdd(const Surface& src, int x, int y);
  void BlitAlpha(const Surface& src, int x, int y, int opacity);
  void BlitTint(const Surface& src, int x, int y, int amount);
  void BlitOffset(const Surface& src, int x, int y, uint32_t offset_colour);
  void StretchBlit(const Surface& src, int x, int y, int w, int h);

  // --- alpha operations ------------------------------------------------------------
  void MultiplyAlphaRow(int x1, int x2, int y, int m);
  void MultiplyAlphaColumn(int x, int y1, int y2, int m);
  void AlphaGradient(int x, int y, int w, int h, int m1, int m2, bool vertical);
  void FadeAlpha(int x, int y, int w, int h, int k);
  void UnionAlpha(const Surface& src, int x, int y, int k);
  void UnionAlpha(const Plane& src, int x, int y, int k);
  void AlphaFromBlue(uint32_t colour);
  void Premultiply();
  // channel: 0 blue, 1 green, 2 red, 3 alpha (the byte order in memory).
  Plane CopyPlane(int channel) const;
  // Writes plane into the alpha bytes of the region from its corner; sets the alpha flag.
  void WriteAlphaPlane(const Plane& plane);

  // --- scaling ---------------------------------------------------------------------
  void Halve();
  void Resize(int w, int h);

  // --- text (switches the surface to text-capable backing) -------------------------
  void DrawText(const Font& font, std::u16string_view text, int x, int y, int w, int h, uint32_t format);
  void DrawTextInRegion(const Font& font, std::u16string_view text, uint32_t format);
  void TextOut(const Font& font, std::u16string_view text, int x, int y);
  TextSize MeasureText(const Font& font, std::u16string_view text) const;

  // --- pictures (see gfx/picture_loader.h) -------------------------------------------
  bool LoadPicture(std::u16string_view path);

 private:
  struct Clip {
    int x0, y0, x1, y1;  // inclusive
  };
  // The destination rectangle of a blit at (x, y) after clipping, and the source corner.
  struct BlitSpan {
    int dx, dy, sx, sy, w, h;
  };
  bool ClipBlit(const Surface& src, int x, int y, BlitSpan* span) const;
  bool PenVisible() const { return pen_ > 0x00FFFFFFu; }
  void PlotWith(int x, int y, uint32_t pen);
  void HLineWith(int x1, int x2, int y, uint32_t pen);
  void VLineWith(int x, int y1, int y2, uint32_t pen);
  void PrepareText();

  struct FreeDeleter {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t[], FreeDeleter> pixels_;
  int width_ = 0, height_ = 0;
  Clip region_{0, 0, -1, -1};
  uint32_t pen_ = 0xFFFFFFFFu;
  bool alpha_ = false;
  bool gdi_backed_ = false;
};

}  // namespace lyravox
