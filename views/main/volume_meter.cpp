/*
 * Draws the volume meter and starts and ends its drag. A left press records the volume the drag
 * starts from (from on_press when set, else the shown one) and the cursor's y, so DragVolume can
 * turn each later move into a volume. The release only clears the pressed state. Paint reads what
 * Show stored: level_ dims every part, and the widget's state picks the bars' colours.
 */
#include "views/main/volume_meter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/options.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"

namespace lyravox {

// Digit d's glyph is the 4 x 5 cell at x = 4d in the font; glyph i goes 5*(n-1-i) left of right_x,
// so for "42" the 4 lands 5 pixels left of the 2. A non-digit keeps its slot but draws nothing.
void DrawMiniDigits(Surface& canvas, const char* digits, int right_x, int y, int opacity) {
  Surface& font = MiniFontImage();
  const int n = static_cast<int>(std::char_traits<char>::length(digits));
  for (int i = 0; i < n; ++i) {
    const int d = digits[i] - '0';
    if (d < 0 || d > 9) continue;
    font.SelectRegion(d * 4, 0, 4, 5);
    canvas.BlitAlpha(font, right_x - 5 * (n - 1 - i), y, opacity);
  }
  font.SelectAll();
}

VolumeMeter::VolumeMeter(GuiObject* owner) {
  width = kWidth, height = kHeight;
  tool_tip = u"音量调节 (滚轮或上下拖动)";
  Register(owner);
}

bool VolumeMeter::OnLeftDown() {
  if (!ThreeStateWidget::OnLeftDown()) return false;
  press_volume_ = on_press ? on_press() : volume_;
  press_y_ = mouse_y;
  return true;
}

bool VolumeMeter::OnLeftUp() {
  // The drag did the work: the release only ends it.
  if (state != kPressed) return false;
  state = kIdle;
  if (Hit(mouse_x, mouse_y)) SetState(kHovered);
  return true;
}

void VolumeMeter::Paint(Surface& canvas, int x, int y) {
  if (level_ < 1) return;
  const Options& o = TheOptions();
  // The meter's parts stand around its bars: R and B are its right and bottom
  // reckoned from the bars' column.
  const int R = x + 20, B = y + 41;
  // k runs 0 to 15 (255/16): the plus and minus get alpha 2k, at most 30.
  const int k = level_ / 16;
  // A drag keeps the meter lit as hovered, wherever the cursor goes.
  const bool hovered = state != kIdle, pressed = state == kPressed;
  const uint32_t pen = canvas.Pen();
  auto white = [](int alpha) { return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu; };
  canvas.SetPen(white(2 * k));
  canvas.FillRect(R - 20, B - 41, 2, 2);  // plus
  canvas.FillRect(R - 16, B - 41, 2, 2);
  canvas.FillRect(R - 18, B - 43, 2, 6);
  canvas.FillRect(R - 20, B - 5, 6, 2);  // minus
  int base = k;
  if (pressed && !muted_) base += 24;
  if (hovered) base += muted_ ? 8 : 12;
  // At volume 50, lit is 19, so rows 0 to 19 from the bottom take the lit colour. Every third row
  // (i % 3 == 2) is skipped, which leaves the gaps between bars.
  const int lit = volume_ * 38 / 100;
  for (int i = 0; i < 38; ++i) {
    if (i % 3 == 2) continue;
    uint32_t colour;
    if (i > lit) colour = white(base);
    else if (pressed) colour = o.color_click;
    else if (hovered) colour = 0xC0000000u | (o.color_hover & 0xFFFFFFu);
    else colour = white((muted_ ? 3 : 6) * base);
    canvas.SetPen(colour);
    canvas.FillRect(R - 11, B - 4 - i, 6, 1);
  }
  canvas.SetPen(pen);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", volume_);
  // Digits fade with the meter: at k = 15 their opacity is 105, or 60 while muted.
  DrawMiniDigits(canvas, digits, R - 18, B - 25, (muted_ ? 4 : 7) * k);
}

}  // namespace lyravox
