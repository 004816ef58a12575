#pragma once
// Asking LRCLIB (an open database of synchronised lyrics that needs no key)
// for a song: the get request by title, artist, album and length, and the
// search by title and artist. Answers are read with a size cap and time-outs,
// redirects must stay with the host, and every request names the program in
// its User-Agent, as LRCLIB asks of its clients.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/lyric_service.h"

namespace lyravox {

// The base address, from the `lrclib_base` setting; empty: never asked.
void SetLrclibBase(std::string base);
std::string LrclibBase();

// "LyraVox/<version> (<web site>)".
std::string LrclibUserAgent();

// "<base>/api/search?track_name=..&artist_name=.." (album_name when known).
std::string LrclibSearchUrl(std::string_view base, const SongQuery& query);
// "<base>/api/get?track_name=..&artist_name=..&album_name=..&duration=<seconds>".
std::string LrclibGetUrl(std::string_view base, const SongQuery& query, int32_t duration_ms);

struct LrclibReply {
  enum Status { kFound, kNotFound, kFailed };
  Status status = kFailed;
  std::vector<SongMatch> matches;  // kFound: the answer's candidates (maybe none)
  std::string error;               // kFailed: what went wrong, one line
};

// Time limits of one request: connecting, a silent server, the whole answer.
struct LrclibLimits {
  int32_t connect_ms = 10000;
  int32_t stall_ms = 15000;
  int32_t total_ms = 30000;
};

// One request. A 404 is kNotFound; any other failure (no connection, a status
// outside 200-299, an answer over 1 MiB or that is not an LRCLIB answer, a
// redirect to another host, a time limit, a cancel through abort or the
// online stop flag) is kFailed.
LrclibReply FetchLrclib(const std::string& url, const LrclibLimits& limits = {},
                        const std::atomic<bool>* abort = nullptr);

// The candidates for a song, ranked (RankLrclibMatches): the search, and when
// it offers no time-tagged candidate of the same song and the length is known,
// the get request too (LRCLIB may find more that way). kFailed only when no
// request got an answer.
LrclibReply FindLrclibMatches(std::string_view base, const SongQuery& query, int32_t duration_ms,
                              const LrclibLimits& limits = {});

}  // namespace lyravox
