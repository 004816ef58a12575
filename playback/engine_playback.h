#pragma once
// The windows' playback control over the engine: the player and the manager's
// played list. The only place that finds the current entry for the windows.
#include "playback/playback_control.h"

namespace lyravox {

class Player;
class PlaylistManager;

class EnginePlayback : public PlaybackControl {
 public:
  // manager: where the played list is (null: the player's list stays as set).
  EnginePlayback(Player& player, PlaylistManager* manager);

  NowPlaying Snapshot() override;
  void Play() override;
  void Pause() override;
  void Stop(bool wait) override;
  void Next() override;
  void Previous() override;
  void Seek(int32_t ms) override;
  void SetVolume(int32_t volume) override;
  void SetMute(bool on) override;
  void SetRepeat(int32_t mode) override;
  void SetRandom(bool on) override;
  void PlayEntry(Playlist& list, int index) override;
  void FollowPlayingList(bool resume) override;

 private:
  Player& player_;
  PlaylistManager* manager_;
};

}  // namespace lyravox
