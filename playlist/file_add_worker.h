#pragma once
// The file-adding worker: the open dialogs and the shell drop run on their own
// thread so that the windows stay responsive while tags are read. The window
// thread leaves commands in a queue that the worker runs one at a time, in the
// order they came, sending AdderState (busy) before and (idle) after each one
// while the program listens (SetAddNotify). A drop made while an addition runs waits its
// turn instead of being lost. Each command names its target list by id when
// it is posted: whatever the windows show or play later, its files go there,
// and the list stays in memory until the command is done.
#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/event_hub.h"
#include "platform/spin_flag.h"

namespace lyravox {

class Playlist;
class PlaylistManager;

enum AddCommand : int {
  kAddOpenFiles = 1,   // flags: OpenFlag
  kAddPlaylists = 2,
  kAddFolder = 3,      // flag 1: include archives
  kAddDrop = 4,        // bit 0 clear first, bit 1 play the target, bit 2 name it after the folder
};

enum OpenFlag : uint32_t {
  kOpenClearFirst = 1,  // "open": the files replace the list's entries
  kOpenTitled = 2,      // the user asked to open files (titled so), the list kept
};

enum DropFlag : uint32_t {
  kDropClearFirst = 1,
  kDropPlay = 2,
  kDropNameAfterFolder = 4,
};

// The worker took up a job (busy) or finished it; sent, so the window thread
// has heard "busy" before the job's first entry arrives.
struct AdderState {
  bool busy = false;
};

struct FileFilter {
  std::u16string text;
  std::u16string patterns;  // "*.mp3;*.wav"
};

// The filter lists of the open dialogs.
const std::vector<FileFilter>& AudioFileFilters();
const std::vector<FileFilter>& PlaylistFileFilters();

// What the worker needs from the windows and the player. Dialogs run on the
// user-interface thread on the worker's behalf; the worker waits for them.
struct AddHooks {
  // Chosen files (full paths); empty when cancelled.
  std::function<std::vector<std::u16string>(const std::u16string& title, const std::vector<FileFilter>& filters)>
      open_files;
  std::function<std::optional<std::u16string>(const std::u16string& title)> choose_folder;
  std::function<bool()> is_playing;
  std::function<void()> stop;
  std::function<void()> play_current;  // the player's "play the current entry"
  std::function<bool()> scan_archives_in_dropped_folders;
};

// A shell drop into list target_id: returns the index of the first entry
// added, -1 when none (also when that list is gone). With kDropPlay the
// target becomes the played list and its first added entry plays; otherwise
// the first added entry plays only when the target is the played list and
// nothing plays. Adding to another list never touches what plays.
int DropPaths(PlaylistManager& manager, int target_id, const std::vector<std::u16string>& paths, uint32_t flags,
              const AddHooks& hooks);

// A drop onto the information view: the first lyric (LRC) or picture (JPEG,
// JPG, GIF, BMP) file becomes the current entry's lyrics or picture link.
enum class InfoDropKind { kNone, kLyrics, kPicture };
std::pair<InfoDropKind, std::u16string> DropOnInfoView(Playlist& playing_list,
                                                       const std::vector<std::u16string>& paths);

class FileAddWorker {
 public:
  FileAddWorker(PlaylistManager& manager, AddHooks hooks);
  ~FileAddWorker();
  FileAddWorker(const FileAddWorker&) = delete;
  FileAddWorker& operator=(const FileAddWorker&) = delete;

  void Start();
  // Ends the worker after its current command. On the window thread, posted
  // calls keep running meanwhile, since the worker may be waiting for them.
  void Stop();

  // At most this many commands wait behind the running one.
  static constexpr size_t kMaxQueued = 64;

  // Queues a command for the list with id target_id behind any that run or
  // wait (the window thread never waits for the worker); false only when
  // kMaxQueued are waiting already.
  bool Post(int command, int target_id, uint32_t flags, std::vector<std::u16string> paths = {});
  // A command is running.
  bool Busy() const { return lock_.IsTaken(); }
  // Commands waiting for their turn (the running one not counted).
  size_t Queued() const;

 private:
  struct Mailbox {
    int command = 0;
    int target = 0;  // the list's id
    uint32_t flags = 0;
    std::vector<std::u16string> paths;
  };
  void Run();
  void Execute(const Mailbox& m);
  void AfterDialog(int target, Playlist& list, int first_added, bool stopped);

  PlaylistManager& manager_;
  AddHooks hooks_;
  // Held while a command runs.
  mutable SpinFlag lock_;
  std::atomic<bool> running_{false};
  // The waiting commands; the worker sleeps on wake_ while there are none.
  mutable std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::deque<Mailbox> queue_;  // guarded by wake_mutex_
  std::atomic<bool> finished_{false};  // the worker's loop has ended
  std::thread thread_;
};

}  // namespace lyravox
