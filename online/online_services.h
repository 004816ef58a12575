#pragma once
// The online services as the program's start-up, main loop and shutdown see
// them. Each does nothing while the service base is empty.
#include "platform/messages.h"

namespace lyravox {

// After the configuration is loaded: the automatic lyric download is hooked
// into the lyric holder, and the daily update check starts.
void StartOnlineServices();
// On every turn of the main loop: the usage log's sends and the update notice
// (MSG_NEW_VERSION posted to base_window, the date stored in the options).
void OnlineMainLoopTurn(WindowId base_window);
// At shutdown: running downloads give up, the workers are waited for and the
// preview files deleted.
void StopOnlineServices();

}  // namespace lyravox
