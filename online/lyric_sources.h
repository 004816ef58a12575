#pragma once
// The lyric sources together: the lyric service when its base is set, asked
// first, and LRCLIB when its base is set. Used by the automatic download, the
// search dialog and the command-line tool.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/lyric_service.h"

namespace lyravox {

struct LyricSources {
  std::string service_base;  // empty: the service is not asked
  std::string lrclib_base;   // empty: LRCLIB is not asked
  bool Any() const { return !service_base.empty() || !lrclib_base.empty(); }
};

// The bases in force (from the configuration).
LyricSources CurrentLyricSources();

struct LyricLookup {
  enum Status {
    kFound,     // at least one candidate
    kNotFound,  // a source answered, without candidates
    kFailed,    // no source answered (error says why)
    kNoSource,  // no source is set
  };
  Status status = kNoSource;
  std::vector<SongMatch> matches;  // the service's, ranked, then LRCLIB's, ranked
  std::string error;
};

// Asks the sources for a song (duration_ms: the track's length, -1 unknown).
// With all_sources false LRCLIB is asked only when the service gave no
// candidate. Runs synchronously (callers use a worker thread).
LyricLookup FindLyricMatches(const SongQuery& query, int32_t duration_ms, const LyricSources& sources,
                             bool all_sources);

// What the automatic download stores: the service's best candidate, else
// LRCLIB's choice (ChooseLrclibMatch); nothing for a miss.
std::optional<SongMatch> ChooseLyricMatch(const LyricLookup& lookup, const SongQuery& query, int32_t duration_ms);

}  // namespace lyravox
