#pragma once
// The player as desktops see it: MediaControls keeps the MPRIS2 service
// (platform/ui/media_bus.h) showing the player and the current entry of the
// playing list, carries out what callers on the bus ask for, and publishes
// the now-playing texts (now_playing_text.h) as the NowPlaying signal while the
// option notify_msn is on.
//
// Transport requests become the base window's commands (PostCommand), so they
// run exactly like the tray's and the hotkeys'; seeks, volume, shuffle and
// repeat are set on the player directly (its setters are the windows' own and
// the windows read them back from the player).
//
// Wiring at start-up (user-interface thread, after TheWindows() has the
// playback and the manager):
//
//   auto controls = std::make_unique<MediaControls>(
//       [](const std::u16string& path) { return <add and play path as a
//           forwarded file>; });   // the played index, negative on failure
//   controls->Refresh();
//
// - It follows the player like the main window, for as long as it lives:
//   EntryChanged, TagsDownloaded, PlayerState and PlayerSwitching refresh
//   what the bus shows, PicturesChanged the picture; EntryChanged also
//   publishes the now-playing text.
// - After the windows change volume, mute, shuffle or repeat, call Refresh()
//   (it is cheap when nothing changed, so the GUI tick may call it).
// - At shutdown, after the windows are destroyed: ClearNowPlaying(), then
//   destroy the object (which leaves the bus).
//
// Without a session bus the program runs on; the bus says so once on
// standard error.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/track.h"
#include "platform/ui/media_bus.h"
#include "views/program_events.h"

namespace lyravox {

class Playlist;

// The mappings between the player's values and MPRIS's.
LoopStatus LoopStatusOfRepeat(int repeat);  // 0 None, 1 Playlist, 2 Track
int RepeatOfLoopStatus(LoopStatus loop);
double VolumeOfIndex(int index);    // 0..100 -> 0.0..1.0
int VolumeIndexOf(double volume);   // rounded, clamped to 0..100
// The local path a URI given to OpenUri names: a file: URI or an absolute
// path; nothing for anything else (other schemes, relative paths).
std::optional<std::u16string> PathOfUri(std::u16string_view uri);
// "file://" + the path's UTF-8 bytes, escaped where a URL needs it.
std::string FileUrlOf(std::u16string_view path);

class MediaControls {
 public:
  // Adds and plays a path like a file forwarded by a second instance; returns
  // the index played, negative when it could not.
  using OpenPath = std::function<int(const std::u16string& path)>;

  // bus_address: empty for the session bus (tests give a private bus's).
  explicit MediaControls(OpenPath open_path, const std::string& bus_address = {});
  ~MediaControls();
  MediaControls(const MediaControls&) = delete;
  MediaControls& operator=(const MediaControls&) = delete;

  // The current entry is another one: the bus and the now-playing text follow.
  void OnEntryChanged(const EntryChanged&);
  // Shows the current state on the bus; emits only what changed.
  void Refresh();

  // The now-playing texts: nothing while notify_msn is off; Publish sends
  // nothing without a current entry.
  void PublishNowPlaying();
  void ClearNowPlaying();
  // Also hands every sent text to receiver (tests; none by default).
  void SetNowPlayingReceiver(std::function<void(const std::u16string&)> receiver);

  // The picture file shown for an entry (empty: none). By default the
  // picture holder's first picture that is a file of its own on disk.
  void SetPictureLookup(std::function<std::u16string(const PlaylistEntry&)> lookup);

  // What callers on the bus ask for, as the bus delivers it.
  void Play();
  void Pause();
  void PlayPause();
  void Stop();
  void Next();
  void Previous();
  void Seek(int64_t offset_us);
  void SetPosition(const std::string& track_id, int64_t position_us);
  bool OpenUri(const std::u16string& uri);
  void Raise();
  void Quit();
  void SetLoop(LoopStatus loop);
  void SetShuffle(bool on);
  void SetVolume(double volume);
  int64_t PositionUs();

  // The state as it stands now (what Refresh shows).
  MediaState CurrentState();
  MediaBus& bus() { return *bus_; }

 private:
  Playlist* PlayingList();
  std::optional<PlaylistEntry> CurrentEntry();
  // The id of the current track: a new one each time another track becomes current.
  std::string TrackIdOf(const PlaylistEntry* entry);
  void SendText(const std::u16string& text);

  OpenPath open_path_;
  std::function<void(const std::u16string&)> receiver_;
  std::function<std::u16string(const PlaylistEntry&)> picture_lookup_;
  std::unique_ptr<MediaBus> bus_;
  bool has_track_ = false;
  TrackItem track_;
  uint64_t track_number_ = 0;
  bool refreshing_ = false;
  bool refresh_again_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace lyravox
