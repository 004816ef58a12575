/*
 * Fills a PictureSet from local files: the album picture first, a picture of the track's folder or
 * package only when no album picture was found, then the artist picture. Each candidate goes
 * through TryFile or TryMember, which give up when the set is full, decode the picture and add it
 * with its source text. A candidate that exists but does not decode counts as not found, so the
 * next one is tried.
 */
#include "lyrics/picture_search.h"

#include <initializer_list>

#include "lyrics/name_cleaning.h"
#include "lyrics/picture_decoding.h"
#include "lyrics/track_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// Adds the picture of a file on disk (found regardless of letter case) when it decodes.
bool TryFile(std::u16string_view path, PictureSet& set) {
  // Checked before any disk access, so a full set costs nothing.
  if (set.Full()) return false;
  auto found = FindReadableFile(path);
  if (!found) return false;
  auto picture = DecodePictureFile(*found);
  return picture && set.Add(std::move(*picture), *found);
}

bool TryMember(const ArchiveListing& listing, std::u16string_view archive, std::u16string_view member,
               PictureSet& set) {
  if (set.Full()) return false;
  auto name = listing.Find(member);
  if (!name) return false;
  auto picture = DecodePictureFile(*name, archive);
  // The source joins archive and stored member name, e.g. "a.zip|Cover.JPG".
  return picture && set.Add(std::move(*picture), std::u16string(archive) + u"|" + *name);
}

// The file the reference store names (and nothing else when it names one),
// else the cleaned names in the data folder.
bool TryDataFolderPicture(const std::u16string& stored, const char* folder,
                          std::initializer_list<std::u16string> names, PictureSet& set) {
  // A name from the reference store is the only candidate, even when it fails to decode.
  if (!stored.empty()) return TryFile(stored, set);
  const std::u16string base = U16FromPath(DataSubfolder(folder)) + u"/";
  for (const auto& name : names)
    if (TryFile(base + CleanFileName(name), set)) return true;
  return false;
}

bool TryTrackFolder(const TrackItem& track, PictureSet& set) {
  static constexpr std::u16string_view kNames[] = {u"folder.jpg", u"folder.jpeg", u"cover.jpg", u"cover.jpeg"};
  // The folder keeps its trailing separator, so names are appended directly; inside a package it
  // is part of the member path.
  const std::u16string folder = SplitTrackPath(track.path).folder;
  if (!track.package.empty()) {
    const ArchiveListing listing(track.package);
    for (auto name : kNames)
      if (TryMember(listing, track.package, folder + std::u16string(name), set)) return true;
    return false;  // archives are never scanned for other pictures
  }
  for (auto name : kNames)
    if (TryFile(folder + std::u16string(name), set)) return true;
  // Any *.jpg of the folder, in the order the file system lists them.
  std::error_code ec;
  // An empty folder means the track path had no separator, so the current directory is listed.
  const fs::path dir = folder.empty() ? fs::path(".") : PathFromU16(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !HasExtension(U16FromPath(it->path().filename()), u"jpg")) continue;
    // The first *.jpg that decodes decides the result; ones that fail to decode are skipped.
    if (auto picture = DecodePictureFile(U16FromPath(it->path()))) return set.Add(std::move(*picture), U16FromPath(it->path()));
  }
  return false;
}

}  // namespace

bool LoadPictures(const TrackItem& track, PictureSet& set, const PictureOptions& options, ReferenceStores& stores) {
  bool album_found = false;
  if (options.display_album_picture) {
    const std::u16string name = track.artist + u" - " + track.album;
    // The linked picture comes first; only if it is missing or fails are the store and the Album
    // folder tried.
    album_found = (!track.picture.empty() && TryFile(track.picture, set)) ||
                  TryDataFolderPicture(stores.FindAlbumPicture(track), "Album", {name + u".jpg", name + u".jpeg"}, set);
  }
  // At most one picture comes from album or local, and one from artist, which fits the set's two
  // slots.
  if (options.display_local_picture && !album_found && !track.path.empty()) TryTrackFolder(track, set);
  if (options.display_artist_picture) {
    if (track.artist_picture.empty() || !TryFile(track.artist_picture, set))
      TryDataFolderPicture(stores.FindArtistPicture(track), "Artist",
                           {track.artist + u".jpg", track.artist + u".jpeg"}, set);
  }
  // The caller cleared the set, so any picture in it was added by this call.
  return set.Count() > 0;
}

}  // namespace lyravox
