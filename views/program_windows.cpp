#include "views/program_windows.h"

#include "gui/gui_tick.h"

namespace lyravox {

namespace {

// Stands in while no playback is set (windows made before it, tests of
// layout): nothing plays and commands do nothing.
class IdlePlayback : public PlaybackControl {
 public:
  NowPlaying Snapshot() override { return {}; }
  void Play() override {}
  void Pause() override {}
  void Stop(bool) override {}
  void Next() override {}
  void Previous() override {}
  void Seek(int32_t) override {}
  void SetVolume(int32_t) override {}
  void SetMute(bool) override {}
  void SetRepeat(int32_t) override {}
  void SetRandom(bool) override {}
  void PlayEntry(Playlist&, int) override {}
  void FollowPlayingList(bool) override {}
};

struct SnapshotCache {
  NowPlaying now;
  PlaybackControl* source = nullptr;
  uint64_t tick = 0;
  bool stale = true;
};

SnapshotCache& Cache() {
  static SnapshotCache cache;
  return cache;
}

PlaybackControl& Current() {
  static IdlePlayback idle;
  return TheWindows().playback ? *TheWindows().playback : idle;
}

}  // namespace

ProgramWindows& TheWindows() {
  static ProgramWindows windows;
  return windows;
}

PlaybackControl& Playback() {
  NowPlayingChanged();
  // What the command changes shows on the next tick.
  WakeGuiTick();
  return Current();
}

const NowPlaying& Now() {
  SnapshotCache& c = Cache();
  // Within a tick every window reads the same snapshot; outside ticks (input,
  // messages) the state as it is.
  if (c.stale || !InGuiTick() || c.tick != GuiTickRuns() || c.source != TheWindows().playback) {
    c.now = Current().Snapshot();
    c.source = TheWindows().playback;
    c.tick = GuiTickRuns();
    c.stale = false;
  }
  return c.now;
}

void NowPlayingChanged() { Cache().stale = true; }

void PostCommand(intptr_t command) { Events<ProgramCommand>().Post({command}); }

void WheelVolume(int delta) {
  NowPlayingChanged();
  const int32_t volume = Now().volume;
  PlaybackControl& playback = Playback();
  playback.SetVolume(volume + delta / 120 * 4);  // the player clamps to 0..100
  playback.SetMute(false);
  PlayerSettingsChanged();
}

void PlayerSettingsChanged() {
  if (TheWindows().player_settings_changed) TheWindows().player_settings_changed();
}

}  // namespace lyravox
