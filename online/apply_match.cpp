/*
 * Applies a chosen lyric match to one track. ApplyMatch works on a copy of the track whose title,
 * artist and album come from the match, and may push those tags to the playlist entry first. It
 * then stores the lyric file, either downloaded from the match's URL or written from LRCLIB's
 * text, and, for other sources, the album and artist pictures. Each file passes through a reserved
 * temporary file, is moved into a data subfolder, recorded in the stores, linked to the entry, and
 * an event is posted when targets.notify is set.
 */
#include "online/apply_match.h"

#include <atomic>
#include <optional>

#include "lyrics/name_cleaning.h"
#include "lyrics/reference_stores.h"
#include "online/lrclib_answer.h"
#include "online/stored_files.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {
namespace {

// Atomic so that workers reading it through ProgramMatchTargets never race a thread that sets it.
std::atomic<bool> g_notify{false};

// Workers post: the window thread may be waiting for them at shutdown.
template <typename Event>
void Tell(const MatchTargets& targets, Event event) {
  if (targets.notify) Events<Event>().Post(event);
}

// Downloads url into a freshly reserved temporary file with the extension;
// the file on success (the caller removes it), nothing otherwise.
std::optional<fs::path> Fetch(std::u16string_view url, std::string_view extension, uint64_t max_bytes,
                              const MatchTargets& targets) {
  auto temp = ReserveTempFile("~LV", TickCount(), 1, extension);
  if (!temp) return std::nullopt;
  Downloader downloader(CancelOnStop());
  downloader.SetAbortFlag(OnlineStopFlag());
  downloader.SetRetryDelayMs(targets.retry_delay_ms);
  downloader.SetMaxBytes(max_bytes);
  if (!downloader.Download(url, U16FromPath(*temp))) {
    RemoveDownload(*temp);
    return std::nullopt;
  }
  return temp;
}

// Keeps a lyric file: into the Lyrics folder under the song's name, else
// under fallback; recorded, linked and told. The temporary file is removed.
std::u16string KeepLyrics(const fs::path& temp, const TrackItem& song, std::u16string_view fallback_url,
                          std::u16string_view fallback_name, const MatchTargets& targets) {
  const fs::path folder = DataSubfolder("Lyrics");
  // Names the file after the match's tags, e.g. artist "A" and title "B" give "A - B.LRC", cleaned
  // for use as a file name.
  const std::u16string preferred = CleanFileName(song.artist + u" - " + song.title + u".LRC");
  std::u16string stored;
  // With a URL, StoreDownloadedFile picks the stored name from the preferred name and the URL.
  // Without one, the preferred name is tried first, then fallback_name. When every try fails,
  // stored stays empty and nothing is recorded or linked.
  if (!fallback_url.empty()) {
    stored = StoreDownloadedFile(temp, folder, preferred, fallback_url);
  } else if (StoreFileAs(temp, folder, preferred)) {
    stored = preferred;
  } else if (StoreFileAs(temp, folder, fallback_name)) {
    stored = std::u16string(fallback_name);
  }
  // The temporary file is removed whether or not it was stored.
  RemoveDownload(temp);
  if (stored.empty()) return {};
  if (targets.stores) targets.stores->AddLyrics(song, stored);
  if (targets.playlist) targets.playlist->SetLyrics(song, stored);
  Tell(targets, LyricsDownloaded{});
  return U16FromPath(folder / PathFromU16(stored));
}

std::u16string StoreLyrics(const TrackItem& song, const SongMatch& match, const MatchTargets& targets) {
  auto temp = Fetch(match.lrc, ".LRC", kMaxLyricFileBytes, targets);
  if (!temp) return {};
  return KeepLyrics(*temp, song, match.lrc, {}, targets);
}

// LRCLIB's candidates carry their text: it is written out as an LRC file.
std::u16string StoreLyricsText(const TrackItem& song, const SongMatch& match, const MatchTargets& targets) {
  auto temp = ReserveTempFile("~LV", TickCount(), 1, ".LRC");
  if (!temp) return {};
  if (!WriteLyricFile(*temp, match)) {
    RemoveDownload(*temp);
    return {};
  }
  // Used only when "artist - title.LRC" cannot be stored; for example, id 42 gives "LRCLIB
  // 42.LRC". The empty URL makes KeepLyrics take the StoreFileAs branch.
  const std::u16string fallback = u"LRCLIB " + Utf8ToUtf16(std::to_string(match.lrclib_id)) + u".LRC";
  return KeepLyrics(*temp, song, {}, fallback, targets);
}

enum class PictureKind { kAlbum, kArtist };

// A match without a picture unlinks the entry's picture; a picture that could
// not be fetched or stored changes nothing.
std::u16string StorePicture(PictureKind kind, const TrackItem& song, std::u16string_view url,
                            const MatchTargets& targets) {
  const bool album = kind == PictureKind::kAlbum;
  std::u16string full;
  // With an empty URL, full stays empty, so the entry's picture is set to empty, which unlinks it.
  // A failed fetch or store returns before the entry is touched.
  if (!url.empty()) {
    auto temp = Fetch(url, ".PIC", kMaxPictureBytes, targets);
    if (!temp) return {};
    const std::u16string base = album ? song.artist + u" - " + song.album : song.artist;
    const fs::path folder = DataSubfolder(album ? "Album" : "Artist");
    const std::u16string stored =
        StoreDownloadedFile(*temp, folder, CleanFileName(base + u"." + UrlExtension(url)), url);
    RemoveDownload(*temp);
    if (stored.empty()) return {};
    if (targets.stores) {
      if (album) targets.stores->AddAlbumPicture(song, stored);
      else targets.stores->AddArtistPicture(song, stored);
    }
    full = U16FromPath(folder / PathFromU16(stored));
  }
  if (targets.playlist) {
    if (album) targets.playlist->SetPicture(song, full);
    else targets.playlist->SetArtistPicture(song, full);
  }
  // Posted both for a stored picture and for an unlinked one.
  Tell(targets, PicturesChanged{true});
  return full;
}

}  // namespace

