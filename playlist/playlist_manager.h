#pragma once
// The user's named playlists: their descriptors (listed in "lstuser.xml" in the
// data folder), their files ("Playlist/user%04d.lvx") and the lists in memory:
// the one shown for editing and the one being played (often the same), plus
// any that a file-adding job holds by its id while it runs.
//
// Nothing waits for an exit to be kept: every change marks what it touched
// and raises the ChangeSignal, and the saver (ListSaver) writes the changed
// files within a second or two, each from a copy, so no list is held while
// the disk works. Each file is written atomically (a temporary file renamed
// over it), and the list of lists names only files that exist: a new list's
// file is written before the list is named, a deleted list is dropped from
// the manager file before its file goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/spin_flag.h"
#include "playlist/playlist.h"

namespace lyravox {

struct PlaylistDescriptor {
  bool editing = false;  // the list chosen for editing
  bool selected = false;
  int id = 0;            // process-wide, never reused; slots refer to lists by id
  std::u16string title;
  std::u16string file;   // relative to the "Playlist" folder
};

inline constexpr std::u16string_view kDefaultListTitle = u"[默认]";
// The title of a list file found in the folder but named by no list: its
// entries come back under this name instead of being lost.
inline constexpr std::u16string_view kRecoveredListTitle = u"恢复的播放列表";

class PlaylistManager {
 public:
  // data_root: the folder holding "lstuser.xml" and "Playlist/".
  explicit PlaylistManager(std::filesystem::path data_root);
  ~PlaylistManager();
  PlaylistManager(const PlaylistManager&) = delete;
  PlaylistManager& operator=(const PlaylistManager&) = delete;

  // Reads "lstuser.xml" when no list is known yet.
  void LoadManager();
  // LoadManager; then list files of the folder that no list names are taken
  // back (those with entries, as recovered lists) or removed (empty or
  // unreadable ones, and files left half-written by a kill); a named file
  // that is missing is made again, empty. Then "[默认]" is created and made
  // the edited and played list unless a list is being played or marked for
  // editing. The manager file is written at once when any of this changed it.
  void StartUp();
  // StartUp for a program that shows its windows first: the files of the
  // played and the edited list are read on a thread of their own, once
  // ReleaseLoading is called or hold has passed, and on_loaded (called on
  // that thread) says when HandOverLoaded can put them in place. Until then
  // those lists are empty, and nothing of them is ever written: the files on
  // disk stay whole whatever happens meanwhile.
  void StartUpInBackground(std::function<void()> on_loaded,
                           std::chrono::milliseconds hold = std::chrono::milliseconds(0));
  // Any thread: the reading may begin (the windows are on screen).
  void ReleaseLoading();
  // On the thread that owns the lists (the window thread): puts the lists
  // read in the background in place, ahead of anything added to them
  // meanwhile; with wait, waits for the reading first. True when no list is
  // loading any more.
  bool HandOverLoaded(bool wait);
  // A list's file is still being read in the background.
  bool Loading() const;
  // Writes "lstuser.xml" and every changed list in memory (at exit).
  bool SaveAll();
  // The saver's pass: the manager file when the list of lists changed, and
  // each changed list in memory; lists that nobody edits, plays or holds
  // leave memory once written. False when a write failed: what it was to
  // write stays marked and is tried again on the next pass.
  bool SaveChanged();
  // Something is changed that SaveChanged would write.
  bool HasUnsaved() const;

  // Index-based operations on the manager's list of descriptors.
  int Count() const;
  std::vector<PlaylistDescriptor> Descriptors() const;
  void SetEditing(int index);
  void SetPlaying(int index);
  bool IsPlayingList(int index) const;
  // The new descriptor's index, or -1 when its file could not be written.
  int NewList(std::u16string_view name);
  // Removes the list and its file (never the last list). When it was the
  // edited list, the list now at its place is edited; when it was played, the
  // edited list becomes the played one and the playing-removed handler runs.
  bool DeleteList(int index);
  void RenameList(int index, std::u16string_view name);
  // Reorders the lists as a drag in the lists pane does: the list marked for
  // editing goes before the list at n (n >= Count(): to the end), the others
  // keep their order. Returns the editing list's new index (-1 when none).
  int MoveEditingBefore(int n);
  // The list titled "[默认]" (created when missing), made the edited and played
  // list; returns the playing list.
  Playlist& DefaultList();

  // The list before (step -1) or after (step 1) index in manager order,
  // wrapping at both ends; -1 with fewer than two lists (the window's
  // previous-list and next-list buttons).
  int AdjacentList(int index, int step) const;

  // Descriptor selection in the list management view.
  void SelectOnly(int index);
  int FirstSelected() const;

  // Lists by id: an id stays with its list when lists are moved or deleted.
  int IdAt(int index) const;      // 0 when out of range
  int IndexOfId(int id) const;    // -1 when no list has it
  int PlayingId() const;
  int EditingId() const;
  // Index of the descriptor being played / marked for editing, -1 when none.
  int PlayingIndex() const;
  int EditingIndex() const;

