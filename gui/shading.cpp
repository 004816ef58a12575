/*
 * Colour and painting helpers the widgets share. AddRgb brightens a colour evenly in R, G and B.
 * ContrastRatio compares two colours through their luminance in linear light. LiftForContrast and
 * OpacityForContrast search upward from a start value for the first step at which a colour reaches
 * kTarget against its ground. The two painters draw the check box and the alpha-peaked band, and
 * both leave the canvas pen as they found it.
 */
#include "gui/shading.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "config/options.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"

namespace lyravox {

uint32_t AddRgb(uint32_t colour, uint32_t amount) {
  // amount * 0x010101 copies amount into each of the three channel bytes, so one saturating add
  // lifts them all. For example, 0x102030 with amount 0x10 gives 0x203040.
  return AddSaturating(colour & 0xFFFFFFu, amount * 0x010101u) & 0xFFFFFFu;
}

namespace {

// sRGB to linear light, one entry per channel value: contrast is worked out on
// every repaint of some windows.
double Linear(uint32_t channel) {
  // The table is a function-local static, so it is built once, on the first call. It uses the sRGB
  // decoding curve: linear below 0.04045, and a 2.4 power above it.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double c = static_cast<double>(i) / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  // Masking to the low byte lets callers pass a whole colour shifted right, without masking it
  // themselves.
  return table[channel & 0xFF];
}

double Luminance(uint32_t rgb) {
  // These are the Rec. 709 luminance weights. Red is read from bits 16 to 23 and blue from the low
  // byte.
  return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear(rgb >> 8) + 0.0722 * Linear(rgb);
}

// A little above the ratio itself: the blits round each channel.
constexpr double kTarget = kReadableContrast + 0.1;

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour's luminance always goes on top, so the result is at least 1. For white
  // against black it is (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int LiftForContrast(uint32_t base, uint32_t ground, int at_least) {
  // This is a linear search, and a negative at_least starts it at 0. When at_least is 255 or more,
  // the loop never runs and the result is 255.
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
      // Each channel is blended in integers as g + (c - g) * a / 255, rounded toward zero. For
      // example, c = 255, g = 0, a = 128 gives 128. The result has no alpha byte, which
      // ContrastRatio ignores anyway.
      mixed |= static_cast<uint32_t>(g + (c - g) * a / 255) << shift;
    }
    if (ContrastRatio(mixed, ground) >= kTarget) return a;
  }
  return 255;
}

void PaintCheckBox(Surface& canvas, int x, int y, bool checked, bool enabled, bool hovered, bool pressed) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu, pen = canvas.Pen();
  // The pen gets full alpha so that the 9 x 9 interior is painted opaque. When the box is enabled,
  // its body is a little lighter than the window body.
  canvas.SetPen(0xFF000000u | (enabled ? AddRgb(body, 0x10) : body));
  canvas.FillRect(x + 1, y + 1, 9, 9);
  // The rim depends on state: disabled is slightly lifted, hovered uses the hover colour, and
  // otherwise the body is lifted by 0x60.
  const uint32_t rim = !enabled ? AddRgb(body, 0x28) : hovered ? o.color_hover & 0xFFFFFFu : AddRgb(body, 0x60);
  canvas.SetPen(0xFF000000u | rim);
  canvas.FrameRect(x, y, 11, 11);
  if (checked) {
    const uint32_t mark = !enabled ? AddRgb(body, 0x40) : pressed ? o.color_hover & 0xFFFFFFu : o.color_click & 0xFFFFFFu;
    canvas.SetPen(0xFF000000u | mark);
    // A tick, two pixels thick.
    for (int d = 0; d < 2; ++d) {
      // The short stroke runs from (2, 4) down to (4, 6), and the long one from there up to (8,
      // 2). With d = 1, both are repeated one pixel lower.
      canvas.Line(x + 2, y + 4 + d, x + 4, y + 6 + d);
      canvas.Line(x + 4, y + 6 + d, x + 8, y + 2 + d);
    }
  }
  // The caller's pen is restored, so painting a check box has no lasting effect on the canvas.
  canvas.SetPen(pen);
}

void PeakBand(Surface& surface, int x, int y, int w, int h, uint32_t rgb, uint32_t peak) {
  const int half = w / 2;
  rgb &= 0xFFFFFFu;
  // rgb has no alpha after masking, so the left half fades from alpha 0 up to peak and the right
  // half fades back down. For an odd w, the right half gets the extra pixel.
  surface.GradientFill(x, y, half, h, rgb, peak << 24 | rgb, false);
  surface.GradientFill(x + half, y, w - half, h, peak << 24 | rgb, rgb, false);
}

}  // namespace lyravox
