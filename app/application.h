#pragma once
// The run function without windows: brings the services up in a fixed order,
// runs the user-interface thread's loop and takes everything down again. The
// hidden base window is a message handler here; it relays what the player and
// the workers report to whatever shows it (the terminal now, windows later).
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
#include "platform/messages.h"
#include "playlist/file_add_worker.h"
#include "playlist/list_saver.h"

namespace lyravox {

class Clock;
class Player;
class PlaylistManager;
class SingleInstance;

// The base window's copy-data message: wparam the copy-data number, lparam a
// pointer to the std::u16string (valid while the send lasts).
inline constexpr uint32_t kMsgCopyData = 0x004A;
// The base window's own note that the saved lists were read in the background.
inline constexpr uint32_t kMsgListsLoaded = 0x8001;

// Which of the current track's lookups a download's message makes the lyric
// and picture holders run again: changed tags and a stored picture both, a
// stored lyric file the lyrics only.
struct LookupResets {
  bool lyrics = false, pictures = false;
  bool operator==(const LookupResets&) const = default;
};
LookupResets LookupResetsFor(uint32_t msg);

// The player's stored settings (volume, mute, random, repeat) travel between
// the configuration and the player through this link; gapless is handed over
// once.
void ConnectPlayerSettings(Player& player);
void DisconnectPlayerSettings();

class Application {
 public:
  using Relay = std::function<void(uint32_t msg, uintptr_t wparam, intptr_t lparam)>;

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
  // Second half: base window, online services, the playlist manager and its
  // file-adding worker, the player, the command line, "launch_play", the
  // "startapp" event; then files forwarded through instance are taken.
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
  // (MSG_ADDER_IDLE, MSG_ENTRY_CHANGED through the relay) and "launch_play"
  // plays.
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

  // Every message of the base window after the base window's own handling.
  void SetRelay(Relay relay) { relay_ = std::move(relay); }

  WindowId BaseWindow() const { return base_window_; }
  PlaylistManager& Manager() { return *manager_; }
  Player& player() { return player_; }
  CommandLineOpener& Opener() { return *opener_; }

 private:
  intptr_t OnBaseMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);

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
  WindowId base_window_ = kNoWindow;
  Relay relay_;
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