  // The lists in memory. The objects live as long as the manager, so a
  // reference stays usable; what it holds follows the edited / played list.
  Playlist& EditingList();
  Playlist& PlayingList();
  // The full path of list index's file ("" when out of range).
  std::u16string ListPath(int index) const;

  // A list kept in memory, under its id, for as long as the hold lives: a
  // file-adding job fills the list it was posted for whatever the window
  // shows meanwhile. Empty when no list has the id (deleted meanwhile).
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept { *this = std::move(other); }
    Hold& operator=(Hold&& other) noexcept;
    ~Hold() { Release(); }
    explicit operator bool() const { return list_ != nullptr; }
    Playlist& operator*() const { return *list_; }
    Playlist* operator->() const { return list_; }
    int id() const { return id_; }
    void Release();

   private:
    friend class PlaylistManager;
    PlaylistManager* manager_ = nullptr;
    int slot_ = -1;
    int id_ = 0;
    Playlist* list_ = nullptr;
  };
  Hold HoldList(int id);

  // Called when the list being played was deleted (the player stops).
  void SetPlayingListRemovedHandler(std::function<void()> handler) { on_playing_removed_ = std::move(handler); }
  // Called, outside the manager's lock and on the thread that made the
  // change, whenever another list becomes the played one: the player follows.
  void SetPlayingChangedHandler(std::function<void(Playlist&)> handler) { on_playing_changed_ = std::move(handler); }

  // Every list in memory (the duration scan looks for its tracks there).
  std::vector<Playlist*> LoadedLists() const;

  // Moves to another data folder: the list files are copied there (under
  // free names when the folder holds lists of its own, which stay), the
  // manager file is written there and from now on everything goes there.
  // False when the folder cannot take them (nothing changes then).
  bool MoveTo(const std::filesystem::path& data_root);
  std::filesystem::path DataRootPath() const;
  std::filesystem::path ManagerFile() const;
  std::filesystem::path PlaylistFolder() const;

 private:
  struct Slot {
    int id = 0;
    std::u16string path;
    Playlist list;
    int holds = 0;
    bool writing = false;  // the saver writes a copy taken from it
    bool loading = false;  // its file is read in the background: never written, never reused
  };
  // A list file read in the background for a slot.
  struct BackgroundLoad {
    int slot = 0;
    int id = 0;
    std::u16string path;
    std::unique_ptr<Playlist> list;
  };

  Slot& SlotAt(int i) { return *slots_[static_cast<size_t>(i)]; }
  const Slot& SlotAt(int i) const { return *slots_[static_cast<size_t>(i)]; }
  void LoadIntoSlotLocked(int slot, const PlaylistDescriptor& descriptor);
  // A slot that can take another list without anything being lost: not
  // edited, played or held, nothing unsaved and not being written; `prefer`
  // first, else any, else a new one.
  int FreeSlotLocked(int prefer);
  // Makes `which` (editing_slot_ or playing_slot_) the slot of list index.
  void SetSlotLocked(int& which, int index);
  int IndexOfIdLocked(int id) const;
  int NewListLocked(std::u16string_view name);
  // Writes an empty list file under the first free "user%04d.lvx" name and
  // returns that name; empty when none could be written.
  std::u16string CreateListFileLocked(const std::filesystem::path& folder);
  std::string ManagerDocumentLocked() const;
  // Sets the manager's dirty mark and tells the saver.
  void MarkManagerChangedLocked();
  // Files of the folder no list names, files named but missing, half-written files.
  void TidyListFolderLocked();
  void ReleaseIdleSlotsLocked();
  void Unhold(int slot);
  void NotifyPlayingChanged(int before_id);

  std::filesystem::path data_root_;
  mutable SpinFlag lock_;
  // One file write at a time, from the copy to the rename: a file is never
  // written out of order, and no list file goes while it is being written.
  std::mutex write_mutex_;
  std::vector<PlaylistDescriptor> descriptors_;
  // Never removed or shrunk: references to the lists stay valid.
  std::vector<std::unique_ptr<Slot>> slots_;
  int editing_slot_ = 0;
  int playing_slot_ = 0;
  bool manager_dirty_ = false;
  bool defer_loads_ = false;  // StartUpInBackground: slots are filled later
  std::vector<BackgroundLoad> loads_;
  std::thread loader_;
  std::atomic<bool> loaded_{false};
  std::mutex release_mutex_;
  std::condition_variable release_cv_;
  bool released_ = false;  // guarded by release_mutex_
  std::function<void()> on_playing_removed_;
  std::function<void(Playlist&)> on_playing_changed_;
};

// The program's manager (data folder in force), made on first use; it also
// gives the duration scan its loaded lists.
PlaylistManager& ThePlaylistManager();

}  // namespace lyravox
