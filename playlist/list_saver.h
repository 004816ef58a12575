#pragma once
// The saver: a thread that keeps the disk up to date with what the user
// changes, so that a crash, a logout or a kill loses at most the last second
// or two. It sleeps until the ChangeSignal says something changed, lets
// changes gather for a short while (a folder being added changes its list
// thousands of times), then writes the manager's changed lists and list of
// lists (PlaylistManager::SaveChanged) and any file handed to it (the
// configuration), each atomically. The window thread never waits for it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace lyravox {

class PlaylistManager;

class ListSaver {
 public:
  // How long changes gather before they are written: a change is on disk
  // within this plus the time the writes take.
  static constexpr std::chrono::milliseconds kGatherTime{1000};

  explicit ListSaver(PlaylistManager& manager, std::chrono::milliseconds gather = kGatherTime);
  ~ListSaver();
  ListSaver(const ListSaver&) = delete;
  ListSaver& operator=(const ListSaver&) = delete;

  void Start();
  // Finishes the pass under way (what it had taken is written) and ends the
  // thread; what changed after that is left for the caller's final save.
  void Stop();

  // Writes bytes to file (atomically) on the next pass; a later call for the
  // same file replaces what waits. Any thread.
  void WriteLater(const std::filesystem::path& file, std::string bytes);
  // Passes finished so far (tests wait on it).
  uint64_t Passes() const { return passes_; }

 private:
  void Run();
  bool WriteFiles();

  PlaylistManager& manager_;
  const std::chrono::milliseconds gather_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> passes_{0};
  std::mutex files_mutex_;
  std::map<std::filesystem::path, std::string> files_;  // guarded by files_mutex_
  std::thread thread_;
};

}  // namespace lyravox
