#pragma once
// Reading any playlist file (our own lvx and the formats of other players)
// into a list, and writing managed lists. Foreign playlists only give paths:
// each goes through AddPath, so titles and times come from the files.
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

class Playlist;
struct PlaylistEntry;

// Reads the file into list (appending): the index of the first entry added, -1
// when the file was read but nothing was added, -2 when it could not be read
// as any format. Relative paths resolve against the file's folder.
int ReadPlaylistFile(Playlist& list, std::u16string_view path);

// lvx: the native file; m3u/m3u8: the M3U writer; other extensions: a UTF-8
// file with a byte order mark and one location a line. Written atomically.
bool WritePlaylistFile(const Playlist& list, std::u16string_view path);
// The same from a copy of the entries (the saver writes what it took).
bool WritePlaylistEntries(const std::vector<PlaylistEntry>& entries, std::u16string_view path);

// The single readers (path absolute; base_folder its folder). Each returns as
// ReadPlaylistFile does, without the fall-back to plain lists.
int ReadM3u(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadPlainList(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadPls(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadAsx(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadWpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadTtpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadFpl(Playlist& list, std::u16string_view path, std::u16string_view base_folder);
int ReadTtbl(Playlist& list, std::u16string_view path, std::u16string_view base_folder);

// The bytes of an M3U file: m3u8 in UTF-8 with a byte order mark, m3u in the
// ANSI code page.
std::string BuildM3u(const std::vector<PlaylistEntry>& entries, bool utf8);

}  // namespace lyravox
