#pragma once
// The desktop around the windows: monitors and their work areas, the cursor,
// the clipboard and the platform's input settings. No Qt types here.
#include <string>

#include "platform/ui/screen_rect.h"

namespace lyravox {

// The full rectangle of the monitor nearest to rect (its centre); the primary
// screen's when nothing is near.
ScreenRect MonitorRect(const ScreenRect& rect);
ScreenRect MonitorRectAtCursor();
// The monitor's work area (its rectangle less panels and taskbars).
ScreenRect WorkArea(const ScreenRect& rect);
// The part of the monitor outside its work area that a window snaps to: the
// largest strip along one edge; empty when the work area is the whole monitor.
ScreenRect TaskbarRect(const ScreenRect& rect);
// Moves rect onto its monitor (left and top first, then right and bottom); a
// rect larger than the monitor is first cut to the monitor's size.
ScreenRect KeepOnMonitor(const ScreenRect& rect);
ScreenPoint CursorPosition();
int DoubleClickTimeMs();

std::u16string ClipboardText();
void SetClipboardText(const std::u16string& text);

}  // namespace lyravox
