/*
 * Keeps a playlist's entries behind one spin lock, lock_: every public method takes it, and the
 * methods ending in Locked expect it held. storage_ owns the entries, entries_ is their order as
 * raw pointers, and path_index_ is a multimap from a path hash to entries, used by every lookup.
 * Removing an entry takes it out of entries_ and the index, while storage_ keeps it until Clear,
 * so a pointer from At outlives its removal. Each change that matters on disk goes through
 * MarkModifiedLocked, which raises the ChangeSignal once until TakeUnsaved hands the saver a copy.
 * The cached total time and highest order are dropped whenever the entries they depend on change.
 */
#include "playlist/playlist.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <numeric>
#include <utility>

#include "platform/fs/paths.h"
#include "playlist/change_signal.h"
#include "playlist/random_cycle.h"

namespace lyravox {

using Guard = std::lock_guard<SpinFlag>;

// --- entries ---------------------------------------------------------------

int Playlist::Count() const {
  Guard g(lock_);
  return static_cast<int>(entries_.size());
}

PlaylistEntry* Playlist::At(int i) {
  Guard g(lock_);
  // The pointer is returned after the lock is released; storage_ keeps the entry alive even when
  // it is removed later.
  return ValidLocked(i) ? entries_[i] : nullptr;
}

std::optional<PlaylistEntry> Playlist::CopyAt(int i) const {
  Guard g(lock_);
  if (!ValidLocked(i)) return std::nullopt;
  return *entries_[i];
}

std::vector<PlaylistEntry> Playlist::Snapshot() const {
  Guard g(lock_);
  std::vector<PlaylistEntry> out;
  out.reserve(entries_.size());
  for (const PlaylistEntry* e : entries_) out.push_back(*e);
  return out;
}

namespace {

// The index keeps a hash of each path's comparison key rather than a copy of it:
// every lookup compares the paths of the candidates anyway.
size_t PathIndexKey(std::u16string_view path) {
  // Windows paths are hashed through SamePathKey so that forms SamePath treats as one share a
  // bucket; candidates are then checked by their real path.
  if (!IsWindowsPath(path)) return std::hash<std::u16string_view>{}(path);  // compared as written
  return std::hash<std::u16string>{}(SamePathKey(path));
}

}  // namespace

void Playlist::IndexAdd(ListedEntry* e) { IndexAdd(e, PathIndexKey(e->path)); }
void Playlist::IndexAdd(ListedEntry* e, size_t key) { path_index_.emplace(key, e); }

namespace {

// The path keys of the entries a read has added, in one flat block: most
// entries of a long list are new, and asking this first spares the list's
// index a lookup for each of them.
class KeySet {
 public:
  explicit KeySet(size_t n) {
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    slots_.assign(size, 0);
  }
  void Add(size_t key) {
    // Grows once it is more than half full, so a free slot always remains; the probe in MayHold
    // relies on one to end.
    if (2 * ++count_ > slots_.size()) Grow();
    Put(Slot(key));
  }
  // A true answer means only that the hash was seen (two paths can share one, and Slot merges 0
  // with 1); the caller still does the full lookup.
  bool MayHold(size_t key) const {
    const size_t k = Slot(key);
    for (size_t i = k & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == k) return true;
      if (slots_[i] == 0) return false;
    }
  }

 private:
  static size_t Slot(size_t key) { return key == 0 ? 1 : key; }  // 0 marks a free slot
  void Put(size_t k) {
    size_t i = k & (slots_.size() - 1);
    while (slots_[i] != 0 && slots_[i] != k) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = k;
  }
  void Grow() {
    std::vector<size_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (size_t k : old)
      if (k != 0) Put(k);
  }
  std::vector<size_t> slots_;
  size_t count_ = 0;
};

}  // namespace

void Playlist::IndexRemove(ListedEntry* e) {
  // Only the matching pointer among the entries sharing the hash is erased; an entry not in the
  // index is a no-op.
  auto [begin, end] = path_index_.equal_range(PathIndexKey(e->path));
  for (auto it = begin; it != end; ++it) {
    if (it->second == e) {
      path_index_.erase(it);
      return;
    }
  }
}

