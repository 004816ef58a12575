/*
 * Finds quick-search matches. Mark stores the normalised query and the display mode, then Matches
 * rebuilds each entry's display text into one reused buffer and tests it against that query.
 */
#include "views/playlist/search_marks.h"

#include <vector>

#include "media/track.h"
#include "playlist/playlist.h"
#include "playlist/quick_search.h"

namespace lyravox {

int SearchMarks::Mark(const Playlist& list, std::u16string_view query, int display_mode) {
  query_ = NormaliseForSearch(query);
  mode_ = display_mode;
  // A query that normalises to nothing returns 0 without touching the list, and later Matches
  // calls report false.
  if (query_.empty()) return 0;
  return list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    int count = 0;
    for (const ListedEntry* e : entries) count += Matches(*e) ? 1 : 0;
    return count;
  });
}

bool SearchMarks::Matches(const TrackTags& entry) const {
  if (query_.empty()) return false;
  BuildDisplayTextInto(entry, mode_, text_);
  return MatchesNormalisedQuery(text_, query_);
}

}  // namespace lyravox
