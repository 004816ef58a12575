#pragma once
// Everything the windows hear of the player and the workers, gathered for
// them. Each event is declared beside its producer; a window subscribes to
// those it shows (platform/event_hub.h) and hears them on the window thread
// for as long as it keeps the Subscription.
#include "engine/player_events.h"           // EntryChanged, PlayerState, PlayerSwitching
#include "io/archive_member.h"              // ArchiveProgress
#include "lyrics/lyrics_holder.h"           // LyricsLoaded
#include "lyrics/picture_holder.h"          // PicturesChanged
#include "online/apply_match.h"             // TagsDownloaded, LyricsDownloaded
#include "online/update_check.h"            // NewVersionFound
#include "platform/event_hub.h"
#include "playlist/duration_scan.h"         // DurationMeasured
#include "playlist/file_add_worker.h"       // AdderState
#include "playlist/file_adder.h"            // EntriesAdded
