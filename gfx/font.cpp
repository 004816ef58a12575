/*
 * Font::Create turns the Windows-style arguments into a raster font description and keeps the
 * resulting platform font behind a shared handle. Height, Ascent and MeasureText answer zero when
 * there is no handle.
 */
#include "gfx/font.h"

#include "platform/ui/text_raster.h"

namespace lyravox {

bool Font::Create(std::u16string_view face, int height, int weight, bool italic, bool underline, bool strikeout,
                  int quality, int /*width*/, int /*escapement*/, int /*orientation*/, int /*output_precision*/,
                  int /*clip_precision*/, int /*pitch_and_family*/, int /*charset*/) {
  // The old handle is released first, so a failed Create leaves the font invalid rather than
  // keeping the previous face.
  handle_.reset();
  RasterFontDesc desc;
  desc.face = std::u16string(face);
  desc.height = height;
  desc.weight = weight;
  desc.italic = italic;
  desc.underline = underline;
  desc.strikeout = strikeout;
  // Only quality 3 turns antialiasing off.
  desc.antialiased = quality != 3;
  handle_ = CreateRasterFont(desc);
  return handle_ != nullptr;
}

int Font::Height() const { return handle_ ? RasterFontHeight(*handle_) : 0; }
int Font::Ascent() const { return handle_ ? RasterFontAscent(*handle_) : 0; }

TextExtent MeasureText(const Font& font, std::u16string_view text) {
  if (!font.Valid()) return {};
  const RasterExtent e = RasterMeasureText(*font.Handle(), text);
  return {e.cx, e.cy};
}

const Font& UiFont() {
  // The font is built once, on the first call. If Create fails it is still returned, and it then
  // reports Valid as false and measures 0 x 0.
  static const Font font = [] {
    Font f;
    f.Create(u"微软雅黑", 17, 400, false, false, false, 6);
    return f;
  }();
  return font;
}

}  // namespace lyravox
