#pragma once
// What the windows need from an X11 desktop beyond Qt: the taskbar and pager
// hints of tool windows and whether a compositing manager runs. Harmless no-ops
// on other platforms. No Qt or X11 types here.
#include <cstdint>
#include <functional>
#include <optional>

namespace lyravox {

// Sets (or clears) _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER on a
// window that is not mapped (Qt keeps them when it maps the window).
void MarkSkipTaskbar(uint64_t window_id, bool skip = true);
// The same for a mapped window, asked of the window manager.
void RequestSkipTaskbar(uint64_t window_id, bool skip);
// Whether a window manager still holds the window (its WM_STATE is normal or
// iconic): after an unmap, until the manager has withdrawn it.
bool HeldByWindowManager(uint64_t window_id);

// Starts watching the owner of _NET_WM_CM_S<screen> (once; later calls do nothing).
void WatchCompositor();
// True when a compositing manager shows per-pixel alpha (always true on
// platforms without X11).
bool CompositorActive();
// Called on the user-interface thread whenever a compositing manager comes or goes.
void SetCompositorChangedHandler(std::function<void()> handler);
// Called on the user-interface thread whenever an XEmbed tray (the owner of
// _NET_SYSTEM_TRAY_S<screen>) comes or goes; starts the watch on first use.
void SetTrayHostChangedHandler(std::function<void()> handler);
// Whether an XEmbed tray runs now, as the watch last saw it; nothing off X11.
std::optional<bool> XEmbedTrayPresent();

}  // namespace lyravox
