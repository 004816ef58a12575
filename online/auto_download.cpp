#include "online/auto_download.h"

#include "lyrics/lyrics.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/name_cleaning.h"
#include "lyrics/reference_stores.h"
#include "online/lyric_service.h"
#include "online/lyric_sources.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

AutoDownloader::AutoDownloader(Lyrics& document, std::function<MatchTargets()> targets)
    : document_(document), targets_(std::move(targets)) {}

AutoDownloader::~AutoDownloader() { workers_.WaitAll(); }

AutoDownloader& AutoDownloader::Instance() {
  // What the workers use is made first, so that it outlives them at exit.
  Lyrics& document = Lyrics::Instance();
  ThePlaylistManager();
  ReferenceStores::Instance();
  static AutoDownloader downloader(document, ProgramMatchTargets);
  return downloader;
}

bool MarkDownloadTried(Playlist& playlist, const TrackItem& track) {
  const bool marked = playlist.WithEntriesMutable([&track](std::vector<ListedEntry*>& entries) {
    for (ListedEntry* e : entries) {
      if (!SameTrack(*e, track)) continue;
      if (e->flag & kFlagLyricDownloadTried) return false;
      e->flag |= kFlagLyricDownloadTried;
      return true;
    }
    return false;
  });
  if (marked) playlist.SetModified(true);
  return marked;
}

bool AutoDownloader::OnMissingLyrics(const TrackItem& track, bool file_found) {
  if (file_found || !AutoDownloadEnabled() || OnlineWorkCancelled()) return false;
  if (track.flag & kFlagLyricDownloadTried) return false;
  // Without a source nothing is asked, and the entry keeps its chance.
  const LyricSources sources = CurrentLyricSources();
  if (!sources.Any()) return false;
  const MatchTargets targets = targets_();
  if (!targets.playlist || !MarkDownloadTried(*targets.playlist, track)) return false;
  // Only a document without stamps is cleared: a tag reader may report a
  // track just after another one has been loaded.
  if (document_.StampCount() == 0) document_.Clear();
  const DownloadOptions options = CurrentDownloadOptions();
  workers_.Start([this, track, targets, options, sources] {
    if (document_.StampCount() > 0) return;
    const SongQuery query{track.title, track.artist, track.album};
    const LyricLookup lookup = FindLyricMatches(query, track.time, sources, /*all_sources=*/false);
    // A miss, an instrumental answer and a failure all leave the entry marked.
    const auto match = ChooseLyricMatch(lookup, query, track.time);
    if (!match || OnlineWorkCancelled()) return;
    // ApplyMatch takes the match's texts through RemoveXmlUnsafe itself.
    ApplyMatch(track, *match, options, targets);
  });
  return true;
}

void InstallAutomaticDownload() {
  AutoDownloader& downloader = AutoDownloader::Instance();
  LyricsHolder::Instance().SetMissingLyricsHandler(
      [&downloader](const TrackItem& track, bool file_found) { downloader.OnMissingLyrics(track, file_found); });
}

void StopAutomaticDownload() {
  CancelOnlineWork();
  LyricsHolder::Instance().SetMissingLyricsHandler({});
  AutoDownloader::Instance().WaitForWorkers();
}

}  // namespace lyravox
