#include "gui/shading.h"

#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {

uint32_t AddRgb(uint32_t colour, uint32_t amount) {
  return AddSaturating(colour & 0xFFFFFFu, amount * 0x010101u) & 0xFFFFFFu;
}

void PeakBand(Surface& surface, int x, int y, int w, int h, uint32_t rgb, uint32_t peak) {
  const int half = w / 2;
  rgb &= 0xFFFFFFu;
  surface.GradientFill(x, y, half, h, rgb, peak << 24 | rgb, false);
  surface.GradientFill(x + half, y, w - half, h, peak << 24 | rgb, rgb, false);
}

}  // namespace lyravox
