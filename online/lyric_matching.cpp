/*
 * Decides whether an LRCLIB candidate is the song asked for, and orders the candidates.
 * RankLrclibMatches sorts them, and ChooseLrclibMatch takes the first same-song candidate in that
 * order. Names are compared after folding full-width forms and normalising.
 */
#include "online/lyric_matching.h"

#include <algorithm>
#include <cstdlib>

namespace lyravox {

std::u16string FoldedName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) {
    // U+FF01-U+FF5E maps onto U+0021-U+007E: 'Ａ' (U+FF21) becomes 'A' (U+0041).
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);  // full-width ASCII
    else if (c == 0x3000) c = u' ';                                                  // ideographic space
  }
  return NormaliseQueryText(folded);
}

bool SameDuration(int32_t a_ms, int32_t b_ms) {
  // Lengths of 0 or less are unknown and never match; the difference is taken in 64 bits so it
  // cannot overflow.
  return a_ms > 0 && b_ms > 0 && std::abs(int64_t(a_ms) - b_ms) <= kSameDurationMs;
}

// The folded titles must be equal and non-empty. The artist matches when the query has none, when
// the folded names are equal, or when the lengths agree.
bool IsSameSong(const SongMatch& match, const SongQuery& query, int32_t duration_ms) {
  const std::u16string title = FoldedName(query.title);
  if (title.empty() || FoldedName(match.title) != title) return false;
  const std::u16string artist = FoldedName(query.artist);
  return artist.empty() || FoldedName(match.artist) == artist || SameDuration(match.duration_ms, duration_ms);
}

void RankLrclibMatches(std::vector<SongMatch>& matches, const SongQuery& query, int32_t duration_ms) {
  struct Keyed {
    int rank[3];  // each 1 when better
    SongMatch match;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(matches.size());
  for (SongMatch& m : matches) {
    m.title_distance = MatchDistance(m.title, query.title);
    m.artist_distance = MatchDistance(m.artist, query.artist);
    m.album_distance = MatchDistance(m.album, query.album);
    // Keys in order: synced, same length, same song, each preferring 1. Ties go to the smaller
    // title-plus-artist distance, then the smaller album distance. The stable sort keeps the
    // answer's order for full ties.
    keyed.push_back({{m.synced ? 1 : 0, SameDuration(m.duration_ms, duration_ms) ? 1 : 0,
                      IsSameSong(m, query, duration_ms) ? 1 : 0},
                     std::move(m)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    for (int i = 0; i < 3; ++i)
      if (x.rank[i] != y.rank[i]) return x.rank[i] > y.rank[i];
    const int64_t sx = int64_t(x.match.title_distance) + x.match.artist_distance;
    const int64_t sy = int64_t(y.match.title_distance) + y.match.artist_distance;
    if (sx != sy) return sx < sy;
    return x.match.album_distance < y.match.album_distance;
  });
  // The moved-from entries of matches are filled again here, in sorted order.
  for (size_t i = 0; i < keyed.size(); ++i) matches[i] = std::move(keyed[i].match);
}

std::optional<SongMatch> ChooseLrclibMatch(const std::vector<SongMatch>& ranked, const SongQuery& query,
                                           int32_t duration_ms) {
  for (const SongMatch& m : ranked) {
    if (!IsSameSong(m, query, duration_ms)) continue;
    // The first same-song candidate decides: if it is instrumental or has no text, nothing is
    // chosen, even if a later same-song record has lyrics.
    if (m.instrumental || m.lyrics_text.empty()) return std::nullopt;
    return m;
  }
  return std::nullopt;
}

}  // namespace lyravox
