#include "app/application.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

#include "app/configuration_wiring.h"
#include "config/association_icons.h"
#include "config/configuration.h"
#include "config/data_folder.h"
#include "config/options.h"
#include "config/player_settings.h"
#include "engine/audio_graph.h"
#include "engine/player.h"
#include "engine/source_route.h"
#include "gfx/icon_png.h"
#include "io/xml_document.h"
#include "lyrics/lyrics.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "lyrics/reference_stores.h"
#include "online/apply_match.h"
#include "online/online_services.h"
#include "online/usage_log.h"
#include "platform/clock.h"
#include "platform/fs/paths.h"
#include "platform/ipc/single_instance.h"
#include "playlist/duration_scan.h"
#include "playlist/file_add_worker.h"
#include "playlist/file_adder.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

void ConnectPlayerSettings(Player& player) {
  PlayerSettingsLink link;
  link.apply = [&player](const PlayerSettings& s) {
    player.SetVolume(s.volume);
    player.SetMute(s.mute);
    player.SetRandom(s.random);
    player.SetRepeat(s.repeat);
  };
  link.collect = [&player] {
    PlayerSettings s;
    s.SetVolume(player.Volume());
    s.mute = player.Mute();
    s.random = player.Random();
    s.SetRepeat(player.Repeat());
    return s;
  };
  LinkPlayerSettings(std::move(link));  // applies what was loaded already
  player.SetGapless(TheOptions().gapless);
}

void DisconnectPlayerSettings() {
  // The values stay behind for a later save.
  ApplyPlayerSettings(CurrentPlayerSettings());
  LinkPlayerSettings({});
}

namespace {

// The saved lists were read in the background (posted by the reading thread).
struct SavedListsRead {};

// The lookups run again after a download, before the windows hear of it.
template <typename Event>
Subscription ResetLookupsOn() {
  return Events<Event>().Subscribe([](const Event& e) {
    const LookupResets resets = LookupResetsFor(e);
    if (resets.lyrics) LyricsHolder::Instance().ResetTrackCopy();
    if (resets.pictures) PictureHolder::Instance().ResetTrackCopy();
  });
}

}  // namespace

Application::Application(Player& player, Clock& clock, PlaylistManager* manager)
    : player_(player), clock_(clock), manager_(manager) {}

Application::~Application() { Shutdown(); }

void Application::LoadSettings(const std::function<std::optional<std::filesystem::path>()>& choose_root) {
  SetUiThread();
  SettleDataRoot(choose_root);  // without a chooser: the default folder when none is set
  SetIconPngMaker(IconPng);
  LoadConfiguration();
}

