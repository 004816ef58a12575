/*
 * Draw renders the text into one static scratch surface that grows to fit the box, turns its blue
 * coverage into the alpha of the requested colour, and then blends or adds the result onto the
 * target. The two public functions differ only in scroll, glow and the end-ellipsis flag.
 */
#include "gfx/coloured_text.h"

#include <algorithm>

#include "gfx/font.h"
#include "gfx/surface.h"

namespace lyravox {

namespace {

void Draw(Surface& target, const Font& font, std::u16string_view text, int x, int y, int w, int h, uint32_t colour,
          int scroll, bool glow, uint32_t format) {
  if (w < 1 || h < 1) return;
  // Shared by every label; the user-interface thread is its only user.
  static Surface scratch;
  // The scratch only grows. For example, a 300 x 20 box on a 128 x 18 scratch recreates it at 300
  // x 20, and a later 100 x 40 box makes it 300 x 40.
  if (scratch.Empty() || scratch.Width() < w || scratch.Height() < h) {
    scratch.SetGdiBacked(true);
    if (!scratch.Create(std::max({scratch.Width(), w, 128}), std::max({scratch.Height(), h, 18}), true)) return;
  }
  scratch.SelectRegion(0, 0, w, h);
  scratch.FillRaw(0);
  const uint32_t alpha = colour >> 24;
  scratch.SetPen(0xFF000000u | alpha);  // the colour's alpha as a pure blue
  // Starting at -scroll with the width widened by scroll shifts the text left while its right end
  // still reaches the box edge.
  scratch.DrawText(font, text, -scroll, 0, w + scroll, h, format);
  scratch.AlphaFromBlue(colour);
  if (glow) {
    target.BlitAdd(scratch, x, y);
  } else {
    // The colour's alpha is also passed as the blit's overall alpha.
    target.BlitAlpha(scratch, x, y, static_cast<int>(alpha));
  }
}

}  // namespace

void DrawColouredText(Surface& target, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                      uint32_t colour, int scroll, bool glow) {
  Draw(target, font, text, x, y, w, h, colour, scroll, glow, kTextSingleLine | kTextVCentre | kTextNoPrefix);
}

void DrawColouredTextCut(Surface& target, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                         uint32_t colour) {
  Draw(target, font, text, x, y, w, h, colour, 0, false,
       kTextSingleLine | kTextVCentre | kTextNoPrefix | kTextEndEllipsis);
}

}  // namespace lyravox
