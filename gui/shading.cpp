#include "gui/shading.h"

#include <algorithm>
#include <cmath>

#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {

uint32_t AddRgb(uint32_t colour, uint32_t amount) {
  return AddSaturating(colour & 0xFFFFFFu, amount * 0x010101u) & 0xFFFFFFu;
}

namespace {

double Linear(uint32_t channel) {
  const double c = static_cast<double>(channel & 0xFF) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t rgb) {
  return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear(rgb >> 8) + 0.0722 * Linear(rgb);
}

// A little above the ratio itself: the blits round each channel.
constexpr double kTarget = kReadableContrast + 0.1;

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int LiftForContrast(uint32_t base, uint32_t ground, int at_least) {
  for (int amount = std::max(0, at_least); amount < 255; ++amount) {
    if (ContrastRatio(AddRgb(base, static_cast<uint32_t>(amount)), ground) >= kTarget) return amount;
  }
  return 255;
}

int OpacityForContrast(uint32_t colour, uint32_t ground, int at_least) {
  for (int a = std::max(0, at_least); a < 255; ++a) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int c = static_cast<int>((colour >> shift) & 0xFF), g = static_cast<int>((ground >> shift) & 0xFF);
      mixed |= static_cast<uint32_t>(g + (c - g) * a / 255) << shift;
    }
    if (ContrastRatio(mixed, ground) >= kTarget) return a;
  }
  return 255;
}

void PeakBand(Surface& surface, int x, int y, int w, int h, uint32_t rgb, uint32_t peak) {
  const int half = w / 2;
  rgb &= 0xFFFFFFu;
  surface.GradientFill(x, y, half, h, rgb, peak << 24 | rgb, false);
  surface.GradientFill(x + half, y, w - half, h, peak << 24 | rgb, rgb, false);
}

}  // namespace lyravox
