#pragma once
// The configuration file meets the settings' owners here, above every subsystem:
// the player, the options, the online services, the tag reader, the lyric and
// picture lookups, the playlist display, the windows, keys and associations.
#include "config/configuration.h"

namespace lyravox {

// The values in force in the running program (player, options and display
// mode, windows, keyboard, associations), and the way back to their owners.
Configuration CollectConfiguration();
void ApplyConfiguration(const Configuration& config);

// Start-up and shutdown: DataRoot() + "lyravox.cfg".
void LoadConfiguration();
void SaveConfiguration();

}  // namespace lyravox
