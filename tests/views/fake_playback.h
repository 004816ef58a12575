#pragma once
// Playback for window tests without a player thread or a sound file: the
// snapshot is whatever the test sets, a playing position moves with the
// simulated clock, and the commands are recorded (volume, mute, repeat,
// random and seeks also change the snapshot, as the player's would).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "playback/playback_control.h"
#include "playlist/playlist.h"

namespace lyravox::test {

class FakePlayback : public PlaybackControl {
 public:
  explicit FakePlayback(SimulatedClock* clock = nullptr) : clock_(clock) {}

  // Plays from position_ms (open, length as given), the clock moving it on.
  void StartPlaying(int32_t position_ms, int32_t length_ms) {
    now.open = true;
    now.state = PlayState::kPlaying;
    now.length_ms = length_ms;
    SetPosition(position_ms);
  }
  void SetPosition(int32_t ms) {
    now.position_ms = ms;
    started_us_ = clock_ ? clock_->NowUs() : 0;
  }

  NowPlaying Snapshot() override {
    NowPlaying s = now;
    if (s.list) {
      s.index = s.list->CurrentIndex();
      s.entry = s.index >= 0 ? s.list->CopyAt(s.index) : std::nullopt;
      if (!s.entry) s.index = -1;
    }
    if (clock_ && s.playing()) s.position_ms += static_cast<int32_t>((clock_->NowUs() - started_us_) / 1000);
    ++snapshots;
    return s;
  }
  void Play() override { commands.push_back("play"); }
  void Pause() override { commands.push_back("pause"); }
  void Stop(bool wait) override { commands.push_back(wait ? "stop-wait" : "stop"); }
  void Next() override { commands.push_back("next"); }
  void Previous() override { commands.push_back("previous"); }
  void Seek(int32_t ms) override {
    commands.push_back("seek " + std::to_string(ms));
    SetPosition(ms);
  }
  void SetVolume(int32_t volume) override { now.volume = std::clamp(volume, 0, 100); }
  void SetMute(bool on) override { now.mute = on; }
  void SetRepeat(int32_t mode) override { now.repeat = mode; }
  void SetRandom(bool on) override { now.random = on; }
  void PlayEntry(Playlist& list, int index) override {
    list.SetCurrent(index);
    commands.push_back("play entry " + std::to_string(index));
  }
  void FollowPlayingList(bool resume) override { commands.push_back(resume ? "follow-resume" : "follow"); }

  NowPlaying now;
  std::vector<std::string> commands;
  int snapshots = 0;

 private:
  SimulatedClock* clock_;
  int64_t started_us_ = 0;
};

}  // namespace lyravox::test
