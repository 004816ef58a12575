#include "playback/engine_playback.h"

#include <chrono>
#include <thread>

#include "engine/player.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

EnginePlayback::EnginePlayback(Player& player, PlaylistManager* manager) : player_(player), manager_(manager) {}

NowPlaying EnginePlayback::Snapshot() {
  NowPlaying now;
  now.list = player_.playlist();
  if (now.list) {
    now.index = now.list->CurrentIndex();
    if (now.index >= 0) now.entry = now.list->CopyAt(now.index);
    if (!now.entry) now.index = -1;
  }
  now.open = player_.IsOpen();
  const bool playing = player_.IsPlaying();
  now.state = playing ? PlayState::kPlaying : now.open ? PlayState::kPaused : PlayState::kStopped;
  now.position_ms = player_.Position();
  now.length_ms = player_.Length();
  now.seek_pending = player_.HasPendingSeek();
  if (now.open) now.stream = player_.CurrentStreamInfo();
  now.volume = player_.Volume();
  now.mute = player_.Mute();
  now.random = player_.Random();
  now.repeat = player_.Repeat();
  return now;
}

void EnginePlayback::Play() {
  // With an empty list there is nothing to play (the windows ask for files instead).
  if (Playlist* list = player_.playlist(); list && list->Count() > 0) player_.Play();
}

void EnginePlayback::Pause() { player_.Pause(); }

void EnginePlayback::Stop(bool wait) {
  player_.Stop();
  // The player thread takes the stop on its next pass: ask again every 10 ms
  // until it has, but never hang the window on a player that does not answer.
  for (int i = 0; wait && i < 50 && player_.IsPlaying(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    player_.Stop();
  }
}

void EnginePlayback::Next() { player_.Next(true); }
void EnginePlayback::Previous() { player_.Previous(); }
void EnginePlayback::Seek(int32_t ms) { player_.Seek(ms); }
void EnginePlayback::SetVolume(int32_t volume) { player_.SetVolume(volume); }
void EnginePlayback::SetMute(bool on) { player_.SetMute(on); }
void EnginePlayback::SetRepeat(int32_t mode) { player_.SetRepeat(mode); }
void EnginePlayback::SetRandom(bool on) { player_.SetRandom(on); }

void EnginePlayback::PlayEntry(Playlist& list, int index) {
  if (index < 0 || index >= list.Count()) return;
  list.SetCurrent(index);
  if (!manager_) {
    if (&list == player_.playlist()) player_.PlayCurrent();
    return;
  }
  player_.SetPlaylist(&manager_->PlayingList());
  if (&list == &manager_->PlayingList()) player_.PlayCurrent();
}

void EnginePlayback::FollowPlayingList(bool resume) {
  if (!manager_) return;
  player_.SetPlaylist(&manager_->PlayingList());
  // A player that plays goes on with the new list's current entry.
  if (resume && player_.IsPlaying() && manager_->PlayingList().Count() > 0) player_.PlayCurrent();
}

}  // namespace lyravox
