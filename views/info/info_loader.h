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

// Nothing to show yet: no track, no lyric line, no picture.
std::shared_ptr<const InfoContent> EmptyInfoContent();

class InfoLoader {
 public:
  InfoLoader();
  ~InfoLoader();  // waits for the worker
  InfoLoader(const InfoLoader&) = delete;
  InfoLoader& operator=(const InfoLoader&) = delete;

  // The track selected for playing now (every tick; cheap when unchanged).
  // renew: the track's record changed (its links), so take it and look again.
  void Request(const TrackItem* track, bool renew = false);
  // Look again although the track is the same: lyrics or pictures changed.
  void Refresh();
  // The view is hidden: no looks (not even the periodic one) until the next
  // Request, which looks again whatever it asks for. The lyric and picture
  // holders keep one track; a hidden view's loader asking for its last track
  // (or none) would take them from the shown view's, whose loader asks back
  // when told, for ever. A new loader starts suspended.
  void Suspend();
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
  bool suspended_ = true;  // no looks until the next request
  std::optional<TrackItem> requested_;
  std::vector<std::function<void()>> tasks_;
  std::shared_ptr<const InfoContent> latest_;
  uint64_t serial_ = 0;
  // The worker's own view of what it last handed over.
  int last_stamps_ = -1, last_pictures_ = -1;
  std::thread thread_;
};

}  // namespace lyravox
