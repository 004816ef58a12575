// Playlist selection and quick search: the marks the window sets and the walks
// that move the selection between matches.
#include <algorithm>
#include <mutex>

#include "playlist/playlist.h"
#include "playlist/quick_search.h"

namespace lyravox {

using Guard = std::lock_guard<SpinFlag>;

// --- selection ---------------------------------------------------------------

void Playlist::Select(int i) {
  Guard g(lock_);
  if (!ValidLocked(i)) return;
  entries_[i]->selected = true;
  anchor_ = i;
}

void Playlist::SelectOnlyLocked(int i) {
  for (PlaylistEntry* e : entries_) e->selected = false;
  if (!ValidLocked(i)) return;
  entries_[i]->selected = true;
  anchor_ = i;
}

void Playlist::SelectOnly(int i) {
  Guard g(lock_);
  SelectOnlyLocked(i);
}

void Playlist::ClearSelection() {
  Guard g(lock_);
  for (PlaylistEntry* e : entries_) e->selected = false;
}

void Playlist::SelectAll() {
  Guard g(lock_);
  for (PlaylistEntry* e : entries_) e->selected = true;
}

void Playlist::SelectRange(int a, int b) {
  Guard g(lock_);
  if (!ValidLocked(a) || !ValidLocked(b)) return;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) entries_[i]->selected = true;
}

void Playlist::Toggle(int i) {
  Guard g(lock_);
  if (!ValidLocked(i)) return;
  entries_[i]->selected = !entries_[i]->selected;
  anchor_ = i;
}

void Playlist::Click(int i, bool ctrl, bool shift) {
  {
    Guard g(lock_);
    if (!ValidLocked(i)) {
      for (PlaylistEntry* e : entries_) e->selected = false;
      return;
    }
    if (!ctrl && shift && ValidLocked(anchor_)) {
      for (PlaylistEntry* e : entries_) e->selected = false;
      const int a = std::min(anchor_, i), b = std::max(anchor_, i);
      for (int k = a; k <= b; ++k) entries_[k]->selected = true;
      return;
    }
    if (!ctrl) {
      SelectOnlyLocked(i);
      return;
    }
  }
  Toggle(i);
}

int Playlist::FirstSelectedLocked() const {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (entries_[i]->selected) return i;
  return -1;
}

int Playlist::FirstSelected() const {
  Guard g(lock_);
  return FirstSelectedLocked();
}

int Playlist::LastSelected() const {
  Guard g(lock_);
  for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i)
    if (entries_[i]->selected) return i;
  return -1;
}

int Playlist::SelectedCount() const {
  Guard g(lock_);
  int n = 0;
  for (const PlaylistEntry* e : entries_) n += e->selected ? 1 : 0;
  return n;
}

bool Playlist::IsSelected(int i) const {
  Guard g(lock_);
  return ValidLocked(i) && entries_[i]->selected;
}

int Playlist::Anchor() const {
  Guard g(lock_);
  return anchor_;
}

// --- quick search ------------------------------------------------------------

int Playlist::MarkMatches(std::u16string_view query) {
  const std::u16string q = NormaliseForSearch(query);
  Guard g(lock_);
  int count = 0;
  for (ListedEntry* e : entries_) {
    e->match = MatchesNormalisedQuery(e->DisplayText(), q);
    count += e->match ? 1 : 0;
  }
  return count;
}

void Playlist::ClearMatches() {
  Guard g(lock_);
  for (ListedEntry* e : entries_) e->match = false;
}

bool Playlist::IsMatch(int i) const {
  Guard g(lock_);
  return ValidLocked(i) && entries_[i]->match;
}

// Looks from entry from in steps of step (1 or -1) round the list and back to
// from itself; with from -1 the walk starts at the top (step 1) or the bottom
// (step -1). The first entry pred accepts becomes the only selected one.
template <typename Pred>
int Playlist::SelectAroundLocked(int from, int step, Pred pred) {
  const int count = static_cast<int>(entries_.size());
  if (from < 0) from = step > 0 ? -1 : count;
  for (int k = 1; k <= count; ++k) {
    const int i = ((from + step * k) % count + count) % count;
    if (pred(*entries_[i])) {
      SelectOnlyLocked(i);
      return i;
    }
  }
  return -1;
}

int Playlist::SelectFirstMatch() {
  Guard g(lock_);
  return SelectAroundLocked(-1, 1, [](const ListedEntry& e) { return e.match; });
}

int Playlist::SelectNextMatch() {
  Guard g(lock_);
  return SelectAroundLocked(FirstSelectedLocked(), 1, [](const ListedEntry& e) { return e.match; });
}

int Playlist::SelectPreviousMatch() {
  Guard g(lock_);
  return SelectAroundLocked(FirstSelectedLocked(), -1, [](const ListedEntry& e) { return e.match; });
}

int Playlist::TypeAhead(char16_t key) {
  if (key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - 32);
  if (key <= 0x20) return -1;
  Guard g(lock_);
  return SelectAroundLocked(FirstSelectedLocked(), 1,
                            [&](ListedEntry& e) { return StartsWithKey(e.DisplayText(), key); });
}

int Playlist::TypeAhead(std::u16string_view keys) {
  if (keys.size() == 1) return TypeAhead(keys[0]);
  if (NormaliseForSearch(keys).empty()) return -1;
  Guard g(lock_);
  const int first = FirstSelectedLocked();
  // From the selected entry itself: "h" chose it, "hl" may still fit it.
  return SelectAroundLocked(first < 0 ? -1 : first - 1, 1,
                            [&](ListedEntry& e) { return StartsWithKeys(e.DisplayText(), keys); });
}

}  // namespace lyravox
