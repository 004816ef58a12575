#pragma once
// Keeps the picture set filled for the current track: compares the current
// track with its copy of the last one, searches again on a change, and reads
// pictures stored in the track's tags on a worker thread when nothing else
// was found.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/picture_set.h"
#include "lyrics/reference_stores.h"
#include "lyrics/worker_threads.h"
#include "media/track.h"
#include "platform/event_hub.h"
#include "platform/spin_flag.h"

namespace lyravox {

// The current track's pictures changed: found again, or (downloaded) one
// fetched from the lyric service was stored for it.
struct PicturesChanged {
  bool downloaded = false;
};

class PictureHolder {
 public:
  explicit PictureHolder(ReferenceStores& stores);
  ~PictureHolder();  // waits for its tag readers
  PictureHolder(const PictureHolder&) = delete;
  PictureHolder& operator=(const PictureHolder&) = delete;

  // The program's holder (with the program's reference stores).
  static PictureHolder& Instance();

  // Called on every display tick with the track selected for playing (nullptr
  // when none); searches again when it is another track than last time.
  const PictureSet& CurrentPictures(const TrackItem* current);
  // The same, copied while the holder is locked: for callers on other threads
  // than the one that asks every tick (the set changes under a bare reference).
  struct Copies {
    std::vector<Surface> pictures;
    std::vector<std::u16string> sources;
  };
  Copies CurrentPictureCopies(const TrackItem* current);
  // Only where the pictures came from (file paths, or a tag's name), as far as
  // they are loaded for current already; never loads (empty for another track).
  std::vector<std::u16string> LoadedPictureSources(const TrackItem* current);

  // Forgets the copy so the next request searches again (after a download or a
  // change of the display options).
  void ResetTrackCopy();

  // On: PicturesChanged is published after every reload and when a tag
  // reader starts and ends.
  void SetNotify(bool on) { notify_ = on; }

  void WaitForReaders() { readers_.WaitAll(); }

  // Where the current track's cover read from its tags is also written as a
  // file, for the desktop's media controls (which take a picture by URL):
  // "lyravox-cover-<n>.<type>" in folder, removed when the track changes, when the
  // folder is set again (none: nothing written) and when the holder goes.
  // Setting a folder also removes covers an earlier run left there.
  void SetCoverFolder(std::optional<std::filesystem::path> folder);
  // That file for current, once written; empty otherwise.
  std::u16string ExportedCover(const TrackItem* current);

 private:
  void StartTagReader(const TrackItem& track, uint64_t generation);
  void Notify();
  // Removes the exported cover file (under flag_).
  void RemoveCoverLocked();

  ReferenceStores& stores_;
  SpinFlag flag_;
  bool has_copy_ = false;
  TrackItem copy_;
  uint64_t generation_ = 0;
  PictureSet set_;
  std::optional<std::filesystem::path> cover_folder_;
  std::filesystem::path cover_file_;  // for the copy's generation
  std::atomic<bool> notify_{false};
  WorkerThreads readers_;
};

}  // namespace lyravox
