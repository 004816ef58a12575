#pragma once
// Keeps the lyric document filled for the current track: compares the current
// track with its copy of the last one, reloads on a change, and falls back to
// lyrics stored in the track's tags on a worker thread.
#include <atomic>
#include <functional>
#include <mutex>

#include "lyrics/lyrics.h"
#include "lyrics/worker_threads.h"
#include "media/track.h"
#include "platform/event_hub.h"
#include "platform/spin_flag.h"

namespace lyravox {

// The current track's lyric document was read.
struct LyricsLoaded {};

class LyricsHolder {
 public:
  // Called when the track's lyrics end up without any time stamp after the
  // file lookup and the tags (file_found: a lyric file was read). May run on a
  // worker thread.
  using MissingLyricsHandler = std::function<void(const TrackItem& track, bool file_found)>;

  explicit LyricsHolder(Lyrics& document);
  ~LyricsHolder();  // waits for its tag readers
  LyricsHolder(const LyricsHolder&) = delete;
  LyricsHolder& operator=(const LyricsHolder&) = delete;

  // The program's holder of Lyrics::Instance().
  static LyricsHolder& Instance();

  // Called on every display tick with the track selected for playing (nullptr
  // when none); reloads when it is another track than last time.
  Lyrics& CurrentLyrics(const TrackItem* current);

  // Forgets the copy so the next request reloads (after a download stored
  // lyrics or changed the track's tags).
  void ResetTrackCopy();

  void SetMissingLyricsHandler(MissingLyricsHandler handler);

  // On: every load publishes LyricsLoaded.
  void SetNotify(bool on) { notify_ = on; }

  // Waits for running tag readers.
  void WaitForReaders() { readers_.WaitAll(); }

 private:
  void StartTagReader(const TrackItem& track, uint64_t generation);
  void NotifyLoaded();
  void NotifyMissing(const TrackItem& track, bool file_found);

  Lyrics& document_;
  std::atomic<bool> notify_{false};
  SpinFlag flag_;  // always taken before the document's
  bool has_copy_ = false;
  TrackItem copy_;
  uint64_t generation_ = 0;  // changes with every new copy
  std::mutex handler_mutex_;
  MissingLyricsHandler missing_handler_;
  WorkerThreads readers_;
};

}  // namespace lyravox