template <typename Pred>
int Playlist::FindByPathLocked(std::u16string_view path, Pred pred) const {
  auto [begin, end] = path_index_.equal_range(PathIndexKey(path));
  const ListedEntry* only = nullptr;
  int hits = 0;
  for (auto it = begin; it != end; ++it) {
    if (!pred(*it->second)) continue;
    only = it->second;
    ++hits;
  }
  if (hits == 0) return -1;
  // The index holds pointers rather than positions, so the position is found by a scan: with one
  // hit by pointer, with several the first in list order that passes pred.
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (hits == 1 ? entries_[i] == only : pred(*entries_[i])) return i;
  return -1;
}

ListedEntry* Playlist::FindLocked(const TrackItem& item) {
  const int i = FindByPathLocked(item.path, [&item](const ListedEntry& e) { return SameTrack(e, item); });
  return i < 0 ? nullptr : entries_[i];
}

int Playlist::FindTrack(const TrackItem& item) const {
  Guard g(lock_);
  return FindByPathLocked(item.path, [&item](const ListedEntry& e) { return SameTrack(e, item); });
}

int Playlist::FindPath(std::u16string_view path, std::u16string_view package) const {
  Guard g(lock_);
  return FindByPathLocked(path, [&](const ListedEntry& e) {
    // An empty package matches an entry in any package.
    return SamePath(e.path, path) && (package.empty() || SamePath(e.package, package));
  });
}

int Playlist::FindCut(std::u16string_view path, std::u16string_view package, int32_t time_begin) const {
  Guard g(lock_);
  return FindByPathLocked(path, [&](const ListedEntry& e) {
    // Unlike FindPath, the package is always compared, so an empty one only finds entries outside
    // any package.
    return e.time_begin == time_begin && SamePath(e.path, path) && SamePath(e.package, package);
  });
}

int Playlist::Append(const PlaylistEntry& entry, bool skip_duplicates) {
  Guard g(lock_);
  if (skip_duplicates && FindLocked(entry)) return -1;
  return AppendLocked(std::make_unique<ListedEntry>(entry), PathIndexKey(entry.path));
}

int Playlist::Append(PlaylistEntry&& entry, bool skip_duplicates) {
  Guard g(lock_);
  if (skip_duplicates && FindLocked(entry)) return -1;
  // The key is taken before entry.path is moved away.
  const size_t key = PathIndexKey(entry.path);
  return AppendLocked(std::make_unique<ListedEntry>(std::move(entry)), key);
}

int Playlist::AppendRead(std::vector<std::unique_ptr<PlaylistEntry>>& read,
                         const std::function<void(PlaylistEntry&, int)>& complete) {
  // While the entries are this read's alone, a key none of them has is new
  // without a look at the index.
  KeySet added(read.size());
  size_t ours = 0;
  // The fast check holds only for a list that was empty when the read began.
  bool alone = Count() == 0;
  int first = -1;
  for (std::unique_ptr<PlaylistEntry>& e : read) {
    {
      Guard g(lock_);
      // Checked again on each entry: once entries_ holds anything this read did not add, alone
      // stays false and every entry takes the full lookup.
      alone = alone && entries_.size() == ours;
      // While alone, a key the read has not added cannot be a duplicate, so FindLocked is skipped;
      // the check uses the path as stored, before completion.
      if ((!alone || added.MayHold(PathIndexKey(e->path))) && FindLocked(*e)) continue;
    }
    // Outside the lock: completing a location may look at the disk.
    complete(*e, Count());
    // Hashed after complete, which may rewrite the path, so the index sees the completed location.
    const size_t key = PathIndexKey(e->path);
    int index;
    {
      Guard g(lock_);
      alone = alone && entries_.size() == ours;
      index = AppendLocked(std::move(e), key);
    }
    added.Add(key);
    ++ours;
    if (first < 0) first = index;
  }
  // The index of the first entry added, or -1 when every entry was a duplicate.
  return first;
}

int Playlist::AppendLocked(std::unique_ptr<ListedEntry> entry, size_t key) {
  max_order_ = std::max(max_order_, entry->order);
  storage_.push_back(std::move(entry));
  entries_.push_back(storage_.back().get());
  IndexAdd(entries_.back(), key);
  MarkModifiedLocked();
  total_seconds_ = -1;
  return static_cast<int>(entries_.size()) - 1;
}

