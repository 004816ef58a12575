#pragma once
// What lyrics-search and lyrics-get share: the song and the sources from the
// command line, the sources of the configuration when none are given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "online/lyric_service.h"
#include "online/lyric_sources.h"

namespace lyravox::cli {

struct LyricRequest {
  SongQuery query;
  int32_t duration_ms = -1;
  LyricSources sources;
  std::string out;  // --out (lyrics-get)
};

// --title T --artist A [--album B] [--duration SECONDS] [--service BASE]
// [--lrclib BASE], plus the extra names given; nothing on bad usage. A source
// not given on the command line comes from the configuration of the data
// folder in force (its defaults when there is none).
std::optional<LyricRequest> ParseLyricRequest(const std::vector<std::string>& args,
                                              const std::vector<std::string>& extra);

// A candidate as JSON: source, title, artist, album, duration (seconds or
// null), synced, instrumental, then the service's lrc, lrc_length, album_pic,
// artist_pic and the distances.
std::string MatchJson(const SongMatch& m);

}  // namespace lyravox::cli
