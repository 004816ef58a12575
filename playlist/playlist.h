#pragma once
// One playlist: an ordered list of entries shared by the window thread, the
// file-adding worker, the duration scan and the player thread. Every public
// operation takes the list's own lock for its whole duration; sequences of
// operations are not atomic, so callers treat a null entry as absent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "media/track.h"
#include "platform/spin_flag.h"

namespace lyravox {

// Repeat modes of the play order.
enum RepeatMode : int {
  kRepeatOff = 0,
  kRepeatAll = 1,
  kRepeatOne = 2,
};

// An entry as the list stores it. What a window shows of it (its display
// text, search marks, the anchor of a shift-click) is the window's own.
using ListedEntry = PlaylistEntry;

class Playlist {
 public:
  Playlist() = default;
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // --- entries -------------------------------------------------------------
  int Count() const;
  // The entry at i, or null. Its storage stays valid until the next Clear();
  // fields may change under other threads, so prefer CopyAt for reading.
  PlaylistEntry* At(int i);
  std::optional<PlaylistEntry> CopyAt(int i) const;
  std::vector<PlaylistEntry> Snapshot() const;

  // Stores a copy at the end; with skip_duplicates nothing is added when an
  // entry SameTrack as it exists. Returns the new index, or -1.
  int Append(const PlaylistEntry& entry, bool skip_duplicates);
  int Append(PlaylistEntry&& entry, bool skip_duplicates);
  // Appends entries read from a file, in their order, each one only when no
  // entry SameTrack as it is in the list yet (compared as read). complete(e,
  // index) finishes a new entry (its locations, its marks) just before it is
  // stored at index. Returns the index of the first one added, -1 when none.
  // The list takes the entries it adds as they are, without a copy.
  int AppendRead(std::vector<std::unique_ptr<PlaylistEntry>>& read,
                 const std::function<void(PlaylistEntry&, int)>& complete);
  // Room for n entries in all, so that a long list read at once is not moved
  // and rehashed as it grows. Grows at least twofold when it grows at all.
  void Reserve(size_t n);
  // Lowest index of an entry: SameTrack as item; SamePath for path (and for
  // package when one is given); SamePath for both with equal time_begin. -1 when none.
  int FindTrack(const TrackItem& item) const;
  int FindPath(std::u16string_view path, std::u16string_view package) const;
  int FindCut(std::u16string_view path, std::u16string_view package, int32_t time_begin) const;

  // Moves every entry of loaded (a list read on another thread that nobody
  // else sees) to the front of this one: a list read in the background takes
  // its place ahead of what was added to it meanwhile, which keeps its
  // marks and comes after in play order. The modified mark stays as it was.
  void PrependFrom(Playlist& loaded);

  void RemoveAt(int i);
  void RemoveSelected();
  void Clear();
  // The drop of a drag inside the list: unselected entries before n, then the
  // selected ones in their order, then the rest. n >= Count() moves them to the end.
  void MoveSelectedBefore(int n);

  // For the first entry SameTrack as item. UpdateTags copies all item fields
  // (all) or only title, album and artist.
  void UpdateTags(const TrackItem& item, bool all);
  void SetLyrics(const TrackItem& item, const std::u16string& path);
  void SetPicture(const TrackItem& item, const std::u16string& path);
  void SetArtistPicture(const TrackItem& item, const std::u16string& path);
  // The track's length became known (duration scan, player); false when absent.
  bool SetTime(const TrackItem& item, int32_t time);
  bool SetUnplayable(const TrackItem& item, bool unplayable,
                     UnplayableReason reason = UnplayableReason::kUnknown);
  void SetRating(int i, int16_t rating);

  // The largest order, kept up as entries are appended (adding a folder asks
  // once per file). Orders change only through Append and Renumber.
  int32_t MaxOrder() const;
  // Gives unnumbered entries orders after the largest, then replaces the orders
  // by their ranks 0..Count-1.
  void Renumber();
  // Sum of the positive times in whole seconds, cached until invalidated.
  int64_t TotalSeconds();
  void InvalidateTotal();

  // Modified: changed since it was last read or written. Becoming modified
  // raises the ChangeSignal, so the saver writes it soon.
  bool IsModified() const;
  void SetModified(bool modified);
  // For the saver: a copy of the entries when modified, clearing the mark in
  // the same step (a change after it marks the list again); nothing otherwise.
  // A failed write gives the mark back with SetModified(true).
  std::optional<std::vector<PlaylistEntry>> TakeUnsaved();

  // --- current entry -------------------------------------------------------
  // The highest index with the playing mark. When none has it: -1, and entry 0
  // is made current so that the next call answers 0.
  int CurrentIndex();
  void SetCurrent(int i);
  void SetCurrentTo(const TrackItem& item);

  // --- selection -----------------------------------------------------------
  void Select(int i);
  void SelectOnly(int i);
  void ClearSelection();
  void SelectAll();
  void SelectRange(int a, int b);
  void Toggle(int i);
  int FirstSelected() const;
  int LastSelected() const;
  int SelectedCount() const;
  bool IsSelected(int i) const;

  // --- play order ----------------------------------------------------------
  // forced: the user asked for the next track (false when one ended by itself).
  // -1 means stop.
  int NextIndex(int repeat_mode, bool random, bool forced);
  int PreviousIndex(int repeat_mode, bool random);
  // The same as copies taken under the lock; nothing means stop.
  std::optional<PlaylistEntry> Next(int repeat_mode, bool random, bool forced);
  std::optional<PlaylistEntry> Previous(int repeat_mode, bool random);

  // Runs fn(entries) under the lock, for readers that walk the whole list
  // (window rows, search marks). fn must not call this list's operations.
  template <typename Fn>
  auto WithEntries(Fn&& fn) const {
    std::lock_guard lock(lock_);
    return fn(static_cast<const std::vector<ListedEntry*>&>(entries_));
  }
  template <typename Fn>
  auto WithEntriesMutable(Fn&& fn) {
    std::lock_guard lock(lock_);
    return fn(entries_);
  }

 private:
  ListedEntry* FindLocked(const TrackItem& item);
  int AppendLocked(std::unique_ptr<ListedEntry> entry, size_t key);
  void MarkModifiedLocked();
  template <typename Pred>
  int FindByPathLocked(std::u16string_view path, Pred pred) const;
  void IndexAdd(ListedEntry* e);
  void IndexAdd(ListedEntry* e, size_t key);
  void IndexRemove(ListedEntry* e);
  bool ValidLocked(int i) const { return i >= 0 && i < static_cast<int>(entries_.size()); }
  int CurrentLocked() const;
  void SetCurrentLocked(int i);
  void SelectOnlyLocked(int i);
  bool AllUnplayableLocked() const;

  mutable SpinFlag lock_;
  // Storage keeps addresses until Clear(); the sequence refers into it.
  std::vector<std::unique_ptr<ListedEntry>> storage_;
  std::vector<ListedEntry*> entries_;
  // Entries by a hash of their path's SamePathKey, so lookups by location stay
  // cheap on long lists without a second copy of every path.
  std::unordered_multimap<size_t, ListedEntry*> path_index_;
  bool modified_ = false;
  int64_t total_seconds_ = -1;
  mutable int32_t max_order_ = -1;
  mutable bool max_order_known_ = true;  // false after removals and renumbering
};

}  // namespace lyravox
