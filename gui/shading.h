#pragma once
// Small colour and shading helpers the widgets share.
#include <cstdint>

#include "gfx/surface.h"

namespace lyravox {

// The colour's R, G and B each raised by amount (saturating); alpha dropped.
uint32_t AddRgb(uint32_t colour, uint32_t amount);
// Texts a user must read stand out from their ground by at least this much
// (the WCAG AA ratio for normal text); dimmed and disabled texts may not.
inline constexpr double kReadableContrast = 4.5;
// The WCAG 2 contrast ratio of two colours, 1 to 21 (alpha ignored).
double ContrastRatio(uint32_t a, uint32_t b);
// The smallest amount from at_least up that lifts base (AddRgb) to a readable
// contrast against ground; 255 when none does.
int LiftForContrast(uint32_t base, uint32_t ground, int at_least);
// The smallest opacity from at_least up at which colour laid over ground is
// readable against it; 255 when none is.
int OpacityForContrast(uint32_t colour, uint32_t ground, int at_least);

// The program's check box: an 11 x 11 sunken square at (x, y) with a tick in
// the click colour when checked; lit at its rim under the cursor.
void PaintCheckBox(Surface& canvas, int x, int y, bool checked, bool enabled, bool hovered, bool pressed);

// A band whose alpha rises from 0 at both ends to `peak` in the middle: the
// hover highlight of rows (h = 18) and the raised edges of blocks (h = 1).
void PeakBand(Surface& surface, int x, int y, int w, int h, uint32_t rgb, uint32_t peak);

// Runs draw() and then gives the rectangle back the alpha it had: for
// translucent pens and text on a window's glass. A pen sets the alpha of what
// it touches to its own, which there would be a hole in the window (black
// without a compositor, the desktop through one).
template <typename Draw>
void KeepingGlassAlpha(Surface& canvas, int x, int y, int w, int h, Draw draw) {
  const SurfaceRect region = canvas.Region();
  if (!canvas.SelectRegion(x, y, w, h)) return draw();
  const Plane alpha = canvas.CopyPlane(3);
  canvas.SelectRegion(region.x, region.y, region.w, region.h);
  draw();
  canvas.SelectRegion(x, y, w, h);
  canvas.WriteAlphaPlane(alpha);
  canvas.SelectRegion(region.x, region.y, region.w, region.h);
}

}  // namespace lyravox
