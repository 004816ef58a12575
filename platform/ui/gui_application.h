#pragma once
// The one Qt application object of the process. Fonts and text need it; the
// first user creates it (offscreen when no display is reachable), later users
// get the same one.
namespace lyravox {

// Creates the application object when none exists yet; call on the user-interface
// thread. Returns false if Qt could not be brought up.
bool EnsureGuiApplication();

}  // namespace lyravox
