#pragma once
// Text in any colour with any alpha onto any surface: the text is drawn in blue on
// a shared scratch surface, its blue coverage becomes the alpha of the colour, and
// the result is blended (or added, for a glow) onto the target.
#include <cstdint>
#include <string_view>

namespace lyravox {

class Font;
class Surface;

// Draws text left-aligned and vertically centred into the w x h box at (x, y) of
// target, shifted left by scroll pixels. colour is 0xAARRGGBB; glow adds instead
// of blending.
void DrawColouredText(Surface& target, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                      uint32_t colour, int scroll = 0, bool glow = false);
// The same for a text that stands still: one too wide for the box ends in "…"
// where it is cut, never in half a character.
void DrawColouredTextCut(Surface& target, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                         uint32_t colour);

}  // namespace lyravox