void Playlist::Reserve(size_t n) {
  Guard g(lock_);
  if (n <= entries_.capacity()) return;
  // At least doubled, so that many small reads into one list stay cheap.
  n = std::max(n, 2 * entries_.capacity());
  storage_.reserve(n);
  entries_.reserve(n);
  path_index_.reserve(n);
}

void Playlist::PrependFrom(Playlist& loaded) {
  Guard theirs(loaded.lock_);
  Guard g(lock_);
  if (loaded.entries_.empty()) return;
  // Only when this list holds nothing, not even removed entries kept in storage_.
  if (entries_.empty() && storage_.empty()) {
    // Nothing came meanwhile (the usual case): the loaded list is taken
    // whole, its path index too, without touching a single entry.
    storage_.swap(loaded.storage_);
    entries_.swap(loaded.entries_);
    path_index_.swap(loaded.path_index_);
    total_seconds_ = -1;
    max_order_known_ = false;
    InvalidateRandomCycle();
    return;
  }
  int32_t loaded_max = -1;
  // Our orders are moved past the loaded ones so the loaded entries come first in play order too:
  // loaded orders 0 to 4 shift ours by 5; negative orders stay unset.
  for (const ListedEntry* e : loaded.entries_) loaded_max = std::max(loaded_max, e->order);
  for (ListedEntry* e : entries_)
    if (e->order >= 0) e->order += loaded_max + 1;
  for (ListedEntry* e : loaded.entries_) IndexAdd(e);
  entries_.insert(entries_.begin(), loaded.entries_.begin(), loaded.entries_.end());
  storage_.insert(storage_.end(), std::make_move_iterator(loaded.storage_.begin()),
                  std::make_move_iterator(loaded.storage_.end()));
  // The loaded list is left empty; its entries now belong to this list.
  loaded.entries_.clear();
  loaded.storage_.clear();
  loaded.path_index_.clear();
  total_seconds_ = -1;
  max_order_known_ = false;
  InvalidateRandomCycle();
}

void Playlist::RemoveAt(int i) {
  Guard g(lock_);
  if (!ValidLocked(i)) return;
  // storage_ still owns the entry, so pointers to it stay valid.
  IndexRemove(entries_[i]);
  entries_.erase(entries_.begin() + i);
  MarkModifiedLocked();
  total_seconds_ = -1;
  // The removed entry may have held the highest order.
  max_order_known_ = false;
  InvalidateRandomCycle();
}

void Playlist::RemoveSelected() {
  Guard g(lock_);
  std::vector<ListedEntry*> kept;
  kept.reserve(entries_.size());
  for (ListedEntry* e : entries_) {
    if (e->selected) IndexRemove(e);
    else kept.push_back(e);
  }
  // Nothing selected: no change, nothing marked.
  if (kept.size() == entries_.size()) return;
  entries_.swap(kept);
  MarkModifiedLocked();
  total_seconds_ = -1;
  max_order_known_ = false;
  InvalidateRandomCycle();
}

void Playlist::Clear() {
  Guard g(lock_);
  // A list with only removed entries still frees them, but is marked modified only if visible
  // entries were dropped.
  if (entries_.empty() && storage_.empty()) return;
  const bool had_entries = !entries_.empty();
  entries_.clear();
  storage_.clear();
  path_index_.clear();
  total_seconds_ = -1;
  if (had_entries) MarkModifiedLocked();
  max_order_known_ = false;
  InvalidateRandomCycle();
}

void Playlist::MoveSelectedBefore(int n) {
  Guard g(lock_);
  if (n < 0) return;
  const int count = static_cast<int>(entries_.size());
  std::vector<ListedEntry*> order;
  order.reserve(count);
  // The selected entries land, in their list order, after the unselected ones before n: A, B*, C,
  // D* with n = 3 gives A, C, B, D.
  for (int i = 0; i < count && i < n; ++i)
    if (!entries_[i]->selected) order.push_back(entries_[i]);
  for (ListedEntry* e : entries_)
    if (e->selected) order.push_back(e);
  for (int i = n; i < count; ++i)
    if (!entries_[i]->selected) order.push_back(entries_[i]);
  entries_.swap(order);
  MarkModifiedLocked();
}

void Playlist::UpdateTags(const TrackItem& item, bool all) {
  Guard g(lock_);
  ListedEntry* e = FindLocked(item);
  if (!e) return;
  if (all) {
    // Copying the whole item may change the path, so the entry leaves the index and comes back
    // under the new key.
    IndexRemove(e);
    e->CopyItem(item);
    IndexAdd(e);
  } else {
    e->title = item.title;
    e->album = item.album;
    e->artist = item.artist;
  }
  MarkModifiedLocked();
  total_seconds_ = -1;
}