void SetDownloadNotify(bool on) { g_notify = on; }
bool DownloadNotify() { return g_notify; }

MatchTargets ProgramMatchTargets() {
  MatchTargets targets;
  targets.playlist = &ThePlaylistManager().PlayingList();
  targets.stores = &ReferenceStores::Instance();
  targets.notify = DownloadNotify();
  return targets;
}

AppliedFiles ApplyMatch(const TrackItem& track, const SongMatch& match, const DownloadOptions& options,
                        const MatchTargets& targets) {
  // A copy, so the caller's track is unchanged. The entry is still found because SameTrack
  // compares time_begin, package and path, which the new tags leave alone.
  TrackItem song = track;
  song.title = RemoveXmlUnsafe(match.title);
  song.artist = RemoveXmlUnsafe(match.artist);
  song.album = RemoveXmlUnsafe(match.album);
  AppliedFiles files;
  if (options.modify_info_after_download && targets.playlist) {
    targets.playlist->UpdateTags(song, false);
    Tell(targets, TagsDownloaded{});
  }
  const bool lrclib = match.source == MatchSource::kLrclib;
  // Which lyric form is used depends on the source: LRCLIB matches carry text, others carry a URL.
  // When the needed field is empty, no lyric file is stored.
  if (options.download_lyrics && !OnlineWorkCancelled()) {
    if (lrclib && !match.lyrics_text.empty()) files.lyrics = StoreLyricsText(song, match, targets);
    else if (!lrclib && !match.lrc.empty()) files.lyrics = StoreLyrics(song, match, targets);
  }
  // LRCLIB knows no pictures: the entry keeps the ones it has.
  if (lrclib) return files;
  // Cancellation is checked before each download, so a cancel that arrives between steps skips the
  // remaining ones.
  if (options.download_album_picture && !OnlineWorkCancelled())
    files.album_picture = StorePicture(PictureKind::kAlbum, song, match.album_pic, targets);
  if (options.download_artist_picture && !OnlineWorkCancelled())
    files.artist_picture = StorePicture(PictureKind::kArtist, song, match.artist_pic, targets);
  return files;
}

}  // namespace lyravox
