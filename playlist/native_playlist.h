#pragma once
// The program's own playlist file (lvx): XML, one track element per entry with
// seventeen attributes in a fixed order.
#include <string_view>
#include <vector>

namespace lyravox {

class Playlist;
struct PlaylistEntry;

// Appends the tracks of the file to list (an entry already present with the
// same begin, path and package as stored is skipped). Returns the index of the
// first entry added, -1 when none, -2 when the file cannot be loaded.
int ReadNativePlaylist(std::u16string_view path, Playlist& list);
// The same with the reader signature of the playlist dispatch.
int ReadNativePlaylistAt(Playlist& list, std::u16string_view path, std::u16string_view base_folder);

// Writes the list atomically; false when the path is shorter than two
// characters or the file could not be written.
bool WriteNativePlaylist(std::u16string_view path, const Playlist& list);
bool WriteNativePlaylist(std::u16string_view path, const std::vector<PlaylistEntry>& entries);

}  // namespace lyravox
