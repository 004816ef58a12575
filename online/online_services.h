#pragma once
// The online services as the program's start-up, main loop and shutdown see
// them. The usage log and the update check do nothing while the service base
// is empty; the automatic lyric download also asks LRCLIB when its base is set.
#include <cstdint>


namespace lyravox {

// After the configuration is loaded: the automatic lyric download is hooked
// into the lyric holder, and the daily update check starts.
void StartOnlineServices();
// On every turn of the main loop (now_ms on a monotonic clock): the usage
// log's sends and the update notice (NewVersionFound posted, the date stored
// in the options). Returns how long the loop may sleep before the
// next turn has work here, -1 for as long as nothing wakes it.
int64_t OnlineMainLoopTurn(int64_t now_ms);
// At shutdown: running downloads give up, the workers are waited for and the
// preview files deleted.
void StopOnlineServices();

}  // namespace lyravox
