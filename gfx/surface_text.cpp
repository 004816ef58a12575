// Text into a surface through the platform rasteriser. The pen's R, G, B give the
// text colour; the region clips.
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/ui/text_raster.h"

namespace lyravox {

void Surface::PrepareText() { gdi_backed_ = true; }

namespace {
RasterTarget TargetOf(Surface& s) {
  RasterTarget t;
  SurfaceRect r = s.Region();
  t.pixels = s.Empty() ? nullptr : s.Row(0);
  t.width = s.Width();
  t.height = s.Height();
  t.clip_x0 = r.x;
  t.clip_y0 = r.y;
  t.clip_x1 = r.x + r.w - 1;
  t.clip_y1 = r.y + r.h - 1;
  return t;
}
}  // namespace

void Surface::DrawText(const Font& font, std::u16string_view text, int x, int y, int w, int h, uint32_t format) {
  PrepareText();
  if (Empty() || !font.Valid()) return;
  RasterDrawText(TargetOf(*this), *font.Handle(), text, x, y, w, h, format, pen_ & 0x00FFFFFFu);
}

void Surface::DrawTextInRegion(const Font& font, std::u16string_view text, uint32_t format) {
  SurfaceRect r = Region();
  DrawText(font, text, r.x, r.y, r.w, r.h, format);
}

void Surface::TextOut(const Font& font, std::u16string_view text, int x, int y) {
  PrepareText();
  if (Empty() || !font.Valid()) return;
  RasterTextOut(TargetOf(*this), *font.Handle(), text, x, y, pen_ & 0x00FFFFFFu);
}

TextSize Surface::MeasureText(const Font& font, std::u16string_view text) const {
  // Only a text-capable surface can measure, as with a device context.
  if (!gdi_backed_ || Empty() || !font.Valid() || text.data() == nullptr) return {};
  RasterExtent e = RasterMeasureText(*font.Handle(), text);
  return {e.cx, e.cy};
}

}  // namespace lyravox
