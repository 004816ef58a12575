#pragma once
// The program with its windows: the rest of start-up after the services are
// up (base window, tray icon, global keys, the windows), the windows' event
// loop as the main loop, and the windows' half of shutdown.
#include <string>
#include <vector>

namespace lyravox {

class Application;
class SingleInstance;

// Whether windows can be shown here (an X11 or Wayland display, or a platform
// chosen through QT_QPA_PLATFORM).
bool DisplayAvailable();

// Start-up's first half with windows: the Qt application, then the data
// folder (the data-folder dialog when none is set up and the default folder
// holds no settings yet) and the configuration. False when no window can be
// shown.
bool LoadWindowedSettings(Application& app);

// Runs the program until it is told to exit; returns the exit status.
int RunWindowed(Application& app, const std::vector<std::u16string>& arguments, SingleInstance* instance);

}  // namespace lyravox
