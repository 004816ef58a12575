#include "views/now_playing/media_controls.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "config/file_associations.h"
#include "config/options.h"
#include "lyrics/picture_holder.h"
#include "platform/text/encoding.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/now_playing/now_playing_text.h"
#include "views/program_windows.h"

namespace lyravox {

LoopStatus LoopStatusOfRepeat(int repeat) {
  switch (repeat) {
    case kRepeatAll: return LoopStatus::kPlaylist;
    case kRepeatOne: return LoopStatus::kTrack;
    default: return LoopStatus::kNone;
  }
}

int RepeatOfLoopStatus(LoopStatus loop) {
  switch (loop) {
    case LoopStatus::kPlaylist: return kRepeatAll;
    case LoopStatus::kTrack: return kRepeatOne;
    case LoopStatus::kNone: break;
  }
  return kRepeatOff;
}

double VolumeOfIndex(int index) { return std::clamp(index, 0, 100) / 100.0; }

int VolumeIndexOf(double volume) {
  if (!(volume > 0)) return 0;  // negative (MPRIS: means 0.0) and NaN
  if (volume >= 1) return 100;
  return static_cast<int>(std::lround(volume * 100));
}

std::optional<std::u16string> PathOfUri(std::u16string_view uri) {
  if (auto path = LocalPathFromFileUri(uri)) {
    if (!path->empty() && path->front() == u'/') return path;
    return std::nullopt;  // a drive path written on Windows names nothing here
  }
  // A caller's relative path would be read against our folder, not theirs.
  if (!uri.empty() && uri.front() == u'/') return std::u16string(uri);
  return std::nullopt;
}

std::string FileUrlOf(std::u16string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : U8(path)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

namespace {

// The holder's first picture that is a file of its own (not a member of an
// archive), else the cover read from the tags as the holder exported it.
std::u16string PictureHolderFile(const PlaylistEntry& entry) {
  // The picture linked to the entry, when it is a file of its own.
  if (!entry.picture.empty() && entry.picture.view().front() == u'/' && IsExistingFile(entry.picture)) return entry.picture;
  // Only what the holder has loaded for this track already: loading is the
  // info view's loader's work, off the window thread, and its PicturesChanged
  // brings the media controls back here.
  for (const std::u16string& source : PictureHolder::Instance().LoadedPictureSources(&entry)) {
    if (!source.empty() && source.front() == u'/' && IsExistingFile(source)) return source;
  }
  return PictureHolder::Instance().ExportedCover(&entry);
}

// Every MIME type a file can be opened as.
std::vector<std::string> OpenableMimeTypes() {
  std::set<std::string> types;
  for (const AssociationExtension& ext : AssociationExtensions())
    for (const char* mime : ext.mime_types) types.insert(mime);
  return {types.begin(), types.end()};
}

}  // namespace

MediaControls::MediaControls(OpenPath open_path, const std::string& bus_address)
    : open_path_(std::move(open_path)), picture_lookup_(&PictureHolderFile) {
  MediaBusCallbacks c;
  c.play = [this] { Play(); };
  c.pause = [this] { Pause(); };
  c.play_pause = [this] { PlayPause(); };
  c.stop = [this] { Stop(); };
  c.next = [this] { Next(); };
  c.previous = [this] { Previous(); };
  c.seek = [this](int64_t offset) { Seek(offset); };
  c.set_position = [this](const std::string& id, int64_t us) { SetPosition(id, us); };
  c.open_uri = [this](const std::u16string& uri) { return OpenUri(uri); };
  c.raise = [this] { Raise(); };
  c.quit = [this] { Quit(); };
  c.set_loop = [this](LoopStatus loop) { SetLoop(loop); };
  c.set_shuffle = [this](bool on) { SetShuffle(on); };
  c.set_volume = [this](double v) { SetVolume(v); };
  c.position_us = [this] { return PositionUs(); };
  bus_ = std::make_unique<MediaBus>(std::move(c), bus_address);
  bus_->SetSupportedMimeTypes(OpenableMimeTypes());
  subscriptions_.push_back(Hear(this, &MediaControls::OnEntryChanged));
  subscriptions_.push_back(Events<TagsDownloaded>().Subscribe([this](const TagsDownloaded&) { Refresh(); }));
  subscriptions_.push_back(Events<PlayerState>().Subscribe([this](const PlayerState&) { Refresh(); }));
  subscriptions_.push_back(Events<PlayerSwitching>().Subscribe([this](const PlayerSwitching&) { Refresh(); }));
  subscriptions_.push_back(Events<PicturesChanged>().Subscribe([this](const PicturesChanged&) { Refresh(); }));
}

MediaControls::~MediaControls() = default;

void MediaControls::OnEntryChanged(const EntryChanged&) {
  Refresh();
  PublishNowPlaying();
}

void MediaControls::Refresh() {
  // Looking the picture up may tell the base window that pictures changed,
  // which comes back here: the outer call then shows the newest state.
  if (refreshing_) {
    refresh_again_ = true;
    return;
  }
  refreshing_ = true;
  do {
    refresh_again_ = false;
    bus_->Update(CurrentState());
  } while (refresh_again_);
  refreshing_ = false;
}

void MediaControls::PublishNowPlaying() {
  if (!TheOptions().notify_msn) return;
  const std::optional<PlaylistEntry> entry = CurrentEntry();
  if (!entry) return;
  SendText(NowPlayingText(entry->title, entry->artist));
}

void MediaControls::ClearNowPlaying() {
  if (!TheOptions().notify_msn) return;
  SendText(ClearNowPlayingText());
}

void MediaControls::SetNowPlayingReceiver(std::function<void(const std::u16string&)> receiver) {
  receiver_ = std::move(receiver);
}

void MediaControls::SetPictureLookup(std::function<std::u16string(const PlaylistEntry&)> lookup) {
  picture_lookup_ = std::move(lookup);
}

void MediaControls::SendText(const std::u16string& text) {
  bus_->SendNowPlaying(text);
  if (receiver_) receiver_(text);
}

Playlist* MediaControls::PlayingList() {
  ProgramWindows& w = TheWindows();
  if (Playlist* list = Now().list) return list;
  return w.manager ? &w.manager->PlayingList() : nullptr;
}

std::optional<PlaylistEntry> MediaControls::CurrentEntry() {
  Playlist* list = PlayingList();
  if (!list) return std::nullopt;
  // As Playlist::CurrentIndex sees it, without making an entry current.
  return list->WithEntries([](const std::vector<ListedEntry*>& entries) -> std::optional<PlaylistEntry> {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if ((*it)->playing) return PlaylistEntry(**it);
    return std::nullopt;
  });
}

std::string MediaControls::TrackIdOf(const PlaylistEntry* entry) {
  if (!entry) {
    has_track_ = false;
    return {};
  }
  if (!has_track_ || !SameTrack(track_, *entry)) {
    track_ = *entry;
    has_track_ = true;
    ++track_number_;
  }
  return "/org/lyravox/track/" + std::to_string(track_number_);
}

MediaState MediaControls::CurrentState() {
  MediaState s;
  // Called on the desktop's requests as well as on the player's reports: the
  // state as it is now.
  NowPlayingChanged();
  const NowPlaying& now = Now();
  const bool have = TheWindows().playback != nullptr;
  Playlist* list = PlayingList();
  const bool has_entries = list && list->Count() > 0;
  const std::optional<PlaylistEntry> entry = CurrentEntry();
  bool open = false;
  int32_t length_ms = -1;
  if (have) {
    open = now.open;
    s.status = now.playing() ? PlaybackStatus::kPlaying
               : open        ? PlaybackStatus::kPaused
                             : PlaybackStatus::kStopped;
    s.loop = LoopStatusOfRepeat(now.repeat);
    s.shuffle = now.random;
    s.volume = now.mute ? 0.0 : VolumeOfIndex(now.volume);
    if (open) length_ms = now.length_ms;
  }
  s.track_id = TrackIdOf(entry ? &*entry : nullptr);
  if (entry) {
    if (length_ms <= 0) length_ms = entry->time;
    s.length_us = length_ms >= 0 ? int64_t{length_ms} * 1000 : -1;
    // A file without tags is shown by its name, as the lists show it.
    s.title = entry->title.empty() ? std::u16string(StemPart(entry->path)) : entry->title;
    s.artist = entry->artist;
    s.album = entry->album;
    if (picture_lookup_) {
      const std::u16string picture = picture_lookup_(*entry);
      if (!picture.empty()) s.art_url = FileUrlOf(picture);
    }
  }
  s.can_go_next = s.can_go_previous = s.can_play = s.can_pause = has_entries;
  s.can_seek = open && length_ms > 0 && now.stream.seekable;
  return s;
}

void MediaControls::Play() {
  // With an empty list the base window's play opens the file dialog; a
  // caller on the bus asked for no dialog.
  Playlist* list = PlayingList();
  if (list && list->Count() > 0) PostCommand(kCmdPlay);
}

void MediaControls::Pause() { PostCommand(kCmdPause); }

void MediaControls::PlayPause() {
  NowPlayingChanged();
  if (Now().playing()) PostCommand(kCmdPause);
  else Play();
}

void MediaControls::Stop() { PostCommand(kCmdStop); }
void MediaControls::Next() { PostCommand(kCmdNext); }
void MediaControls::Previous() { PostCommand(kCmdPrevious); }

void MediaControls::Seek(int64_t offset_us) {
  Refresh();
  const MediaState& s = bus_->State();
  if (!TheWindows().playback || !s.can_seek) return;
  const int64_t target = std::max<int64_t>(0, int64_t{Now().position_ms} * 1000 + offset_us);
  // Past the end is the next track.
  if (target > s.length_us) {
    Next();
    return;
  }
  Playback().Seek(static_cast<int32_t>(target / 1000));
  bus_->EmitSeeked(target);
}

void MediaControls::SetPosition(const std::string& track_id, int64_t position_us) {
  Refresh();
  const MediaState& s = bus_->State();
  // A request meant for the track before is stale.
  if (!TheWindows().playback || !s.can_seek || track_id != s.track_id) return;
  if (position_us < 0 || position_us > s.length_us) return;
  Playback().Seek(static_cast<int32_t>(position_us / 1000));
  bus_->EmitSeeked(position_us);
}

bool MediaControls::OpenUri(const std::u16string& uri) {
  const std::optional<std::u16string> path = PathOfUri(uri);
  if (!path || !open_path_) return false;
  // A track, not a folder: adding a folder reads it whole on the window
  // thread, and anyone on the session bus may ask.
  if (IsExistingFolder(*path)) return false;
  return open_path_(*path) >= 0;
}

void MediaControls::Raise() {
  if (TheWindows().show_all) TheWindows().show_all();
}

void MediaControls::Quit() { PostCommand(kCmdExit); }

void MediaControls::SetLoop(LoopStatus loop) {
  Playback().SetRepeat(RepeatOfLoopStatus(loop));
  Refresh();
}

void MediaControls::SetShuffle(bool on) {
  Playback().SetRandom(on);
  Refresh();
}

void MediaControls::SetVolume(double volume) {
  if (std::isnan(volume)) return;
  Playback().SetVolume(VolumeIndexOf(volume));
  Playback().SetMute(false);  // as the volume wheel does
  Refresh();
}

int64_t MediaControls::PositionUs() {
  NowPlayingChanged();
  const NowPlaying& now = Now();
  return now.open ? int64_t{now.position_ms} * 1000 : 0;
}

}  // namespace lyravox
