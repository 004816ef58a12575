#pragma once
// Applying a chosen match of the lyric service to a track: the lyric file and
// the pictures are downloaded into the data folders, recorded in the reference
// stores and linked to the track's playlist entry, and the program is told.
#include <cstdint>
#include <string>

#include "media/track.h"
#include "online/lyric_service.h"
#include "online/online_settings.h"
#include "lyrics/picture_holder.h"
#include "platform/event_hub.h"

namespace lyravox {

class Playlist;
class ReferenceStores;

// Posted while a match is applied (with PicturesChanged, downloaded, for a
// stored picture): the track's tags were replaced by the match's, and a
// lyric file was stored for it.
struct TagsDownloaded {};
struct LyricsDownloaded {};

// Where the results of a match go.
struct MatchTargets {
  Playlist* playlist = nullptr;       // holds the track's entry; null: no entry is changed
  ReferenceStores* stores = nullptr;  // null: nothing is recorded
  bool notify = false;                // posts the events above
  int32_t retry_delay_ms = 1000;      // between the attempts of a file download
};

// Whether the online workers tell about stored files (the program's targets).
void SetDownloadNotify(bool on);
bool DownloadNotify();

// The program's targets: the list being played, the program's reference
// stores, told while DownloadNotify.
MatchTargets ProgramMatchTargets();

// The full paths of the files that were stored (empty where none was).
struct AppliedFiles {
  std::u16string lyrics;
  std::u16string album_picture;
  std::u16string artist_picture;
};

// Runs synchronously (callers use a worker thread). The track's title, artist
// and album are replaced by the match's for the file names and the store keys;
// the entry is found by track identity.
AppliedFiles ApplyMatch(const TrackItem& track, const SongMatch& match, const DownloadOptions& options,
                        const MatchTargets& targets);

// Lyric files and pictures larger than this are refused.
inline constexpr uint64_t kMaxLyricFileBytes = 1u << 20;
inline constexpr uint64_t kMaxPictureBytes = 8u << 20;

}  // namespace lyravox
