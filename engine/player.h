#pragma once
// The transport: one player thread driving two media graphs. Windows leave a
// command in a one-slot mailbox, set a pending seek, or change volume, mute,
// random and repeat directly, and read position and length through cheap
// queries. The thread polls the playing graph, prepares the next track in the
// other graph for gapless playback, switches tracks and carries out commands,
// and, while the program listens, sends what happened as the events of
// engine/player_events.h.
//
// Every track plays to its last sample: a cut (CUE track) gives its graph a
// stop position, so its run ends there like a whole file's, and the switch
// 157 ms ahead of the end comes only once the current run's source has ended
// (what follows then queues right after its last frame) or when the next cut
// continues the same stream; otherwise the track plays out first. A paused
// player never advances. Entries that will not open are walked over one step
// per pass of the thread (the mailbox is served between steps, and a command
// ends the walk), at most one lap of the list; repeat one stops on such an
// entry.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/audio_graph.h"
#include "engine/player_events.h"
#include "media/track.h"
#include "platform/clock.h"
#include "platform/spin_flag.h"

namespace lyravox {

class Playlist;

class Player {
 public:
  enum Command : int32_t {
    kNone = 0,
    kPlay = 1,
    kPause = 2,
    kPrevious = 3,
    kNext = 4,
    kStop = 5,
    kPlayCurrent = 10,
  };

  Player(Clock& clock, AudioOutput& output);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The process-wide player on the real clock and the default sound output.
  static Player& Instance();

  // The list the player plays from (the playlist manager's playing list). May
  // change while the thread runs: the manager's playing slot moves when
  // another list is played.
  void SetPlaylist(Playlist* list) { list_ = list; }
  Playlist* playlist() const { return list_; }

  // Commands: each only fills the mailbox (the last writer wins).
  void Play() { Post(kPlay); }
  void Pause() { Post(kPause); }
  void Previous() { Post(kPrevious); }
  void Next(bool forced) { Post(kNext, forced); }
  void Stop() { Post(kStop); }
  void PlayCurrent() { Post(kPlayCurrent); }

  void SetRandom(bool on) { random_ = on; }
  bool Random() const { return random_; }
  void SetRepeat(int32_t mode) { repeat_ = (mode >= 0 && mode <= 2) ? mode : 0; }
  int32_t Repeat() const { return repeat_; }
  void SetMute(bool on);
  bool Mute() const { return mute_; }
  void SetVolume(int32_t index);
  int32_t Volume() const { return volume_; }
  void SetGapless(bool on) { gapless_ = on; }
  bool Gapless() const { return gapless_; }
  // On: the player thread sends EntryChanged, PlayerState and
  // PlayerSwitching, waiting for the window thread to hear each.
  void SetNotify(bool on) { notify_ = on; }

  // A target in ms from the track's start; negative targets are ignored.
  void Seek(int32_t ms);
  bool HasPendingSeek() const { return pending_seek_ >= 0; }

  bool IsOpen();
  bool IsPlaying();
  int32_t Position();
  int32_t Length();
  int64_t PositionTime();
  int64_t LengthTime();
  StreamInfo CurrentStreamInfo();

  void StartThread();
  // Ends the thread and closes both graphs. Safe from the user-interface thread
  // while the player thread waits for a notification to be handled.
  void StopThread();

  // Observation for tests, benchmarks and the command line.
  AudioGraph& graph_a() { return a_; }
  AudioGraph& graph_b() { return b_; }
  AudioGraph* current_graph() const { return current_; }
  // True while nothing is open, no command waits and no walk over dead
  // entries goes on: playback has ended.
  bool Idle() const { return idle_; }
  int64_t Wakeups() const { return wakeups_; }

 private:
  // The walk over entries that will not open, one step per pass of the
  // thread so that the mailbox is served between steps: kAdvance asks the
  // list for the entry after the current one, kRetry tries walk_entry_ (known
  // dead) again once the clock reaches walk_retry_at_us_.
  enum class Walk { kNone, kAdvance, kRetry };

  void Post(int32_t command, bool flag = false);
  void ThreadMain();
  int32_t Poll();
  bool HandOffReady();
  void PrepareNext();
  void DropPrepared();
  void RunCommand(int32_t command, bool flag);
  void SeekTo(int32_t ms);
  bool OpenEntry(AudioGraph* g, const PlaylistEntry& entry);
  void OpenCurrentEntry(bool advance_on_failure);
  void DoPlay();
  void DoPause();
  void DoStop();
  void DoAdvance(bool forced, bool in_walk = false);
  void HandOff(const PlaylistEntry& entry, bool forced);
  void DoPrevious();
  void DoPlayCurrent();
  // ended: the current track was played to its end (or its source ended), so
  // its last frames are kept ahead of what follows in the same file.
  void SwitchTo(const PlaylistEntry& entry, bool ended);
  void SetCurrentTrack(const PlaylistEntry& entry);
  void CloseOther();
  void StartFresh(bool forced);
  void EntryFailed();
  void WalkStep();
  void RetryDeadEntry();
  AudioGraph* Other(AudioGraph* g) { return g == &a_ ? &b_ : &a_; }
  template <typename Event>
  void Notify();
  int32_t CurrentVolume() const { return VolumeFor(volume_, mute_); }

  Clock& clock_;
  std::atomic<Playlist*> list_{nullptr};

  std::atomic<bool> random_{false};
  std::atomic<int32_t> repeat_{0};
  std::atomic<bool> mute_{false};
  std::atomic<int32_t> volume_{88};
  std::atomic<bool> gapless_{true};
  std::atomic<bool> notify_{false};

  // Mailbox.
  std::atomic<int32_t> command_{0};
  std::atomic<int32_t> command_arg_{0};
  std::atomic<bool> command_flag_{false};
  std::atomic<int32_t> pending_seek_{-1};
  std::mutex wake_lock_;
  ClockSignal wake_;

  SpinFlag spin_;
  std::atomic<bool> running_{false};
  std::atomic<bool> thread_done_{true};
  std::thread thread_;

  AudioGraph a_, b_;
  std::atomic<AudioGraph*> current_{nullptr};
  AudioGraph* prepared_ = nullptr;
  PlaylistEntry current_track_;
  PlaylistEntry next_track_;
  // current_track_'s cut, readable by the queries of other threads
  std::atomic<int32_t> time_begin_{-1};
  std::atomic<int32_t> time_end_{-1};

  // The walk (player thread only).
  Walk walk_ = Walk::kNone;
  bool walk_forced_ = false;  // the walk began with the user's Next
  int walk_tried_ = 0;        // entries found dead since it began
  int64_t walk_retry_at_us_ = 0;
  PlaylistEntry walk_entry_;

  std::atomic<bool> idle_{true};
  std::atomic<int64_t> wakeups_{0};
};

}  // namespace lyravox
