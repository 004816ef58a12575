// Playlist selection: the marks the windows set on entries.
#include <algorithm>
#include <mutex>

#include "playlist/playlist.h"

namespace lyravox {

using Guard = std::lock_guard<SpinFlag>;

void Playlist::Select(int i) {
  Guard g(lock_);
  if (ValidLocked(i)) entries_[i]->selected = true;
}

void Playlist::SelectOnlyLocked(int i) {
  // The caller holds lock_; every mark is cleared first, so an out-of-range i leaves nothing
  // selected.
  for (PlaylistEntry* e : entries_) e->selected = false;
  if (ValidLocked(i)) entries_[i]->selected = true;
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
  // Both ends must be valid or nothing changes; the range is inclusive and adds to earlier marks:
  // SelectRange(5, 2) marks 2 to 5.
  if (!ValidLocked(a) || !ValidLocked(b)) return;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) entries_[i]->selected = true;
}

void Playlist::Toggle(int i) {
  Guard g(lock_);
  // An out-of-range index is ignored.
  if (ValidLocked(i)) entries_[i]->selected = !entries_[i]->selected;
}

int Playlist::FirstSelected() const {
  Guard g(lock_);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (entries_[i]->selected) return i;
  return -1;
}

int Playlist::LastSelected() const {
  Guard g(lock_);
  // Scans from the end, so the highest marked index is found first; -1 when nothing is marked.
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

}  // namespace lyravox
