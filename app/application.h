#pragma once
// The run function without windows: brings the services up in a fixed order,
// runs the user-interface thread's loop and takes everything down again. What
// the player and the workers report reaches whatever shows it (the terminal or
// the windows) as typed events; this class turns them on for the run.
#include <atomic>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "config/configuration.h"
#include "lyrics/picture_holder.h"
#include "online/apply_match.h"
#include "platform/event_hub.h"
#include "playlist/file_add_worker.h"
#include "playlist/list_saver.h"

namespace lyravox {

class Clock;
class Player;
class PlaylistManager;
class SingleInstance;

// Which of the current track's lookups a download makes the lyric and
// picture holders run again: changed tags and a stored picture both, a
// stored lyric file the lyrics only.
struct LookupResets {
  bool lyrics = false, pictures = false;
  bool operator==(const LookupResets&) const = default;
};
LookupResets LookupResetsFor(const TagsDownloaded&);
LookupResets LookupResetsFor(const LyricsDownloaded&);
LookupResets LookupResetsFor(const PicturesChanged& e);

// The player's stored settings (volume, mute, random, repeat) travel between
// the configuration and the player through this link; gapless is handed over
// once.
void ConnectPlayerSettings(Player& player);
void DisconnectPlayerSettings();

class Application {
 public:
  // manager: null for the program's manager (made for the data folder that
  // start-up settles).
  Application(Player& player, Clock& clock, PlaylistManager* manager = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Start-up, first half: makes this the user-interface thread, settles the
  // data folder (asking through choose_root when none is set up yet) and
  // loads the configuration.
  void LoadSettings(const std::function<std::optional<std::filesystem::path>()>& choose_root = {});
  // Second half: online services, the playlist manager and its file-adding
  // worker, the player, the command line, "launch_play", the "startapp"
  // event; the producers' events are turned on, and a download's reaches the
  // lookups before anyone who subscribes later hears it. Then files forwarded
  // through instance are taken.
  // Returns the index of the entry the command line made current, or -1.
  int Start(const std::vector<std::u16string>& arguments, SingleInstance* instance = nullptr);

  // Runs until RequestExit: each pass handles every queued message, the
  // online services' turn, SettingsTurn and turn(), then sleeps until a message comes,
  // input_fd() (when given and >= 0) has input, or the sooner of the times the
  // online services and turn() said they need the next pass (ms; -1: none).
  void RunMainLoop(const std::function<int64_t()>& turn = {}, const std::function<int()>& input_fd = {});
  // Any thread, and signal handlers; also the base window's exit command.
  // On the user-interface thread the exit hook runs too (it ends the windows'
  // event loop).
  void RequestExit() {
    running_ = false;
    WakeMessageLoop();
    if (exit_hook_ && IsUiThread()) exit_hook_();
  }
  void SetExitHook(std::function<void()> hook) { exit_hook_ = std::move(hook); }
  // The platform's file and folder dialogs for the file-adding worker (before
  // Start); without them the worker's dialog commands do nothing.
  void SetDialogs(AddHooks dialogs) { dialogs_ = std::move(dialogs); }
  // Before Start: the saved lists are read in the background while the
  // windows come up (not when the command line names files: those join the
  // whole list). When they arrive, on this thread, the windows are told
  // (AdderState idle, EntryChanged) and "launch_play" plays.
  void SetListsInBackground(bool on) { lists_in_background_ = on; }
  // Puts lists read in the background in place (with wait: after waiting
  // for them); true when none is loading any more.
  bool FinishListLoading(bool wait);
  // The windows are on screen: lists read in the background may be read now
  // (else they are after kListHoldMs).
  void ReleaseListLoading();
  static constexpr int kListHoldMs = 300;
  // Runs on this thread once lists read in the background are in place.
  void SetListsLoadedHook(std::function<void()> hook) { lists_loaded_hook_ = std::move(hook); }
  FileAddWorker* Worker() { return worker_.get(); }
  bool Running() const { return running_; }

  // Keeps the configuration on disk as it changes: at most once a second
  // while anything happens (each call is a pass of the loop or a tick of the
  // windows), the settings in force are collected and, when they differ from
  // what was written last, handed to the saver. Also moves the lists along
  // when the data folder was changed. Returns the ms until it wants to run
  // again, -1 when only the next activity needs it.
  int64_t SettingsTurn(int64_t now_ms);
  // Something happened outside the loop's passes (a tick of the windows):
  // the settings are checked within kSettingsCheckMs.
  void NoteSettingsActivity();
  static constexpr int64_t kSettingsCheckMs = 1000;
  // Runs before the settings are collected: the windows write their places
  // and states into the settings.
  void SetSettingsCollector(std::function<void()> collect) { collect_settings_ = std::move(collect); }
  ListSaver* Saver() { return saver_.get(); }
  // The lists as they are in memory now (titles, files, and the entries of the
  // played and the edited list), as XML, written atomically: what tests that
  // kill the program compare the saved files with.
  bool WriteListsSnapshot(const std::filesystem::path& file);

  // Saves the configuration (with the player's values) and the playlists,
  // stops the player, the worker and the online services, saves the changed
  // reference stores. Runs once; later calls do nothing.
  void Shutdown();

  // Writes the configuration (with the player's values) and the playlists now,
  // stopping only the saver: for an exit that cannot run Shutdown.
  void SaveAll();

  // What another start forwarded (the copy-data number and its text), on this
  // thread: a file (kCopyDataOpenFile) joins the whole list and plays; the
  // answer goes back to the other start. Then the hook hears the number.
  int32_t OnCopyData(uint32_t data, const std::u16string& text);
  void SetCopyDataHook(std::function<void(uint32_t data)> hook) { copy_data_hook_ = std::move(hook); }

  PlaylistManager& Manager() { return *manager_; }
  Player& player() { return player_; }
  CommandLineOpener& Opener() { return *opener_; }

 private:
  Player& player_;
  Clock& clock_;
  PlaylistManager* manager_;
  std::unique_ptr<FileAddWorker> worker_;
  std::unique_ptr<ListSaver> saver_;
  std::function<void()> collect_settings_;
  std::optional<Configuration> saved_settings_;  // what the saver was last given
  int64_t settings_due_ms_ = -1;                  // the next check; -1 none armed
  std::filesystem::path followed_root_;           // the data folder the lists are in
  std::unique_ptr<CommandLineOpener> opener_;
  SingleInstance* instance_ = nullptr;
  // The forwarded files' hand-over to this thread; called off at shutdown.
  CancellableUiCalls forwarded_;
  std::vector<Subscription> subscriptions_;
  std::function<void(uint32_t data)> copy_data_hook_;
  std::function<void()> exit_hook_;
  std::function<void()> lists_loaded_hook_;
  AddHooks dialogs_;
  std::atomic<bool> running_{false};
  bool started_ = false;
  bool shut_down_ = false;
  bool lists_in_background_ = false;
  bool play_when_loaded_ = false;  // "launch_play" waits for the played list
};

}  // namespace lyravox
