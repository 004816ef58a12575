#pragma once
// The one canvas every window paints into, sized to the largest window that
// painted, so that painting allocates nothing once every window has painted.
namespace lyravox {

class Surface;

// The canvas, at least w x h, for owner (recorded until ReleaseWindowCanvas).
Surface& WindowCanvas(const void* owner, int w, int h);
// owner is gone: the canvas shrinks to the largest remaining size.
void ReleaseWindowCanvas(const void* owner);

}  // namespace lyravox
