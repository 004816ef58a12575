#pragma once
// Small colour and shading helpers the widgets share.
#include <cstdint>

namespace lyravox {

class Surface;

// The colour's R, G and B each raised by amount (saturating); alpha dropped.
uint32_t AddRgb(uint32_t colour, uint32_t amount);
// A band whose alpha rises from 0 at both ends to `peak` in the middle: the
// hover highlight of rows (h = 18) and the raised edges of blocks (h = 1).
void PeakBand(Surface& surface, int x, int y, int w, int h, uint32_t rgb, uint32_t peak);

}  // namespace lyravox