int Application::Start(const std::vector<std::u16string>& arguments, SingleInstance* instance) {
  if (started_) return -1;
  started_ = true;
  running_ = true;
  // Subscribed first: a download resets the lookups before any window reads them.
  subscriptions_.push_back(ResetLookupsOn<TagsDownloaded>());
  subscriptions_.push_back(ResetLookupsOn<LyricsDownloaded>());
  subscriptions_.push_back(ResetLookupsOn<PicturesChanged>());
  subscriptions_.push_back(Events<SavedListsRead>().Subscribe([this](const SavedListsRead&) { FinishListLoading(false); }));

  StartOnlineServices();

  if (!manager_) manager_ = &ThePlaylistManager();
  const bool files_given = std::any_of(arguments.begin(), arguments.end(),
                                       [](const std::u16string& a) { return !IsProgramArgument(a); });
  if (lists_in_background_ && !files_given) {
    manager_->StartUpInBackground([] { Events<SavedListsRead>().Post({}); },
                                  std::chrono::milliseconds(kListHoldMs));
  } else {
    manager_->StartUp();
  }
  // Parsing the saved lists freed their documents between the entries kept;
  // hand those pages back rather than keep them resident for the whole run.
  malloc_trim(0);
  manager_->SetPlayingListRemovedHandler([this] {
    player_.Stop();
    player_.SetPlaylist(&manager_->PlayingList());
  });
  // The player plays from whichever list becomes the played one, whoever made it so.
  manager_->SetPlayingChangedHandler([this](Playlist& list) { player_.SetPlaylist(&list); });
  // Lists follow the data folder when the user moves it; a manager made for
  // another folder (a test's) stays where it is.
  std::error_code ec;
  if (std::filesystem::equivalent(manager_->DataRootPath(), DataRoot(), ec)) followed_root_ = DataRoot();
  saver_ = std::make_unique<ListSaver>(*manager_);
  saver_->Start();
  AddHooks hooks;
  hooks.open_files = dialogs_.open_files;
  hooks.choose_folder = dialogs_.choose_folder;
  hooks.is_playing = [this] { return player_.IsPlaying(); };
  hooks.stop = [this] { player_.Stop(); };
  hooks.play_current = [this] {
    player_.SetPlaylist(&manager_->PlayingList());
    player_.PlayCurrent();
  };
  hooks.scan_archives_in_dropped_folders = [] { return TheOptions().scan_package_when_add_folder; };
  worker_ = std::make_unique<FileAddWorker>(*manager_, std::move(hooks));
  worker_->Start();
  SetAddNotify(true);
  SetDurationNotify(true);

  player_.SetPlaylist(&manager_->PlayingList());
  RegisterDurationMeasurer();
  ConnectPlayerSettings(player_);
  player_.StartThread();

  player_.SetNotify(true);
  SetExtractProgressReported(true);
  SetDownloadNotify(true);
  LyricsHolder::Instance().SetNotify(true);
  PictureHolder::Instance().SetNotify(true);
  // Covers read from tags reach the desktop's media controls as files there.
  PictureHolder::Instance().SetCoverFolder(InstanceFolder());

  opener_ = std::make_unique<CommandLineOpener>(*manager_, player_, clock_);
  const int opened = opener_->OpenCommandLine(arguments);

  if (TheOptions().launch_play) {
    if (manager_->Loading()) play_when_loaded_ = true;
    else player_.Play();
  }
  LogEvent("startapp");

  // A second start that connected meanwhile has waited in the queue.
  instance_ = instance;
  if (instance_) {
    instance_->Listen([this, calls = forwarded_](uint32_t data, const std::u16string& text) {
      int32_t answer = 0;
      calls.Call([&] { answer = OnCopyData(data, text); });
      return answer;
    });
  }
  return opened;
}

