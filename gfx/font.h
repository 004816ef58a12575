#pragma once
// Font: one text face at one size, created from the Windows-style font
// description the program's code is written with. Faces fall back to the
// program's list of CJK-capable faces, so Chinese and Latin mix in one line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lyravox {

struct RasterFont;

class Font {
 public:
  // quality: 3 is non-antialiased, anything else smooth. width, escapement,
  // orientation, the precisions, pitch and family and the character set are
  // accepted for the callers' sake; faces are chosen by name and fallback list.
  bool Create(std::u16string_view face, int height, int weight = 400, bool italic = false, bool underline = false,
              bool strikeout = false, int quality = 0, int width = 0, int escapement = 0, int orientation = 0,
              int output_precision = 0, int clip_precision = 0, int pitch_and_family = 0, int charset = 1);
  void Delete() { handle_.reset(); }
  bool Valid() const { return handle_ != nullptr; }
  const RasterFont* Handle() const { return handle_.get(); }
  int Height() const;  // the cell height in pixels; 0 without a font
  int Ascent() const;

 private:
  std::shared_ptr<const RasterFont> handle_;
};

// Width and height of a single line of text in the font; 0 x 0 without a font.
struct TextExtent {
  int cx = 0, cy = 0;
};
TextExtent MeasureText(const Font& font, std::u16string_view text);

// The program's one user-interface font, created on first use: the YaHei face
// with its fallbacks, cell height 17, smooth, weight 400.
const Font& UiFont();

}  // namespace lyravox
