#pragma once
// PlaylistCommands: what the playlist window's context menu and its keys
// do to the lists. It builds the menu for the shown list (with a sub-menu
// about the entry under the pointer), and runs the commands: additions
// through the file-adding worker, removals that keep a current entry,
// making, deleting and renaming lists, the entry's tags, music video, folder
// and physical delete, and the display mode.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/menu.h"

namespace lyravox {

class Playlist;
class PlaylistWindow;

// Commands of the window's context menu.
enum PlaylistCommand : int {
  kListAddFiles = 1,
  kListAddPlaylists = 2,
  kListAddFolder = 3,
  kListRemoveCurrent = 5,
  kListRemoveSelected = 6,
  kListRemoveAll = 7,
  kListRemoveUnplayable = 8,
  kListNew = 11,
  kListDelete = 12,
  kListRename = 13,
  kListEditTags = 21,
  kListVideoSearch = 22,
  kListOpenFolder = 23,
  kListTrashFile = 24,
  kListDisplayMode = 30,  // 30..37: display mode = command - 30
};

// The entry sub-menu's title: "『 " + title + " 』", a title longer than 32
// characters cut to 32 and followed by "...".
std::u16string EntryMenuTitle(std::u16string_view title);
// The address of the music-video search for an entry (until the program has
// its own music-video window, it opens in the browser).
std::string VideoSearchUrl(std::u16string_view title, std::u16string_view artist);

class PlaylistCommands {
 public:
  // The menu and its sub-menus, which the main menu points into.
  struct ContextMenu {
    Menu main{u"播放列表"};
    Menu lists{u"列表管理"};
    Menu display{u"列表显示"};
    Menu entry;
    int entry_index = -1;
  };

  explicit PlaylistCommands(PlaylistWindow& window) : window_(window) {}

  // Fills the menu for a right click on entry of the shown list (-1: not on one).
  void BuildMenu(ContextMenu& menu, int entry) const;
  // Opens the menu at the pointer and runs what is chosen.
  void ShowMenu();
  // Carries out a command (the table of PlaylistCommand).
  void Run(int command);
  // Hands a command to the file-adding worker with the shown list as target.
  void PostWorker(int command, uint32_t flags, std::vector<std::u16string> paths = {});

 private:
  void RemoveCurrent();
  void RemoveSelected(bool stop_and_wait);
  void AfterRemoval(Playlist& list, int first_removed, bool current_removed, bool stop_and_wait);
  void RemoveAll();
  void NewList();
  void DeleteList();
  void RenameList();
  void VideoSearch(int entry);
  void OpenEntryFolder(int entry);
  void TrashEntryFile(int entry);
  void SetDisplayMode(int mode);

  PlaylistWindow& window_;
  int context_entry_ = -1;  // the entry a context menu was opened on
};

}  // namespace lyravox
