#pragma once
// What the windows need from an X11 desktop beyond Qt: the taskbar and pager
// hints of tool windows and whether a compositing manager runs. Harmless no-ops
// on other platforms. No Qt or X11 types here.
#include <cstdint>
#include <functional>

namespace lyravox {

// Sets _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on a window that
// is not mapped yet (Qt keeps them when it maps the window).
void MarkSkipTaskbar(uint64_t window_id);

// Starts watching the owner of _NET_WM_CM_S<screen> (once; later calls do nothing).
void WatchCompositor();
// True when a compositing manager shows per-pixel alpha (always true on
// platforms without X11).
bool CompositorActive();
// Called on the user-interface thread whenever a compositing manager comes or goes.
void SetCompositorChangedHandler(std::function<void()> handler);

}  // namespace lyravox
