#pragma once
// Small colour and shading helpers the widgets share.
#include <cstdint>

#include "gfx/surface.h"

namespace lyravox {

// The colour's R, G and B each raised by amount (saturating); alpha dropped.
uint32_t AddRgb(uint32_t colour, uint32_t amount);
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
