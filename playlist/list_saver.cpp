#include "playlist/list_saver.h"

#include <utility>

#include "platform/fs/paths.h"
#include "playlist/change_signal.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

ListSaver::ListSaver(PlaylistManager& manager, std::chrono::milliseconds gather) : manager_(manager), gather_(gather) {}

ListSaver::~ListSaver() { Stop(); }

void ListSaver::Start() {
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void ListSaver::Stop() {
  running_ = false;
  ChangeSignal::Interrupt();
  if (thread_.joinable()) thread_.join();
}

void ListSaver::WriteLater(const std::filesystem::path& file, std::string bytes) {
  {
    std::lock_guard lock(files_mutex_);
    files_[file] = std::move(bytes);
  }
  ChangeSignal::Raise();
}

bool ListSaver::WriteFiles() {
  std::map<std::filesystem::path, std::string> files;
  {
    std::lock_guard lock(files_mutex_);
    files.swap(files_);
  }
  bool ok = true;
  for (auto& [file, bytes] : files) {
    if (WriteFileAtomically(file, bytes)) continue;
    ok = false;
    // Tried again on the next pass, unless something newer came meanwhile.
    std::lock_guard lock(files_mutex_);
    files_.try_emplace(file, std::move(bytes));
  }
  return ok;
}

void ListSaver::Run() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kForever = std::chrono::hours(24);
  // First the count, then what waits: a change made in between is seen twice
  // rather than never (one made before the thread started waits already).
  uint64_t seen = ChangeSignal::Generation();
  bool pending = manager_.HasUnsaved();
  {
    std::lock_guard lock(files_mutex_);
    pending = pending || !files_.empty();
  }
  while (running_) {
    if (!pending) {
      const uint64_t now_seen = ChangeSignal::WaitPast(seen, Clock::now() + kForever);
      if (!running_) break;
      if (now_seen == seen) continue;  // an interrupt, or the long wait ran out
      seen = now_seen;
    }
    pending = false;
    // Files handed over were gathered by whoever handed them: they go at once.
    bool files_written = WriteFiles();
    if (manager_.HasUnsaved()) {
      // Let the list changes gather; the ones that come meanwhile join this pass.
      const auto due = Clock::now() + gather_;
      while (running_ && Clock::now() < due) ChangeSignal::WaitPast(ChangeSignal::Generation(), due);
      if (!running_) break;
      seen = ChangeSignal::Generation();
      files_written = WriteFiles() && files_written;
    }
    // Also lets go of the lists nobody uses any more. A failed write stays
    // marked and raised the signal again: the next round comes after another
    // gathering time.
    manager_.SaveChanged();
    ++passes_;
    if (!files_written && running_) {
      // A file that could not be written is tried again after a while.
      ChangeSignal::WaitPast(ChangeSignal::Generation(), Clock::now() + gather_);
      pending = true;
    }
  }
}

}  // namespace lyravox
