#pragma once
// What the windows may ask of playback, and what they read of it: one
// snapshot of the playing state, taken once per tick, and a handful of
// commands. The windows never reach the player itself, so a test can stand a
// fake in for it and the engine can change behind this line.
#include <cstdint>
#include <optional>

#include "engine/stream_info.h"
#include "media/track.h"

namespace lyravox {

class Playlist;

enum class PlayState { kStopped, kPaused, kPlaying };

struct NowPlaying {
  // The played list (null: none) and its current entry (-1 and empty: none).
  Playlist* list = nullptr;
  int index = -1;
  std::optional<PlaylistEntry> entry;
  // A track is open (playing or paused).
  bool open = false;
  PlayState state = PlayState::kStopped;
  int32_t position_ms = 0;
  int32_t length_ms = -1;
  // A seek was asked for and the player has not taken it yet: the position
  // above still is the old one.
  bool seek_pending = false;
  StreamInfo stream;  // the open track's format; empty while nothing is open
  int32_t volume = 88;
  bool mute = false;
  bool random = false;
  int32_t repeat = 0;  // 0 off, 1 the whole list, 2 one track

  bool playing() const { return state == PlayState::kPlaying; }
};

class PlaybackControl {
 public:
  virtual ~PlaybackControl() = default;

  // The playing state as it is now (any thread may ask; the windows ask once
  // per tick).
  virtual NowPlaying Snapshot() = 0;

  virtual void Play() = 0;
  virtual void Pause() = 0;
  // wait: returns once the player has stopped (at most half a second), for a
  // caller that is about to move or remove the file it played.
  virtual void Stop(bool wait = false) = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  // A target in ms from the track's start.
  virtual void Seek(int32_t ms) = 0;
  // 0..100; the player clamps.
  virtual void SetVolume(int32_t volume) = 0;
  virtual void SetMute(bool on) = 0;
  virtual void SetRepeat(int32_t mode) = 0;
  virtual void SetRandom(bool on) = 0;
  // Makes entry index of list its current one; when list is the played list
  // it plays from there.
  virtual void PlayEntry(Playlist& list, int index) = 0;
  // The played list changed (another one is played, or it was deleted): the
  // player follows, and one that played goes on with the new list's current
  // entry when resume is set.
  virtual void FollowPlayingList(bool resume) = 0;
};

}  // namespace lyravox
