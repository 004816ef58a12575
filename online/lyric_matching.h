#pragma once
// Ordering LRCLIB's candidates for a song and choosing the one that the
// automatic download stores: time-tagged lyrics first, then the same length
// (within 2 s), then the same title and artist once names are folded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/lyric_service.h"

namespace lyravox {

// Lengths closer than this are the same recording.
inline constexpr int32_t kSameDurationMs = 2000;

// A name as songs are compared: full-width forms folded to ASCII, then the
// query normalisation (bracketed parts and a leading track number dropped,
// traditional characters simplified, punctuation dropped, blanks trimmed,
// letters upper-cased).
std::u16string FoldedName(std::u16string_view name);

// Both lengths known and at most kSameDurationMs apart.
bool SameDuration(int32_t a_ms, int32_t b_ms);

// Whether a candidate is the queried song: equal folded titles, and equal
// folded artists or the same length (an artist known under another name) or
// no artist asked for.
bool IsSameSong(const SongMatch& match, const SongQuery& query, int32_t duration_ms);

// Fills the distances and orders best first: time-tagged before the rest,
// then the same length, then the same song, then the smaller title + artist
// distance and album distance; otherwise the answer's order.
void RankLrclibMatches(std::vector<SongMatch>& matches, const SongQuery& query, int32_t duration_ms);

// The candidate to store from ranked matches: the first that is the same song,
// unless it is instrumental (then nothing, as for a miss).
std::optional<SongMatch> ChooseLrclibMatch(const std::vector<SongMatch>& ranked, const SongQuery& query,
                                           int32_t duration_ms);

}  // namespace lyravox
