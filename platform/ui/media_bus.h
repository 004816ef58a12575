#pragma once
// The player on the D-Bus session bus: the MPRIS2 service
// "org.mpris.MediaPlayer2.lyravox" at /org/mpris/MediaPlayer2, through which
// desktop widgets, media keys and playerctl see and drive the player, and the
// now-playing signal NowPlaying(s) of org.lyravox.NowPlaying1 on
// /org/lyravox/NowPlaying.
//
// The program hands over what the service shows as a plain MediaState and gets
// what callers ask for through MediaBusCallbacks; the service itself decides
// nothing. Update emits PropertiesChanged for what differs from the last state
// (D-Bus adaptors emit nothing by themselves); Position is read through a
// callback on every Get, and Seeked goes out only when EmitSeeked is called.
//
// Everything runs on the user-interface thread: D-Bus calls are delivered in
// Qt's loop (platform/ui/ui_loop.h) and the callbacks run there. Without a
// session bus (or when the name is taken) the program runs without this piece
// and says so once on standard error; every operation is then a no-op.
// No Qt types here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

enum class PlaybackStatus { kStopped, kPlaying, kPaused };
// The player's repeat modes 0, 1, 2 are None, Playlist, Track.
enum class LoopStatus { kNone, kPlaylist, kTrack };

std::string_view PlaybackStatusName(PlaybackStatus status);  // "Playing", "Paused", "Stopped"
std::string_view LoopStatusName(LoopStatus loop);            // "None", "Playlist", "Track"
// The loop status named (exactly as MPRIS spells it); false for other names.
bool ParseLoopStatus(std::string_view name, LoopStatus* loop);

// MPRIS's track id for "no track".
inline constexpr char kNoTrackId[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

struct MediaState {
  PlaybackStatus status = PlaybackStatus::kStopped;
  LoopStatus loop = LoopStatus::kNone;
  bool shuffle = false;
  double volume = 0.0;  // 0.0 - 1.0

  // The current track. track_id is a D-Bus object path, empty when there is
  // no track (then only the id kNoTrackId is shown).
  std::string track_id;
  int64_t length_us = -1;  // -1: unknown (left out of the metadata)
  std::u16string title;
  std::u16string artist;  // empty: left out
  std::u16string album;   // empty: left out
  std::string art_url;    // "file:///..."; empty: left out

  bool can_go_next = false;
  bool can_go_previous = false;
  bool can_play = false;
  bool can_pause = false;
  bool can_seek = false;

  bool operator==(const MediaState&) const = default;
};

// What callers on the bus ask for. A missing callback ignores the request.
struct MediaBusCallbacks {
  std::function<void()> play;
  std::function<void()> pause;
  std::function<void()> play_pause;
  std::function<void()> stop;
  std::function<void()> next;
  std::function<void()> previous;
  std::function<void(int64_t offset_us)> seek;
  std::function<void(const std::string& track_id, int64_t position_us)> set_position;
  // False refuses the URI: the caller gets an error reply.
  std::function<bool(const std::u16string& uri)> open_uri;
  std::function<void()> raise;
  std::function<void()> quit;
  std::function<void(LoopStatus loop)> set_loop;
  std::function<void(bool on)> set_shuffle;
  std::function<void(double volume)> set_volume;  // as sent: the program clamps
  // The playing position in µs, read on every Get of Position.
  std::function<int64_t()> position_us;
};

class MediaBus {
 public:
  static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.lyravox";

  // Connects to the session bus (bus_address empty) or to the bus at
  // bus_address (tests run a private one), exports the service and asks for
  // its name. Call on the user-interface thread.
  explicit MediaBus(MediaBusCallbacks callbacks, const std::string& bus_address = {});
  ~MediaBus();
  MediaBus(const MediaBus&) = delete;
  MediaBus& operator=(const MediaBus&) = delete;

  // Whether the bus was reached; false makes every operation a no-op.
  bool Connected() const;
  // Whether the service name is ours yet (the request is answered in the loop).
  bool NameOwned() const;

  // The MIME types OpenUri takes (SupportedMimeTypes).
  void SetSupportedMimeTypes(std::vector<std::string> types);

  // Shows state; PropertiesChanged carries what differs from the last one.
  void Update(const MediaState& state);
  const MediaState& State() const;
  // Tells listeners that the position jumped (a seek) to position_us.
  void EmitSeeked(int64_t position_us);

  // Emits NowPlaying(text) on /org/lyravox/NowPlaying.
  void SendNowPlaying(std::u16string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lyravox
