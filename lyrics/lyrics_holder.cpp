/*
 * Keeps the shared lyric document matched to the playing track. CurrentLyrics compares the track
 * with a stored copy under flag_. On a change it bumps generation_ and reloads the document
 * synchronously. If no file loaded and the track has embedded lyrics outside a package, it starts
 * a worker that reads the tags. The worker installs its result only while generation_ still
 * matches, so a reader that finishes after a track change is discarded. Notifications and the
 * missing handler run after flag_ is released.
 */
#include "lyrics/lyrics_holder.h"

#include <mutex>

#include "lyrics/embedded_content.h"

namespace lyravox {

LyricsHolder::LyricsHolder(Lyrics& document) : document_(document) {}

LyricsHolder::~LyricsHolder() { readers_.WaitAll(); }

LyricsHolder& LyricsHolder::Instance() {
  static LyricsHolder holder(Lyrics::Instance());
  return holder;
}

Lyrics& LyricsHolder::CurrentLyrics(const TrackItem* current) {
  TrackItem track;
  uint64_t generation = 0;
  bool loaded = false, read_tags = false, missing = false;
  {
    std::lock_guard lock(flag_);
    // With no track, the document is cleared once; later nullptr ticks find has_copy_ false and do
    // nothing.
    if (!current) {
      if (has_copy_) {
        has_copy_ = false;
        copy_ = TrackItem();
        ++generation_;
        document_.Clear();
      }
      return document_;
    }
    // An unchanged track returns at once, which keeps the per-tick call cheap.
    if (has_copy_ && SameTrack(copy_, *current)) return document_;
    copy_ = *current;
    has_copy_ = true;
    generation = ++generation_;
    track = copy_;
    document_.Clear();
    loaded = document_.LoadForTrack(track);
    // A missing report is left to the tag reader, which knows the outcome, so it is not made here
    // when a reader starts.
    read_tags = !loaded && (track.flag & kFlagEmbeddedLyrics) && track.package.empty();
    // This also covers a file that was read but has no stamps; the handler then receives
    // file_found true.
    missing = !read_tags && document_.StampCount() == 0;
  }
  // Messages and callbacks run without the flags: their receivers ask for the
  // lyrics again.
  if (loaded) NotifyLoaded();
  if (read_tags) StartTagReader(track, generation);
  if (missing) NotifyMissing(track, loaded);
  return document_;
}

void LyricsHolder::StartTagReader(const TrackItem& track, uint64_t generation) {
  readers_.Start([this, track, generation] {
    LyricsContent content;
    const bool read = ReadTagLyrics(track, content);
    int stamps = 0;
    {
      std::lock_guard lock(flag_);
      // The generation check catches both a new track and a ResetTrackCopy call made while the
      // tags were being read.
      if (!has_copy_ || generation_ != generation) return;  // the track changed meanwhile
      if (read) document_.Assign(std::move(content));
      stamps = document_.StampCount();
    }
    if (read) NotifyLoaded();
    // Tags that were read but contain no stamps are also reported as missing, with file_found
    // false.
    if (stamps == 0) NotifyMissing(track, false);
  });
}

void LyricsHolder::NotifyLoaded() {
  // Workers post: the window thread may be waiting for this holder's flag, or
  // for the worker itself at shutdown, and the event needs no answer.
  if (notify_) Events<LyricsLoaded>().Publish({});
}

void LyricsHolder::NotifyMissing(const TrackItem& track, bool file_found) {
  MissingLyricsHandler handler;
  {
    std::lock_guard lock(handler_mutex_);
    // The handler is copied under its mutex and called outside it, so the handler may replace
    // itself safely.
    handler = missing_handler_;
  }
  if (handler) handler(track, file_found);
}

void LyricsHolder::ResetTrackCopy() {
  std::lock_guard lock(flag_);
  has_copy_ = false;
  copy_ = TrackItem();
  // Bumping the generation also discards the result of any tag reader still running.
  ++generation_;
}

void LyricsHolder::SetMissingLyricsHandler(MissingLyricsHandler handler) {
  std::lock_guard lock(handler_mutex_);
  missing_handler_ = std::move(handler);
}

}  // namespace lyravox