void Playlist::SetLyrics(const TrackItem& item, const std::u16string& path) {
  Guard g(lock_);
  if (ListedEntry* e = FindLocked(item)) {
    e->lyrics = path;
    MarkModifiedLocked();
  }
}

void Playlist::SetPicture(const TrackItem& item, const std::u16string& path) {
  Guard g(lock_);
  if (ListedEntry* e = FindLocked(item)) {
    e->picture = path;
    MarkModifiedLocked();
  }
}

void Playlist::SetArtistPicture(const TrackItem& item, const std::u16string& path) {
  Guard g(lock_);
  if (ListedEntry* e = FindLocked(item)) {
    e->artist_picture = path;
    MarkModifiedLocked();
  }
}

bool Playlist::SetTime(const TrackItem& item, int32_t time) {
  Guard g(lock_);
  ListedEntry* e = FindLocked(item);
  if (!e) return false;
  e->time = time;
  MarkModifiedLocked();
  total_seconds_ = -1;
  return true;
}

bool Playlist::SetUnplayable(const TrackItem& item, bool unplayable, UnplayableReason reason) {
  Guard g(lock_);
  ListedEntry* e = FindLocked(item);
  if (!e) return false;
  e->unplayable = unplayable;
  // The reason is reset when the entry is playable again; nothing is marked, as the native file
  // stores neither field.
  e->unplayable_reason = unplayable ? reason : UnplayableReason::kUnknown;
  return true;
}

void Playlist::SetRating(int i, int16_t rating) {
  Guard g(lock_);
  if (!ValidLocked(i)) return;
  // Kept within 0 to 5: 7 becomes 5.
  entries_[i]->rating = std::clamp<int16_t>(rating, 0, 5);
  MarkModifiedLocked();
}

int32_t Playlist::MaxOrder() const {
  Guard g(lock_);
  // Recomputed only after a change made it unknown; -1 for an empty list.
  if (!max_order_known_) {
    max_order_ = -1;
    for (const PlaylistEntry* e : entries_) max_order_ = std::max(max_order_, e->order);
    max_order_known_ = true;
  }
  return max_order_;
}

void Playlist::Renumber() {
  Guard g(lock_);
  const int count = static_cast<int>(entries_.size());
  // Unset orders are numbered after the highest one, in list order: orders 3, -1, 1 become 3, 4,
  // 1.
  int32_t next = -1;
  for (const PlaylistEntry* e : entries_) next = std::max(next, e->order);
  for (PlaylistEntry* e : entries_)
    if (e->order < 0) e->order = ++next;
  // Usually they are in list order already (a list read back as written):
  // then the ranks are the positions.
  bool in_order = true;
  for (int i = 1; i < count && in_order; ++i) in_order = entries_[i - 1]->order <= entries_[i]->order;
  if (in_order) {
    for (int i = 0; i < count; ++i) entries_[i]->order = i;
    max_order_known_ = false;
    return;
  }
  std::vector<int> by_order(count);
  std::iota(by_order.begin(), by_order.end(), 0);
  // A stable sort, so equal orders keep their list order; the ranks are then dense: orders 5, 2, 9
  // become 1, 0, 2.
  std::stable_sort(by_order.begin(), by_order.end(),
                   [this](int a, int b) { return entries_[a]->order < entries_[b]->order; });
  for (int rank = 0; rank < count; ++rank) entries_[by_order[rank]]->order = rank;
  max_order_known_ = false;
}

int64_t Playlist::TotalSeconds() {
  Guard g(lock_);
  if (total_seconds_ < 0) {
    int64_t ms = 0;
    for (const PlaylistEntry* e : entries_)
      if (e->time > 0) ms += e->time;
    total_seconds_ = ms / 1000;
  }
  return total_seconds_;
}

void Playlist::InvalidateTotal() {
  Guard g(lock_);
  total_seconds_ = -1;
}

bool Playlist::IsModified() const {
  Guard g(lock_);
  return modified_;
}

void Playlist::SetModified(bool modified) {
  Guard g(lock_);
  if (modified) MarkModifiedLocked();
  else modified_ = false;
}

