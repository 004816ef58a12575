#pragma once
// Input delivered through the platform's own event path, exactly as the window
// system's would be (including what the platform derives from it, such as the
// context-menu event after a right press): for tests of what input handlers may
// do to their own windows. Not part of the program.
#include "platform/ui/native_window.h"

namespace lyravox {

// A press, release or move of button at (x, y) in the window's coordinates.
void InjectMouse(NativeWindow& window, MouseAction action, MouseButton button, int x, int y);
// Runs the deletions of windows closed inside their own events now.
void FlushDeferredDeletes();
// The window manager's request to close the window (WM_DELETE_WINDOW on X11).
void InjectCloseRequest(NativeWindow& window);

}  // namespace lyravox
