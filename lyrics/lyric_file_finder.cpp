/*
 * Looks for a track's lyric file by trying candidates in a fixed order and returning the first one
 * that exists. The order is: the linked name (first inside the Lyrics data folder, then as given),
 * the reference store, four names beside the track, the Lyrics folder under a cleaned "artist -
 * title.LRC", and the other-folder setting. The other-folder setting is the only shared state; its
 * own mutex guards it, and each lookup copies it out. Only candidates found inside the track's
 * package carry an archive.
 */
#include "lyrics/lyric_file_finder.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "lyrics/name_cleaning.h"
#include "lyrics/track_files.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

std::mutex g_other_folder_mutex;
std::u16string g_other_folder;

// The four names beside a track, in order: P.LRC, D B.LRC, D LRC/N.LRC, D LRC/B.LRC.
std::vector<std::u16string> BesideTrackNames(std::u16string_view track_path) {
  const TrackPathParts parts = SplitTrackPath(track_path);
  return {
      std::u16string(track_path) + u".LRC",
      parts.folder + parts.stem + u".LRC",
      parts.folder + u"LRC/" + parts.name + u".LRC",
      parts.folder + u"LRC/" + parts.stem + u".LRC",
  };
}

// Returns the path that FindReadableFile reports rather than the candidate as written, with an
// empty archive.
std::optional<LyricFileLocation> OnDisk(const std::u16string& path) {
  if (auto found = FindReadableFile(path)) return LyricFileLocation{*found, {}};
  return std::nullopt;
}

}  // namespace

void SetOtherLyricsFolder(std::u16string_view folder) {
  std::lock_guard lock(g_other_folder_mutex);
  g_other_folder = folder;
}

std::u16string OtherLyricsFolder() {
  std::lock_guard lock(g_other_folder_mutex);
  return g_other_folder;
}

std::u16string LyricFileNameFor(const TrackTags& track) {
  return CleanFileName(track.artist + u" - " + track.title + u".LRC");
}

std::optional<LyricFileLocation> FindLyricFile(const TrackItem& track, ReferenceStores& stores) {
  const std::u16string lyrics_folder = U16FromPath(DataSubfolder("Lyrics")) + u"/";

  if (!track.lyrics.empty()) {
    // A linked name is tried relative to the Lyrics data folder first, then as a path in its own
    // right.
    if (auto found = OnDisk(lyrics_folder + track.lyrics.str())) return found;
    if (auto found = OnDisk(track.lyrics)) return found;
  }

  // A stored reference is returned as a disk location without checking here that the file exists.
  if (auto stored = stores.FindLyrics(track); !stored.empty()) return LyricFileLocation{stored, {}};

  if (!track.path.empty()) {
    const std::vector<std::u16string> names = BesideTrackNames(track.path);
    // For a packaged track the beside-track names are looked up only in the archive listing, never
    // on disk.
    if (!track.package.empty()) {
      ArchiveListing listing(track.package);
      for (const auto& name : names)
        if (auto member = listing.Find(name)) return LyricFileLocation{*member, track.package};
    } else {
      for (const auto& name : names)
        if (auto found = OnDisk(name)) return found;
    }
  }

  if (auto found = OnDisk(lyrics_folder + LyricFileNameFor(track))) return found;

  if (std::u16string folder = OtherLyricsFolder(); !folder.empty()) {
    // Adds a separator so that the folder and the file name do not run together.
    if (folder.back() != u'/' && folder.back() != u'\\') folder.push_back(u'/');
    // The song's part must stay a name inside that folder, whatever the tags say.
    std::u16string name = track.artist + u" - " + track.title + u".LRC";
    // For example, artist "AC/DC" gives "ACDC - title.LRC". CleanPathText then also removes ! " *
    // ? | and cuts the whole path to 255 characters.
    std::erase_if(name, [](char16_t c) { return c == u'/' || c == u'\\'; });
    if (auto found = OnDisk(CleanPathText(folder + name))) return found;
  }
  return std::nullopt;
}

std::optional<LyricFileLocation> FindLyricFile(const TrackItem& track) {
  return FindLyricFile(track, ReferenceStores::Instance());
}

}  // namespace lyravox
