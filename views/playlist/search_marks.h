#pragma once
// SearchMarks: which entries the quick search marks. The marks are worked out
// from each entry's display text and the query when asked, so they are the
// window's alone and follow the list as it changes (nothing is stored in it).
#include <string>
#include <string_view>

namespace lyravox {

class Playlist;
struct TrackTags;

class SearchMarks {
 public:
  // Marks what matches query in the display mode; returns how many entries
  // of list match. An empty query (or one of only blanks and punctuation)
  // marks nothing.
  int Mark(const Playlist& list, std::u16string_view query, int display_mode);
  void Clear() { query_.clear(); }
  bool active() const { return !query_.empty(); }
  // Whether an entry is marked (false while no query is set).
  bool Matches(const TrackTags& entry) const;

 private:
  std::u16string query_;  // normalised
  int mode_ = 0;
  mutable std::u16string text_;  // one display text at a time
};

}  // namespace lyravox