void Application::RunMainLoop(const std::function<int64_t()>& turn, const std::function<int()>& input_fd) {
  // The sooner of two sleeps; -1 is "until woken".
  auto sooner = [](int64_t a, int64_t b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
  while (running_) {
    DispatchMessages();
    int64_t sleep_ms = OnlineMainLoopTurn(clock_.NowMs());
    sleep_ms = sooner(sleep_ms, SettingsTurn(clock_.NowMs()));
    if (turn) sleep_ms = sooner(sleep_ms, turn());
    if (!running_) break;
    WaitForMessagesOrInput(static_cast<int>(std::min<int64_t>(sleep_ms, INT32_MAX)), input_fd ? input_fd() : -1);
  }
}

void Application::ReleaseListLoading() {
  if (manager_) manager_->ReleaseLoading();
}

bool Application::FinishListLoading(bool wait) {
  if (!manager_ || !manager_->Loading()) return true;
  if (!manager_->HandOverLoaded(wait)) return false;
  malloc_trim(0);  // the reading's documents are gone: their pages go back
  if (std::exchange(play_when_loaded_, false) && !shut_down_) {
    if (Playlist* list = player_.playlist(); list && list->Count() > 0) player_.Play();
  }
  Events<AdderState>().Publish({false});
  Events<EntryChanged>().Publish({});
  if (lists_loaded_hook_) lists_loaded_hook_();
  return true;
}

void Application::Shutdown() {
  if (!started_ || shut_down_) return;
  shut_down_ = true;
  running_ = false;
  // What the lists hold is whole before anything of them is written.
  FinishListLoading(true);
  // No more files from other starts; one being handed over may be waiting
  // for this thread.
  if (instance_) {
    instance_->StopListening([] {
      DispatchMessages();
      WaitForMessages(5);
    });
  }
  SetExtractProgressReported(false);

  // The saver finishes what it took; the rest is written here, newest last.
  saver_->Stop();
  SaveConfiguration();
  manager_->SaveAll();
  player_.StopThread();
  DisconnectPlayerSettings();
  worker_->Stop();
  // A job the worker was finishing (a big drop at exit) added entries after
  // the save above: they are kept too.
  manager_->SaveAll();
  manager_->SetPlayingListRemovedHandler({});
  StopOnlineServices();
  StopDurationScan();
  LyricsHolder::Instance().WaitForReaders();
  PictureHolder::Instance().WaitForReaders();

  player_.SetNotify(false);
  SetAddNotify(false);
  SetDurationNotify(false);
  SetDownloadNotify(false);
  LyricsHolder::Instance().SetNotify(false);
  PictureHolder::Instance().SetNotify(false);
  PictureHolder::Instance().SetCoverFolder(std::nullopt);  // its file goes with the program
  forwarded_.Cancel();
  subscriptions_.clear();

  SaveReferenceStores();
  // Messages posted during the teardown.
  for (int i = 0; i < 10; ++i) {
    DispatchMessages();
    RealClock().SleepMs(10);
  }
}

void Application::SaveAll() {
  if (!started_ || shut_down_) return;
  if (manager_->Loading()) manager_->HandOverLoaded(true);
  saver_->Stop();
  SaveConfiguration();
  manager_->SaveAll();
}

bool Application::WriteListsSnapshot(const std::filesystem::path& file) {
  if (!manager_) return false;
  XmlDocument doc;
  XmlElement root = doc.CreateRoot("lists");
  const int playing = manager_->PlayingId(), editing = manager_->EditingId();
  const std::vector<PlaylistDescriptor> lists = manager_->Descriptors();
  for (const PlaylistDescriptor& d : lists) {
    XmlElement list = root.AppendElement("list");
    list.SetAttribute("title", d.title);
    list.SetAttribute("file", d.file);
    Playlist* shown = d.id == playing ? &manager_->PlayingList() : d.id == editing ? &manager_->EditingList() : nullptr;
    if (!shown) continue;
    list.SetAttributeUtf8("role", d.id == playing ? "playing" : "editing");
    for (const PlaylistEntry& e : shown->Snapshot()) {
      XmlElement track = list.AppendElement("track");
      track.SetAttribute("path", e.path);
      track.SetAttribute("package", e.package.str());
    }
  }
  return doc.Save(file);
}

void Application::NoteSettingsActivity() {
  if (!started_ || shut_down_ || settings_due_ms_ >= 0) return;
  settings_due_ms_ = clock_.NowMs() + kSettingsCheckMs;
  // The loop's turn sets its timer for the check.
  WakeMessageLoop();
}

int64_t Application::SettingsTurn(int64_t now_ms) {
  if (!started_ || shut_down_ || !saver_) return -1;
  if (settings_due_ms_ < 0) settings_due_ms_ = now_ms + kSettingsCheckMs;
  if (now_ms < settings_due_ms_) return settings_due_ms_ - now_ms;
  settings_due_ms_ = -1;
  if (!followed_root_.empty() && DataRoot() != followed_root_) {
    // The settings now go to the new data folder, all of them at once; the
    // lists go with them.
    if (manager_->MoveTo(DataRoot())) followed_root_ = DataRoot();
    saved_settings_.reset();
  }
  if (collect_settings_) collect_settings_();
  Configuration settings = CollectConfiguration();
  if (!saved_settings_ || !(*saved_settings_ == settings)) {
    saver_->WriteLater(DataRoot() / kConfigurationFileName, WriteConfiguration(settings).SaveToString());
    saved_settings_ = std::move(settings);
  }
  return -1;
}

LookupResets LookupResetsFor(const TagsDownloaded&) { return {true, true}; }
LookupResets LookupResetsFor(const LyricsDownloaded&) { return {true, false}; }
LookupResets LookupResetsFor(const PicturesChanged& e) { return {e.downloaded, e.downloaded}; }

int32_t Application::OnCopyData(uint32_t data, const std::u16string& text) {
  int32_t result = 0;
  if (data == kCopyDataOpenFile && opener_) {
    FinishListLoading(true);  // a forwarded file joins the whole list
    result = opener_->OnCopyData(text);
  }
  if (copy_data_hook_) copy_data_hook_(data);
  return result;
}

}  // namespace lyravox
