#pragma once
// The automatic download: when the current track ends up without timed lyrics
// after the local lookup and its tags, the lyric sources are asked once per
// playlist entry (the service first, then LRCLIB), and the chosen match is
// applied on a worker thread.
#include <functional>
#include <string>

#include "lyrics/worker_threads.h"
#include "media/track.h"
#include "online/apply_match.h"

namespace lyravox {

class Lyrics;

class AutoDownloader {
 public:
  // document: the lyric document cleared before the request and checked on the
  // worker; targets: asked at every start (the list being played may change).
  AutoDownloader(Lyrics& document, std::function<MatchTargets()> targets);
  ~AutoDownloader();  // waits for its workers
  AutoDownloader(const AutoDownloader&) = delete;
  AutoDownloader& operator=(const AutoDownloader&) = delete;

  // The program's downloader (lyric document, list being played, reference
  // stores, notify window).
  static AutoDownloader& Instance();

  // The lyric holder's missing-lyrics handler: starts a download unless a
  // lyric file was found, the option is off, no lyric source is set or the
  // track's entry was tried before. True when a download was started. The
  // entry is marked as tried (and its list as modified) before the worker runs.
  bool OnMissingLyrics(const TrackItem& track, bool file_found);

  void WaitForWorkers() { workers_.WaitAll(); }

 private:
  Lyrics& document_;
  std::function<MatchTargets()> targets_;
  WorkerThreads workers_;
};

// Registers the program's downloader with the program's lyric holder (start-up).
void InstallAutomaticDownload();
// Shutdown: running downloads give up, the handler is removed and the workers
// are waited for.
void StopAutomaticDownload();

// Marks the track's entry in the list as tried; false when the list has no
// such entry or it carries the mark already.
bool MarkDownloadTried(Playlist& playlist, const TrackItem& track);

}  // namespace lyravox
