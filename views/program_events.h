#pragma once
// What the player and the workers report, as typed events for the windows.
// The producers leave numbered messages at the base window (their numbers are
// shared with the command line's output); the base window publishes each as
// one of these, and a window hears what it subscribed to for as long as it
// keeps the Subscription (platform/event_hub.h), always on the window thread.
#include <cstdint>

#include "platform/event_hub.h"

namespace lyravox {

class Playlist;

struct ArchiveProgress {  // 1026: an archive member is being unpacked
  uint64_t done = 0;
  int64_t total = 0;
};
struct EntryChanged {};  // 1034: the player's current entry is another one
struct EntriesAdded {    // 1035: entries were added to a list
  const Playlist* list = nullptr;  // null: not said
};
struct DurationMeasured {};  // 1036: a listed entry's length was measured
struct LyricsLoaded {};      // 1037: the current track's lyric document was read
struct PicturesChanged {     // 1038, 1046: the current track's pictures
  bool downloaded = false;
};
struct AdderState {  // 1039, 1040: the file-adding worker took up or finished a job
  bool busy = false;
};
struct TagsDownloaded {};   // 1044: tags of the current track came from the lyric service
struct PlayerState {};      // 1054: the player opened, started, paused or stopped
struct PlayerSwitching {};  // 1055: the player is switching to another track

}  // namespace lyravox
