#pragma once
// Where a track's lyric file is looked for, in order: the linked file, the
// lyric reference store, beside the track (inside its archive when it has one),
// the Lyrics folder by "artist - title", and another player's download folder.
#include <optional>
#include <string>
#include <string_view>

#include "lyrics/reference_stores.h"
#include "media/track.h"

namespace lyravox {

struct LyricFileLocation {
  std::u16string path;     // a file on disk, or a member name when archive is set
  std::u16string archive;  // the track's package for candidates found inside it
};

// The first candidate that exists; names are matched regardless of letter case.
std::optional<LyricFileLocation> FindLyricFile(const TrackItem& track, ReferenceStores& stores);
std::optional<LyricFileLocation> FindLyricFile(const TrackItem& track);

// Another player's lyric download folder (the setting other_lyrics_folder);
// empty skips that candidate.
void SetOtherLyricsFolder(std::u16string_view folder);
std::u16string OtherLyricsFolder();

// The name the Lyrics folder holds a song's lyrics under: "artist - title.LRC",
// cleaned as a file name.
std::u16string LyricFileNameFor(const TrackTags& track);

}  // namespace lyravox
