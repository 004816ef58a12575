#pragma once
// Fills the info views off the window thread. Looking up and parsing a lyric
// file (which may hold hundreds of thousands of stamps) and decoding pictures
// take far longer than a tick, so a worker asks the lyric and picture holders
// for the track and hands the views a finished copy: a lyric document of their
// own and the decoded pictures. The window thread only swaps pointers.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gfx/surface.h"
#include "lyrics/lyrics.h"
#include "media/track.h"

namespace lyravox {

// What the views show for one track.
struct InfoContent {
  std::optional<TrackItem> track;  // none: no track is selected for playing
  std::shared_ptr<Lyrics> lyrics;  // never null
  std::vector<Surface> pictures;   // at most two, 256 pixels on the longer side
  uint64_t serial = 0;             // grows with every hand-over
};

class InfoLoader {
 public:
  InfoLoader();
  ~InfoLoader();  // waits for the worker
  InfoLoader(const InfoLoader&) = delete;
  InfoLoader& operator=(const InfoLoader&) = delete;

  // The track selected for playing now (every tick of a shown view; cheap
  // when unchanged). renew: the track's record changed (its links), so take
  // it and look again.
  void Request(const TrackItem* track, bool renew = false);
  // The view is hidden: the holders are left alone until the next Request.
  // They keep one track for every reader, so a hidden view still asking for
  // its old track (or none) would make them load over and over against the
  // shown views and the desktop's media controls.
  void Suspend();
  // Look again although the track is the same: lyrics or pictures changed.
  void Refresh();
  // Runs work that touches the lyric document or the holders on the worker,
  // before its next look: they may be busy loading for a long while, and the
  // window thread never waits for them.
  void Post(std::function<void()> task);
  // The latest content when it is newer than `serial`; null otherwise.
  std::shared_ptr<const InfoContent> TakeNewer(uint64_t serial);
  // Waits until the worker has handled every request so far (tests, benchmarks).
  void WaitIdle();

 private:
  void Run();
  void Load(const std::optional<TrackItem>& track, bool announce);

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool running_ = true;
  bool pending_ = false;   // a request waits for the worker
  bool busy_ = false;      // the worker is loading
  bool forced_ = false;    // publish even when nothing seems changed
  bool active_ = false;    // a shown view asks (Request since the last Suspend)
  std::optional<TrackItem> requested_;
  std::vector<std::function<void()>> tasks_;
  std::shared_ptr<const InfoContent> latest_;
  uint64_t serial_ = 0;
  // The worker's own view of what it last handed over.
  int last_stamps_ = -1, last_pictures_ = -1;
  std::thread thread_;
};

}  // namespace lyravox
