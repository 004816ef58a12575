#pragma once
// Text rasterising for surfaces: fonts by face with the program's fallback list,
// text drawn straight into a surface's rows, and text extents. No Qt types here.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lyravox {

struct RasterFontDesc {
  std::u16string face;   // tried first, then the fallback faces
  int height = 0;        // > 0: cell height (ascent + descent) in pixels; < 0: em size; 0: default
  int weight = 400;      // 100..900, 0 means 400
  bool italic = false, underline = false, strikeout = false;
  bool antialiased = true;
};

struct RasterFont;  // defined by the rasteriser
std::shared_ptr<const RasterFont> CreateRasterFont(const RasterFontDesc& desc);

// A surface's rows as the rasteriser sees them: top-down 0xAARRGGBB words,
// `width` per row, and the clip rectangle (inclusive) that nothing outside of is
// touched. Text is composed like a premultiplied source-over of an opaque colour.
struct RasterTarget {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = -1, clip_y1 = -1;
};

// format: the DT_* flags of gfx/surface.h (TextFormat). rgb: 0x00RRGGBB.
void RasterDrawText(const RasterTarget& target, const RasterFont& font, std::u16string_view text, int x, int y,
                    int w, int h, uint32_t format, uint32_t rgb);
// Text with its cell's top-left corner at (x, y).
void RasterTextOut(const RasterTarget& target, const RasterFont& font, std::u16string_view text, int x, int y,
                   uint32_t rgb);

struct RasterExtent {
  int cx = 0, cy = 0;
};
RasterExtent RasterMeasureText(const RasterFont& font, std::u16string_view text);
// Ascent and cell height of the font.
int RasterFontAscent(const RasterFont& font);
int RasterFontHeight(const RasterFont& font);

}  // namespace lyravox
