#include "playlist/file_add_worker.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "io/media_formats.h"
#include "platform/text/encoding.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

namespace {

// "*.a;*.b" of the formats that pass.
template <typename Pass>
std::u16string Patterns(Pass pass) {
  std::u16string patterns;
  for (const MediaFormat& f : MediaFormats()) {
    if (!pass(f)) continue;
    if (!patterns.empty()) patterns += u';';
    patterns += u"*.";
    patterns += f.ext;
  }
  return patterns;
}

// The "all supported" filter, then one filter per dialog group of the kinds
// asked for: the audio dialog lists its groups by name, the playlist dialog in
// the table's order.
std::vector<FileFilter> DialogFilters(std::u16string_view all_label, std::initializer_list<FormatKind> all_kinds,
                                      std::initializer_list<FormatKind> group_kinds, bool sort_groups) {
  auto of_kinds = [](const MediaFormat& f, std::initializer_list<FormatKind> kinds) {
    return !f.dialog_group.empty() && std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end();
  };
  std::vector<std::u16string_view> groups;
  for (const MediaFormat& f : MediaFormats())
    if (of_kinds(f, group_kinds) && std::find(groups.begin(), groups.end(), f.dialog_group) == groups.end())
      groups.push_back(f.dialog_group);
  if (sort_groups) std::sort(groups.begin(), groups.end());
  std::vector<FileFilter> filters = {
      {std::u16string(all_label), Patterns([&](const MediaFormat& f) { return of_kinds(f, all_kinds); })}};
  for (std::u16string_view group : groups)
    filters.push_back({std::u16string(group), Patterns([&](const MediaFormat& f) { return f.dialog_group == group; })});
  return filters;
}

}  // namespace

const std::vector<FileFilter>& AudioFileFilters() {
  static const std::vector<FileFilter> filters = [] {
    auto list = DialogFilters(u"全部支持格式", {FormatKind::kAudio, FormatKind::kArchive},
                              {FormatKind::kAudio, FormatKind::kArchive, FormatKind::kCue}, true);
    list.push_back({u"所有文件 (*.*)", u"*.*"});
    return list;
  }();
  return filters;
}

const std::vector<FileFilter>& PlaylistFileFilters() {
  static const std::vector<FileFilter> filters =
      DialogFilters(u"全部播放列表格式", {FormatKind::kPlaylist}, {FormatKind::kPlaylist}, false);
  return filters;
}

namespace {

bool Call(const std::function<bool()>& fn) { return fn ? fn() : false; }
void Call(const std::function<void()>& fn) {
  if (fn) fn();
}

std::u16string FolderOwnName(std::u16string_view folder) {
  while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.remove_suffix(1);
  return std::u16string(NamePart(folder));
}

// Adds each chosen file (a playlist file adds what it lists); the index of the
// first entry added or found, or -1.
int AddChosenFiles(Playlist& list, const std::vector<std::u16string>& files) {
  int first = -1;
  for (const auto& f : files) {
    const int index = AddPath(list, f, true);
    if (first < 0 && index >= 0) first = index;
  }
  return first;
}

}  // namespace

int DropPaths(PlaylistManager& manager, int target_id, const std::vector<std::u16string>& paths, uint32_t flags,
              const AddHooks& hooks) {
  PlaylistManager::Hold target = manager.HoldList(target_id);
  if (!target) return -1;  // the list was deleted meanwhile
  if (flags & kDropPlay) manager.SetPlaying(manager.IndexOfId(target_id));
  Playlist& list = *target;
  if (flags & kDropClearFirst) list.Clear();
  const bool scan_archives = Call(hooks.scan_archives_in_dropped_folders);
  int first = -1;
  std::u16string folder_name;
  for (const std::u16string& path : paths) {
    int index;
    if (IsExistingFolder(path)) {
      index = AddFolder(list, path, scan_archives);
      if (folder_name.empty()) folder_name = FolderOwnName(path);
    } else {
      index = AddPath(list, path, true);
    }
    if (first < 0 && index >= 0) first = index;
  }
  const bool played = manager.PlayingId() == target_id;
  if (first >= 0 && played && ((flags & kDropPlay) || !Call(hooks.is_playing))) {
    list.SetCurrent(first);
    Call(hooks.play_current);
  }
  if ((flags & kDropNameAfterFolder) && !folder_name.empty())
    manager.RenameList(manager.IndexOfId(target_id), folder_name);
  return first;
}

std::pair<InfoDropKind, std::u16string> DropOnInfoView(Playlist& playing_list,
                                                       const std::vector<std::u16string>& paths) {
  for (const std::u16string& path : paths) {
    InfoDropKind kind = InfoDropKind::kNone;
    if (HasExtension(path, u"lrc")) kind = InfoDropKind::kLyrics;
    else if (HasExtension(path, u"jpeg") || HasExtension(path, u"jpg") || HasExtension(path, u"gif") ||
             HasExtension(path, u"bmp"))
      kind = InfoDropKind::kPicture;
    if (kind == InfoDropKind::kNone) continue;
    int current = playing_list.CurrentIndex();
    if (current < 0) current = playing_list.CurrentIndex();  // the first entry was just made current
    std::optional<PlaylistEntry> entry = playing_list.CopyAt(current);
    if (!entry) return {InfoDropKind::kNone, {}};
    if (kind == InfoDropKind::kLyrics) playing_list.SetLyrics(*entry, path);
    else playing_list.SetPicture(*entry, path);
    return {kind, path};
  }
  return {InfoDropKind::kNone, {}};
}

