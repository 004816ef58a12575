#pragma once
// The one Qt application object of the process. Fonts, text, windows and dialogs
// need it; the first user creates it (offscreen when no display is reachable, on
// XWayland under Wayland unless QT_QPA_PLATFORM says otherwise), later users get
// the same one.
namespace lyravox {

// Creates the application object when none exists yet; call on the user-interface
// thread. Returns false if Qt could not be brought up.
bool EnsureGuiApplication();

}  // namespace lyravox
