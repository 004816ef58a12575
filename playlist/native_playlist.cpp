#include "playlist/native_playlist.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "io/xml_document.h"
#include "io/xml_record_reader.h"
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

namespace {

// The track attributes, in the order they are written.
enum Field : size_t {
  kPackage, kPath, kAlbum, kArtist, kTitle, kRating, kTime, kTimeBegin, kTimeEnd, kLyricsOffset,
  kTrackIndex, kTrackTotal, kFlag, kOrder, kLyrics, kPicture, kArtistPicture, kFieldCount
};
const char* const kFieldNames[kFieldCount] = {
    "package", "path", "album", "artist", "title", "rating", "time", "time_begin", "time_end",
    "lyrics_offset", "track_index", "track_total", "flag", "order", "lyrics", "picture", "artist_picture"};

// get(field, member) sets a member from its attribute when present.
template <typename Get>
void FillEntry(PlaylistEntry& e, const Get& get) {
  get(kPackage, e.package);
  get(kPath, e.path);
  get(kAlbum, e.album);
  get(kArtist, e.artist);
  get(kTitle, e.title);
  get(kRating, e.rating);
  get(kTime, e.time);
  get(kTimeBegin, e.time_begin);
  get(kTimeEnd, e.time_end);
  get(kLyricsOffset, e.lyrics_offset);
  get(kTrackIndex, e.track_index);
  get(kTrackTotal, e.track_total);
  get(kFlag, e.flag);
  get(kOrder, e.order);
  get(kLyrics, e.lyrics);
  get(kPicture, e.picture);
  get(kArtistPicture, e.artist_picture);
}

// The tracks as the file stores them, and the root's playing index.
struct Stored {
  std::vector<std::unique_ptr<PlaylistEntry>> tracks;
  int32_t playing = -1;
};

// False when the file cannot be loaded. Files of the form this program writes
// stream through XmlRecordReader; any other goes through a document.
bool ReadStored(const fs::path& file, Stored& out) {
  // Each track as written takes some 200 bytes or more.
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (!error) out.tracks.reserve(static_cast<size_t>(std::min<uintmax_t>(size / 200, uintmax_t(1) << 20)));
  XmlRecordReader reader("lyravox_playlist", {"playing"}, "track",
                         std::vector<std::string>(std::begin(kFieldNames), std::end(kFieldNames)));
  const auto read = reader.Read(
      file, [&out](const XmlRecord& root) { root.Get(0, out.playing); },
      [&out](const XmlRecord& track) {
        FillEntry(*out.tracks.emplace_back(std::make_unique<PlaylistEntry>()),
                  [&track](size_t field, auto& member) { track.Get(field, member); });
      });
  if (read == XmlRecordReader::Result::kRead) return true;
  out = Stored();
  if (read == XmlRecordReader::Result::kUnreadable) return false;
  XmlDocument doc;
  if (!doc.Load(file)) return false;
  doc.Root().GetAttribute("playing", out.playing);
  for (const XmlElement& t : doc.SelectNodes("lyravox_playlist/track"))
    FillEntry(*out.tracks.emplace_back(std::make_unique<PlaylistEntry>()),
              [&t](size_t field, auto& member) { t.GetAttribute(kFieldNames[field], member); });
  return true;
}

}  // namespace

int ReadNativePlaylistAt(Playlist& list, std::u16string_view path, std::u16string_view base_folder) {
  if (path.empty()) return -2;
  const int32_t base = list.MaxOrder() + 1;
  int result = -2;
  Stored stored;
  if (ReadStored(PathFromU16(path), stored)) {
    result = -1;
    const std::u16string folder = base_folder.empty() ? std::u16string(FolderPart(path)) : std::u16string(base_folder);
    std::erase_if(stored.tracks, [](const auto& e) { return e->path.empty(); });
    list.Reserve(static_cast<size_t>(list.Count()) + stored.tracks.size());
    // Entries are compared as stored, before completion.
    result = list.AppendRead(stored.tracks, [&](PlaylistEntry& e, int index) {
      if (e.order >= 0) e.order += base;
      e.playing = index == stored.playing;
      // The location is the archive's for an archive track; one from the
      // root of this system's tree is complete as it is.
      if (e.package.empty()) {
        if (e.path[0] != u'/') e.path = ResolveLocation(e.path, folder);
      } else {
        e.package = ResolveLocation(e.package, folder);
      }
    });
  }
  list.Renumber();
  if (list.CurrentIndex() < 0) {
    list.SetCurrent(stored.playing);
    list.SelectOnly(stored.playing);
  }
  return result;
}

int ReadNativePlaylist(std::u16string_view path, Playlist& list) {
  return ReadNativePlaylistAt(list, path, {});
}

}  // namespace lyravox