void Playlist::MarkModifiedLocked() {
  // Raised once per unsaved stretch; TakeUnsaved or SetModified(false) clears the flag, and the
  // next change raises again.
  if (modified_) return;  // the saver knows already
  modified_ = true;
  ChangeSignal::Raise();
}

std::optional<std::vector<PlaylistEntry>> Playlist::TakeUnsaved() {
  Guard g(lock_);
  // Cleared under the same lock that takes the copy, so a change made after it marks and signals
  // again.
  if (!modified_) return std::nullopt;
  modified_ = false;
  std::vector<PlaylistEntry> out;
  out.reserve(entries_.size());
  for (const PlaylistEntry* e : entries_) out.push_back(*e);
  return out;
}

// --- current entry -----------------------------------------------------------

int Playlist::CurrentLocked() const {
  // Searched from the end: when several entries are flagged, the last one counts.
  for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i)
    if (entries_[i]->playing) return i;
  return -1;
}

void Playlist::SetCurrentLocked(int i) {
  if (!ValidLocked(i)) return;
  // Marked only when the entry was not already the current one.
  if (!entries_[i]->playing) MarkModifiedLocked();
  for (PlaylistEntry* e : entries_) e->playing = false;
  entries_[i]->playing = true;
}

int Playlist::CurrentIndex() {
  int current;
  {
    Guard g(lock_);
    current = CurrentLocked();
  }
  // With nothing current, entry 0 is made current but -1 is still returned; on an empty list
  // SetCurrent does nothing.
  if (current < 0) SetCurrent(0);
  return current;
}

void Playlist::SetCurrent(int i) {
  Guard g(lock_);
  SetCurrentLocked(i);
}

void Playlist::SetCurrentTo(const TrackItem& item) {
  Guard g(lock_);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    // The first entry in list order that is the same track.
    if (SameTrack(*entries_[i], item)) {
      SetCurrentLocked(i);
      return;
    }
  }
}

// --- play order --------------------------------------------------------------

bool Playlist::AllUnplayableLocked() const {
  // An empty list counts as not all unplayable.
  if (entries_.empty()) return false;
  for (const PlaylistEntry* e : entries_)
    if (!e->unplayable) return false;
  return true;
}

int Playlist::NextIndex(int repeat_mode, bool random, bool forced) {
  if (!forced && repeat_mode == kRepeatOne) {
    const int c = CurrentIndex();
    // Repeat-one returns the current entry, -1 when there is none.
    return c;
  }
  // Taken before the guard, as CurrentIndex takes lock_ itself.
  const int c = CurrentIndex();
  Guard g(lock_);
  const int count = static_cast<int>(entries_.size());
  int candidate;
  if (random) {
    candidate = RandomSuccessor(c, count);
  } else {
    // With nothing current c is -1, so playback starts at entry 0, the one CurrentIndex has just
    // made current.
    candidate = c + 1;
    if (candidate >= count) {
      if (repeat_mode != kRepeatAll) return -1;
      candidate = 0;
    }
  }
  if (!ValidLocked(candidate)) return -1;
  // An unplayable entry is still returned unless every entry is unplayable; then -1 ends playback
  // rather than cycling through them.
  if (entries_[candidate]->unplayable && AllUnplayableLocked()) return -1;
  return candidate;
}

int Playlist::PreviousIndex(int repeat_mode, bool random) {
  const int c = CurrentIndex();
  Guard g(lock_);
  const int count = static_cast<int>(entries_.size());
  int candidate;
  if (random) {
    candidate = RandomPredecessor(c, count);
  } else {
    candidate = c - 1;
    if (candidate < 0) {
      if (repeat_mode != kRepeatAll) return -1;
      // With nothing current (c = -1) this also wraps to the last entry under repeat-all.
      candidate = count - 1;
    }
  }
  return ValidLocked(candidate) ? candidate : -1;
}

std::optional<PlaylistEntry> Playlist::Next(int repeat_mode, bool random, bool forced) {
  // An index of -1 gives nothing through CopyAt.
  return CopyAt(NextIndex(repeat_mode, random, forced));
}

std::optional<PlaylistEntry> Playlist::Previous(int repeat_mode, bool random) {
  return CopyAt(PreviousIndex(repeat_mode, random));
}

}  // namespace lyravox
