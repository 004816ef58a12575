#pragma once
// The one adder everything that puts tracks into a list goes through: it tells
// archives, sheets, playlists and audio files apart by extension.
#include <string>
#include <string_view>

#include "platform/event_hub.h"

namespace lyravox {

class Playlist;

// Extension tests, letter case ignored.
bool IsSupportedAudio(std::u16string_view path);
bool IsPlaylistFile(std::u16string_view path);
bool IsArchiveFile(std::u16string_view path);
bool IsCueFile(std::u16string_view path);

// Archive, sheet, playlist (only with allow_playlists) or audio file. A
// relative path is completed against base_folder (the folder of the playlist
// that names it), never through the current directory. Returns the index of
// the first entry added or found, -1 when nothing was added.
int AddPath(Playlist& list, std::u16string_view path, bool allow_playlists, std::u16string_view base_folder = {});

// One audio file on disk, or the member path of archive package. A file
// already in the list (same path, letter case ignored) gives that entry's index.
int AddFile(Playlist& list, std::u16string_view path, std::u16string_view package = {});

// Every file below folder, sub-folders where the enumeration reaches them;
// archives only with include_archives; playlists found there are not read.
int AddFolder(Playlist& list, std::u16string_view folder, bool include_archives);

// The sheets of a RAR or ZIP archive first, then every audio member.
int AddArchive(Playlist& list, std::u16string_view archive);

// Entries were added to a list (posted after every entry added while the
// program listens: SetAddNotify).
struct EntriesAdded {
  const Playlist* list = nullptr;  // null: not said
};
// On: every entry added posts EntriesAdded, the file-adding worker sends
// AdderState around each job, and unpacking archive members for their tags
// reports ArchiveProgress.
void SetAddNotify(bool on);
bool AddNotify();
void NotifyEntriesAdded(const Playlist& list);

// While one lives, additions made on its thread are not told (a list of
// the program's own that no window shows, such as the tag editor's re-read);
// other threads' additions still do.
class QuietAdditions {
 public:
  QuietAdditions();
  ~QuietAdditions();
  QuietAdditions(const QuietAdditions&) = delete;
  QuietAdditions& operator=(const QuietAdditions&) = delete;
};

}  // namespace lyravox
