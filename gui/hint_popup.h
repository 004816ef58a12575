#pragma once
// The tool-tip: one process-wide popup near the cursor with a glass panel and a
// haloed text. It fades in for 250 ms, stays for the time asked, fades out over
// 500 ms and hides; every show replaces the previous hint.
#include <cstdint>
#include <string>
#include <string_view>

namespace lyravox {

class Font;
class GuiObject;
class Surface;
struct Plane;

void ShowHint(GuiObject* owner, std::u16string_view text, int milliseconds);
void HideHint();
bool HintVisible();
// The text of the hint shown last (empty before the first).
std::u16string HintText();
// The hint's haloed text, for any text that must stand out on a translucent
// window: the box (x, y, w, h) of surface is filled with fill (0xRRGGBB), text
// drawn in pen (format: TextFormat flags), and the alpha of the box made from
// the text's outline blurred three times. The surface gets its alpha flag; the
// returned plane is that alpha, to merge into a canvas with UnionAlpha.
Plane DrawHaloText(Surface& surface, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                   uint32_t format, uint32_t pen, uint32_t fill);

// The hint's popup object (created on the first show), for pictures of it.
GuiObject* HintObject();

}  // namespace lyravox
