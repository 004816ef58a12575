#pragma once
// The user's named playlists: their descriptors (listed in "lstuser.xml" in the
// data folder), their files ("Playlist/user%04d.lvx") and the two slots that
// hold the list shown for editing and the list being played.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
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

class PlaylistManager {
 public:
  // data_root: the folder holding "lstuser.xml" and "Playlist/".
  explicit PlaylistManager(std::filesystem::path data_root);
  ~PlaylistManager();
  PlaylistManager(const PlaylistManager&) = delete;
  PlaylistManager& operator=(const PlaylistManager&) = delete;

  // Reads "lstuser.xml" when no list is known yet.
  void LoadManager();
  // LoadManager, then "[默认]" is created and made the edited and played list
  // unless a list is being played or marked for editing.
  void StartUp();
  // Writes "lstuser.xml", then flushes both slots (at shutdown).
  bool SaveAll();
  // Writes the slot's list to its file when it changed.
  bool Flush(int slot);

  // Index-based operations on the manager's list of descriptors.
  int Count() const;
  std::vector<PlaylistDescriptor> Descriptors() const;
  void SetEditing(int index);
  void SetPlaying(int index);
  bool IsPlayingList(int index) const;
  // The new descriptor's index, or -1 when its file could not be written.
  int NewList(std::u16string_view name);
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

  Playlist& SlotList(int slot) { return slots_[slot & 1].list; }
  int SlotId(int slot) const;
  const std::u16string& SlotPath(int slot) const { return slots_[slot & 1].path; }
  int EditingSlot() const { return editing_slot_; }
  int PlayingSlot() const { return playing_slot_; }
  Playlist& EditingList() { return SlotList(editing_slot_); }
  Playlist& PlayingList() { return SlotList(playing_slot_); }
  // Index of the descriptor loaded in the playing slot, -1 when none.
  int PlayingIndex() const;
  int EditingIndex() const;

  // Which list the window's list operations address: the editing slot while the
  // management view is open, else the playing slot.
  void SetManagementView(bool open) { management_view_ = open; }
  Playlist& ViewList() { return management_view_ ? EditingList() : PlayingList(); }

  // Called when the list being played was deleted (the player stops).
  void SetPlayingListRemovedHandler(std::function<void()> handler) { on_playing_removed_ = std::move(handler); }

  std::filesystem::path ManagerFile() const;
  std::filesystem::path PlaylistFolder() const;

 private:
  struct Slot {
    int id = 0;
    std::u16string path;
    Playlist list;
  };

  void LoadIntoSlotLocked(int slot, const PlaylistDescriptor& descriptor);
  void SetSlotLocked(int& which, int other, int index);
  int IndexOfIdLocked(int id) const;
  int NewListLocked(std::u16string_view name);
  // Writes an empty list file under the first free "user%04d.lvx" name and
  // returns that name; empty when none could be written.
  std::u16string CreateListFileLocked();

  std::filesystem::path data_root_;
  mutable SpinFlag lock_;
  std::vector<PlaylistDescriptor> descriptors_;
  Slot slots_[2];
  int editing_slot_ = 0;
  int playing_slot_ = 0;
  bool management_view_ = false;
  std::function<void()> on_playing_removed_;
};

// The program's manager (data folder in force), made on first use; it also
// gives the duration scan its two loaded lists.
PlaylistManager& ThePlaylistManager();

}  // namespace lyravox
