#include "playlist/native_playlist.h"

#include "io/xml_document.h"
#include "platform/fs/paths.h"
#include "playlist/location.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// A location on the playlist's own drive is stored without its drive letter, so
// a copied drive keeps working. Paths here have no drive letters, so locations
// are stored in full unless the playlist itself lives on a drive.
void ApplyDriveRule(std::u16string_view playlist_path, std::u16string& package, std::u16string& path) {
  if (playlist_path.size() < 2 || playlist_path[1] != u':') return;
  std::u16string& location = package.empty() ? path : package;
  if (location.size() >= 2 && location[1] == u':' && UpperAscii(location[0]) == UpperAscii(playlist_path[0]))
    location.erase(0, 2);
}

}  // namespace

bool WriteNativePlaylist(std::u16string_view path, const std::vector<PlaylistEntry>& entries) {
  if (path.size() < 2) return false;
  XmlDocument doc;
  XmlElement root = doc.CreateRoot("lyravox_playlist");
  root.SetAttributeUtf8("version", "1.1");
  int32_t playing = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PlaylistEntry& e = entries[i];
    if (e.playing) playing = static_cast<int32_t>(i);
    std::u16string package = e.package, location = e.path;
    ApplyDriveRule(path, package, location);
    root.AppendText("\n\t");
    XmlElement t = root.AppendElement("track");
    t.SetAttribute("package", package);
    t.SetAttribute("path", location);
    t.SetAttribute("album", e.album);
    t.SetAttribute("artist", e.artist);
    t.SetAttribute("title", e.title);
    t.SetAttribute("rating", e.rating);
    t.SetAttribute("time", e.time);
    t.SetAttribute("time_begin", e.time_begin);
    t.SetAttribute("time_end", e.time_end);
    t.SetAttribute("lyrics_offset", e.lyrics_offset);
    t.SetAttribute("track_index", e.track_index);
    t.SetAttribute("track_total", e.track_total);
    t.SetAttribute("flag", e.flag);
    t.SetAttribute("order", e.order);
    t.SetAttribute("lyrics", e.lyrics);
    t.SetAttribute("picture", e.picture);
    t.SetAttribute("artist_picture", e.artist_picture);
  }
  if (playing >= 0) root.SetAttribute("playing", playing);
  root.AppendText("\n");
  return doc.Save(PathFromU16(path));
}

bool WriteNativePlaylist(std::u16string_view path, const Playlist& list) {
  if (path.size() < 2) return false;
  // A copy, so that the list is not held while the document is built and written.
  return WriteNativePlaylist(path, list.Snapshot());
}

int ReadNativePlaylistAt(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  if (path.empty()) return -2;
  const int32_t base = list.MaxOrder() + 1;
  int32_t playing = -1;
  int result = -2;
  XmlDocument doc;
  if (doc.Load(PathFromU16(path))) {
    result = -1;
    doc.Root().GetAttribute("playing", playing);
    const std::u16string folder = base_folder.empty() ? std::u16string(FolderPart(path)) : std::u16string(base_folder);
    PlaylistEntry e;
    for (const XmlElement& t : doc.SelectNodes("lyravox_playlist/track")) {
      e.ResetEntry();
      t.GetAttribute("package", e.package);
      t.GetAttribute("path", e.path);
      t.GetAttribute("album", e.album);
      t.GetAttribute("artist", e.artist);
      t.GetAttribute("title", e.title);
      t.GetAttribute("rating", e.rating);
      t.GetAttribute("time", e.time);
      t.GetAttribute("time_begin", e.time_begin);
      t.GetAttribute("time_end", e.time_end);
      t.GetAttribute("lyrics_offset", e.lyrics_offset);
      t.GetAttribute("track_index", e.track_index);
      t.GetAttribute("track_total", e.track_total);
      t.GetAttribute("flag", e.flag);
      t.GetAttribute("order", e.order);
      t.GetAttribute("lyrics", e.lyrics);
      t.GetAttribute("picture", e.picture);
      t.GetAttribute("artist_picture", e.artist_picture);
      if (e.path.empty()) continue;
      if (list.FindTrack(e) >= 0) continue;  // compared as stored, before completion
      if (e.order >= 0) e.order += base;
      e.playing = list.Count() == playing;
      // The location is the archive's for an archive track.
      if (e.package.empty()) e.path = ResolveLocation(e.path, folder);
      else e.package = ResolveLocation(e.package, folder);
      const int index = list.Append(e, false);
      if (result < 0) result = index;
    }
  }
  list.Renumber();
  if (list.CurrentIndex() < 0) {
    list.SetCurrent(playing);
    list.SelectOnly(playing);
  }
  return result;
}

int ReadNativePlaylist(std::u16string_view path, Playlist& list) {
  return ReadNativePlaylistAt(list, path, {});
}

}  // namespace lyravox
