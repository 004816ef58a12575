#pragma once
// The background duration scan: entries whose length is unknown are measured
// one file at a time by an idle-priority worker, which fills the time into the
// loaded playlists and posts DurationMeasured while the program listens.
#include <cstdint>
#include <functional>
#include <vector>

#include "media/track.h"
#include "platform/event_hub.h"

namespace lyravox {

class Playlist;

// A listed entry's length was measured.
struct DurationMeasured {};

// Measures one track in ms (the media graph service does this); a negative
// answer means the file could not be opened, and the entry gets 0. While no
// measurer is registered, queued items wait; registering one starts the scan.
using DurationMeasurer = std::function<int32_t(const TrackItem&)>;
void SetDurationMeasurer(DurationMeasurer measurer);

// Measures one track at once through the registered measurer (for the length
// of a sheet's last track); -1 when none is registered or the file cannot be opened.
int32_t MeasureDurationNow(const TrackItem& item);

// The lists that receive measured times (the playlist manager's loaded slots).
using DurationTargets = std::function<std::vector<Playlist*>()>;
void SetDurationTargets(DurationTargets targets);
// On: every time filled into a list posts DurationMeasured.
void SetDurationNotify(bool on);

// Queues a copy unless an item SameTrack as it is queued already, and starts
// the worker when it is not running.
void EnqueueDuration(const TrackItem& item);
// Items still waiting (including one being measured).
int PendingDurations();
// Stops the worker (at shutdown); queued items are dropped.
void StopDurationScan();

}  // namespace lyravox