FileAddWorker::FileAddWorker(PlaylistManager& manager, AddHooks hooks) : manager_(manager), hooks_(std::move(hooks)) {}

FileAddWorker::~FileAddWorker() { Stop(); }

void FileAddWorker::Start() {
  if (running_.exchange(true)) return;
  finished_ = false;
  thread_ = std::thread([this] { Run(); });
}

void FileAddWorker::Stop() {
  {
    std::lock_guard wake(wake_mutex_);
    running_ = false;
    queue_.clear();  // what waits is dropped: the program is ending
  }
  wake_.notify_one();
  if (!thread_.joinable()) return;
  // The worker may be waiting for this thread (its busy and idle events, a
  // dialog run on its behalf): the window thread keeps dispatching until
  // the worker has finished.
  if (IsUiThread()) {
    while (!finished_) {
      DispatchMessages();
      WaitForMessages(5);
    }
    DispatchMessages();
  }
  thread_.join();
}

bool FileAddWorker::Post(int command, int target_id, uint32_t flags, std::vector<std::u16string> paths) {
  {
    std::lock_guard wake(wake_mutex_);
    if (queue_.size() >= kMaxQueued) return false;
    queue_.push_back(Mailbox{command, target_id, flags, std::move(paths)});
  }
  wake_.notify_one();
  return true;
}

size_t FileAddWorker::Queued() const {
  std::lock_guard wake(wake_mutex_);
  return queue_.size();
}

void FileAddWorker::Run() {
  struct Finished {
    std::atomic<bool>& flag;
    ~Finished() { flag = true; }
  } finished{finished_};
  for (;;) {
    Mailbox m;
    {
      std::unique_lock wake(wake_mutex_);
      wake_.wait(wake, [this] { return !queue_.empty() || !running_; });
      if (!running_) break;
      // Busy from before the command leaves the queue, so that Busy() and
      // Queued() never both say nothing is left while one is about to run.
      lock_.lock();
      m = std::move(queue_.front());
      queue_.pop_front();
    }
    std::lock_guard lock(lock_, std::adopt_lock);
    const bool notify = AddNotify();
    if (notify) Events<AdderState>().Send({true});
    Execute(m);
    if (notify) Events<AdderState>().Send({false});
  }
}

void FileAddWorker::AfterDialog(int target, Playlist& list, int first_added, bool stopped) {
  // Only the played list starts playing what was added, and only from silence
  // (the stop just asked for counts as silence: the player may not have taken it yet).
  if (first_added < 0 || manager_.PlayingId() != target || (!stopped && Call(hooks_.is_playing))) return;
  list.SetCurrent(first_added);
  Call(hooks_.play_current);
}

void FileAddWorker::Execute(const Mailbox& m) {
  if (m.command == kAddDrop) {
    DropPaths(manager_, m.target, m.paths, m.flags, hooks_);
    return;
  }
  PlaylistManager::Hold target = manager_.HoldList(m.target);
  if (!target) return;  // the list was deleted before the command's turn came
  Playlist& list = *target;
  switch (m.command) {
    case kAddOpenFiles: {
      if (!hooks_.open_files) return;
      const bool open = m.flags & kOpenClearFirst;
      std::u16string title = m.flags & kOpenTitled ? u"打开歌曲文件" : u"添加歌曲文件";
      if (open) title = list.Count() > 0 ? u"打开歌曲文件 (当前播放列表内容将被全部清除)" : u"打开歌曲文件";
      const std::vector<std::u16string> files = hooks_.open_files(title, AudioFileFilters());
      if (files.empty()) return;
      const bool stopped = open && manager_.PlayingId() == m.target;
      if (stopped) Call(hooks_.stop);
      if (open) list.Clear();
      AfterDialog(m.target, list, AddChosenFiles(list, files), stopped);
      break;
    }
    case kAddPlaylists: {
      if (!hooks_.open_files) return;
      const std::vector<std::u16string> files = hooks_.open_files(u"添加播放列表", PlaylistFileFilters());
      AfterDialog(m.target, list, AddChosenFiles(list, files), false);
      break;
    }
    case kAddFolder: {
      if (!hooks_.choose_folder) return;
      const std::optional<std::u16string> folder = hooks_.choose_folder(u"选择歌曲文件夹");
      if (!folder) return;
      AfterDialog(m.target, list, AddFolder(list, *folder, m.flags & 1), false);
      break;
    }
    default:
      break;
  }
}

}  // namespace lyravox
