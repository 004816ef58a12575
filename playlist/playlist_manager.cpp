#include "playlist/playlist_manager.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "io/xml_document.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/change_signal.h"
#include "playlist/duration_scan.h"
#include "playlist/foreign_playlist.h"
#include "playlist/location.h"
#include "playlist/native_playlist.h"

namespace lyravox {

namespace {

using Guard = std::lock_guard<SpinFlag>;

std::atomic<int> g_next_descriptor_id{1};

PlaylistDescriptor NewDescriptor() {
  PlaylistDescriptor d;
  d.id = g_next_descriptor_id++;
  return d;
}

// List files live in the Playlist folder itself. A name from the manager file
// that is anything else (absolute, with a separator, "." or "..", empty) could
// make a write, or a delete remove, something outside that folder.
bool IsBareFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

std::string ListFileName(int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "user%04d.lvx", n);
  return buffer;
}

// What WriteFileAtomically leaves behind when the program dies mid-write.
bool IsHalfWritten(const std::string& name) {
  static const std::regex pattern(R"(.+\.tmp[0-9]+_[0-9]+)");
  return std::regex_match(name, pattern);
}

bool IsListFileName(const std::string& name) {
  static const std::regex pattern(R"(user[0-9]{4,}\.lvx)");
  return std::regex_match(name, pattern);
}

void RemoveHalfWritten(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsHalfWritten(name) && it->is_regular_file(ec)) fs::remove(it->path(), ec);
  }
}

// A list file that is there but cannot be read (damaged, or edited by hand)
// gives an empty list, which the next save would write over it: the file is
// moved aside first (<name>.damaged), so what it holds is never lost.
bool SetAsideIfUnreadable(int read_result, const fs::path& file) {
  std::error_code ec;
  if (read_result != -2 || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) == 0 || ec) return false;
  fs::path aside = file;
  aside += ".damaged";
  for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
    aside = file;
    aside += ".damaged" + std::to_string(n);
  }
  fs::rename(file, aside, ec);
  if (ec) return false;
  std::fprintf(stderr, "lyravox: the list file %s cannot be read; it is kept as %s\n", file.string().c_str(),
               aside.filename().string().c_str());
  return true;
}

// Reads one of the program's own list files (see SetAsideIfUnreadable). Ours
// are read as ours only: read as a plain list of paths, a damaged one would
// give entries made of its markup, which the next save would keep instead.
void ReadOwnListFile(Playlist& list, const std::u16string& path) {
  const fs::path file = PathFromU16(path);
  if (file.extension() != ".lvx") {
    ReadPlaylistFile(list, path);
    return;
  }
  const int read = ReadNativePlaylist(path, list);
  list.InvalidateTotal();
  SetAsideIfUnreadable(read, file);
}

}  // namespace

// --- holds ------------------------------------------------------------------------------------

PlaylistManager::Hold& PlaylistManager::Hold::operator=(Hold&& other) noexcept {
  if (this == &other) return *this;
  Release();
  manager_ = std::exchange(other.manager_, nullptr);
  slot_ = std::exchange(other.slot_, -1);
  id_ = std::exchange(other.id_, 0);
  list_ = std::exchange(other.list_, nullptr);
  return *this;
}

void PlaylistManager::Hold::Release() {
  if (manager_) manager_->Unhold(slot_);
  manager_ = nullptr;
  slot_ = -1;
  id_ = 0;
  list_ = nullptr;
}

// --- the manager ------------------------------------------------------------------------------

PlaylistManager::PlaylistManager(std::filesystem::path data_root) : data_root_(std::move(data_root)) {
  slots_.push_back(std::make_unique<Slot>());
  slots_.push_back(std::make_unique<Slot>());
}

PlaylistManager::~PlaylistManager() {
  ReleaseLoading();
  if (loader_.joinable()) loader_.join();
}

std::filesystem::path PlaylistManager::DataRootPath() const {
  Guard g(lock_);
  return data_root_;
}
std::filesystem::path PlaylistManager::ManagerFile() const { return DataRootPath() / "lstuser.xml"; }
std::filesystem::path PlaylistManager::PlaylistFolder() const { return DataRootPath() / "Playlist"; }

int PlaylistManager::Count() const {
  Guard g(lock_);
  return static_cast<int>(descriptors_.size());
}

std::vector<PlaylistDescriptor> PlaylistManager::Descriptors() const {
  Guard g(lock_);
  return descriptors_;
}

int PlaylistManager::IndexOfIdLocked(int id) const {
  if (id == 0) return -1;
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (descriptors_[i].id == id) return static_cast<int>(i);
  return -1;
}

int PlaylistManager::IdAt(int index) const {
  Guard g(lock_);
  return index >= 0 && index < static_cast<int>(descriptors_.size()) ? descriptors_[index].id : 0;
}

int PlaylistManager::IndexOfId(int id) const {
  Guard g(lock_);
  return IndexOfIdLocked(id);
}

int PlaylistManager::PlayingId() const {
  Guard g(lock_);
  return SlotAt(playing_slot_).id;
}

int PlaylistManager::EditingId() const {
  Guard g(lock_);
  return SlotAt(editing_slot_).id;
}

int PlaylistManager::PlayingIndex() const {
  Guard g(lock_);
  return IndexOfIdLocked(SlotAt(playing_slot_).id);
}

int PlaylistManager::EditingIndex() const {
  Guard g(lock_);
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (descriptors_[i].editing) return static_cast<int>(i);
  return -1;
}

Playlist& PlaylistManager::EditingList() {
  Guard g(lock_);
  return SlotAt(editing_slot_).list;
}

Playlist& PlaylistManager::PlayingList() {
  Guard g(lock_);
  return SlotAt(playing_slot_).list;
}

std::u16string PlaylistManager::ListPath(int index) const {
  Guard g(lock_);
  if (index < 0 || index >= static_cast<int>(descriptors_.size()) || !IsBareFileName(descriptors_[index].file))
    return {};
  return U16FromPath(data_root_ / "Playlist" / PathFromU16(descriptors_[index].file));
}

std::vector<Playlist*> PlaylistManager::LoadedLists() const {
  Guard g(lock_);
  std::vector<Playlist*> lists;
  for (const auto& s : slots_)
    if (s->id != 0) lists.push_back(&s->list);
  return lists;
}

void PlaylistManager::MarkManagerChangedLocked() {
  if (manager_dirty_) return;
  manager_dirty_ = true;
  ChangeSignal::Raise();
}

void PlaylistManager::LoadIntoSlotLocked(int slot, const PlaylistDescriptor& descriptor) {
  Slot& s = SlotAt(slot);
  s.id = descriptor.id;
  s.path.clear();
  if (IsBareFileName(descriptor.file)) s.path = U16FromPath(data_root_ / "Playlist" / PathFromU16(descriptor.file));
  s.list.Clear();
  if (defer_loads_ && !s.path.empty()) {
    s.loading = true;
    s.list.SetModified(false);
    loads_.push_back({slot, s.id, s.path, std::make_unique<Playlist>()});
    return;
  }
  if (!s.path.empty()) ReadOwnListFile(s.list, s.path);
  // The list now equals its file: nothing to write until it changes.
  s.list.SetModified(false);
  for (const PlaylistEntry& e : s.list.Snapshot())
    if (e.time < 0) EnqueueDuration(e);
}

int PlaylistManager::FreeSlotLocked(int prefer) {
  auto usable = [this](int i) {
    const Slot& s = SlotAt(i);
    if (i == editing_slot_ || i == playing_slot_ || s.holds > 0 || s.writing || s.loading) return false;
    return s.id == 0 || s.path.empty() || !s.list.IsModified();
  };
  const int count = static_cast<int>(slots_.size());
  if (prefer >= 0 && prefer < count && usable(prefer)) return prefer;
  for (int i = 0; i < count; ++i)
    if (usable(i) && SlotAt(i).id == 0) return i;
  for (int i = 0; i < count; ++i)
    if (usable(i)) return i;
  // Every slot keeps something (an unsaved list the saver has yet to write,
  // a job's list): one more.
  slots_.push_back(std::make_unique<Slot>());
  return count;
}

void PlaylistManager::SetSlotLocked(int& which, int index) {
  if (index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  const PlaylistDescriptor& d = descriptors_[index];
  for (int slot = 0; slot < static_cast<int>(slots_.size()); ++slot) {
    if (SlotAt(slot).id == d.id) {
      which = slot;
      return;
    }
  }
  // The slot this role leaves is free unless the other role or a job keeps it.
  const int vacated = which;
  which = -1;
  const int slot = FreeSlotLocked(vacated);
  which = slot;
  LoadIntoSlotLocked(slot, d);
}

void PlaylistManager::NotifyPlayingChanged(int before_id) {
  if (on_playing_changed_ && PlayingId() != before_id) on_playing_changed_(PlayingList());
}

void PlaylistManager::SetEditing(int index) {
  Guard g(lock_);
  if (index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  const bool was = descriptors_[index].editing && SlotAt(editing_slot_).id == descriptors_[index].id;
  for (auto& d : descriptors_) d.editing = false;
  descriptors_[index].editing = true;
  SetSlotLocked(editing_slot_, index);
  if (!was) MarkManagerChangedLocked();
}

void PlaylistManager::SetPlaying(int index) {
  const int before = PlayingId();
  {
    Guard g(lock_);
    SetSlotLocked(playing_slot_, index);
    if (SlotAt(playing_slot_).id != before) MarkManagerChangedLocked();
  }
  NotifyPlayingChanged(before);
}

bool PlaylistManager::IsPlayingList(int index) const {
  Guard g(lock_);
  return index >= 0 && index < static_cast<int>(descriptors_.size()) &&
         descriptors_[index].id == SlotAt(playing_slot_).id;
}

void PlaylistManager::LoadManager() {
  Guard g(lock_);
  if (!descriptors_.empty()) return;
  XmlDocument doc;
  if (!doc.Load(data_root_ / "lstuser.xml")) return;
  int32_t editing = -1;
  doc.Root().GetAttribute("editing", editing);
  int playing = -1;
  for (const XmlElement& e : doc.SelectNodes("lyravox_playlist_manager/playlist")) {
    PlaylistDescriptor d = NewDescriptor();
    e.GetAttribute("title", d.title);
    e.GetAttribute("path", d.file);
    if (e.Attribute("playing")) playing = static_cast<int>(descriptors_.size());
    descriptors_.push_back(std::move(d));
  }
  // A list whose file name is unusable keeps its title and gets a new, empty
  // file, so that what the user adds to it is kept.
  for (auto& d : descriptors_) {
    if (IsBareFileName(d.file)) continue;
    d.file = CreateListFileLocked(data_root_ / "Playlist");
    MarkManagerChangedLocked();
  }
  if (playing >= 0) SetSlotLocked(playing_slot_, playing);
  if (editing >= 0 && editing < static_cast<int32_t>(descriptors_.size())) {
    descriptors_[editing].editing = true;
    for (size_t i = 0; i < descriptors_.size(); ++i) descriptors_[i].selected = static_cast<int32_t>(i) == editing;
    // The edited slot holds the list marked for editing (else the management
    // view would show, and take edits into, an empty list that is never saved).
    SetSlotLocked(editing_slot_, editing);
  }
}

void PlaylistManager::TidyListFolderLocked() {
  const fs::path folder = data_root_ / "Playlist";
  std::error_code ec;
  RemoveHalfWritten(data_root_);
  if (!fs::is_directory(folder, ec)) return;
  RemoveHalfWritten(folder);
  std::set<std::u16string> named;
  for (const PlaylistDescriptor& d : descriptors_) {
    named.insert(d.file);
    // A named file that is gone comes back empty: the list of lists never
    // names a file that is not there.
    const fs::path file = folder / PathFromU16(d.file);
    if (!fs::exists(file, ec)) WriteNativePlaylist(U16FromPath(file), std::vector<PlaylistEntry>());
  }
  std::vector<std::string> strays;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsListFileName(name) && it->is_regular_file(ec) && !named.count(U16(name))) strays.push_back(name);
  }
  std::sort(strays.begin(), strays.end());
  // Files no list names are left by a kill between writing a list's file and
  // naming it (or dropping its name and removing it). Those with entries come
  // back as lists, the first as the default list when no list survived.
  const bool none_named = descriptors_.empty();
  for (const std::string& name : strays) {
    Playlist found;
    const int read = ReadNativePlaylist(U16FromPath(folder / name), found);
    if (found.Count() == 0) {
      if (!SetAsideIfUnreadable(read, folder / name)) fs::remove(folder / name, ec);
      continue;
    }
    PlaylistDescriptor d = NewDescriptor();
    std::u16string title(none_named && descriptors_.empty() ? kDefaultListTitle : kRecoveredListTitle);
    const std::u16string base = title;
    auto taken = [this](const std::u16string& t) {
      return std::any_of(descriptors_.begin(), descriptors_.end(), [&](const auto& x) { return x.title == t; });
    };
    for (int n = 2; taken(title); ++n) title = base + u" (" + U16(std::to_string(n)) + u")";
    d.title = title;
    d.file = U16(name);
    descriptors_.push_back(std::move(d));
    MarkManagerChangedLocked();
  }
}

void PlaylistManager::StartUp() {
  LoadManager();
  {
    Guard g(lock_);
    TidyListFolderLocked();
    bool has_list = SlotAt(playing_slot_).id != 0;
    for (const auto& d : descriptors_) has_list = has_list || d.editing;
    if (!has_list) {
      const bool has_default = std::any_of(descriptors_.begin(), descriptors_.end(),
                                           [](const PlaylistDescriptor& d) { return d.title == kDefaultListTitle; });
      if (!has_default) NewListLocked(kDefaultListTitle);
      if (!descriptors_.empty()) {
        for (auto& d : descriptors_) d.editing = false;
        descriptors_[0].editing = true;
        SetSlotLocked(playing_slot_, 0);
        SetSlotLocked(editing_slot_, 0);  // the same list, in the same slot
        MarkManagerChangedLocked();
      }
    }
  }
  // A new start names its lists at once: a kill before the first save would
  // otherwise leave a list file that the next start does not know.
  if (HasUnsaved()) SaveChanged();
}

void PlaylistManager::ReleaseLoading() {
  {
    std::lock_guard lock(release_mutex_);
    released_ = true;
  }
  release_cv_.notify_all();
}

void PlaylistManager::StartUpInBackground(std::function<void()> on_loaded, std::chrono::milliseconds hold) {
  {
    Guard g(lock_);
    defer_loads_ = true;
  }
  StartUp();
  std::vector<std::pair<std::u16string, Playlist*>> work;
  {
    Guard g(lock_);
    defer_loads_ = false;
    for (BackgroundLoad& load : loads_) work.emplace_back(load.path, load.list.get());
  }
  if (work.empty()) return;
  loaded_ = false;
  loader_ = std::thread([this, hold, work = std::move(work), on_loaded = std::move(on_loaded)] {
    pthread_setname_np(pthread_self(), "lv-list-loader");
    {
      // The windows' first picture comes first: reading a long list at the
      // same time slows it down (both fault in memory, both want a processor).
      std::unique_lock lock(release_mutex_);
      release_cv_.wait_for(lock, hold, [this] { return released_; });
    }
    // The lists nobody else sees yet: read without any lock.
    for (const auto& [path, list] : work) ReadOwnListFile(*list, path);
    loaded_ = true;
    if (on_loaded) on_loaded();
  });
}

bool PlaylistManager::Loading() const {
  Guard g(lock_);
  return !loads_.empty();
}

bool PlaylistManager::HandOverLoaded(bool wait) {
  if (!loader_.joinable()) return !Loading();
  if (!wait && !loaded_) return false;
  ReleaseLoading();
  loader_.join();
  Guard g(lock_);
  for (BackgroundLoad& load : loads_) {
    Slot& s = SlotAt(load.slot);
    s.loading = false;
    if (s.id != load.id) continue;  // the list was deleted meanwhile
    load.list->WithEntries([](const std::vector<ListedEntry*>& entries) {
      for (const ListedEntry* e : entries)
        if (e->time < 0) EnqueueDuration(*e);
    });
    s.list.PrependFrom(*load.list);
  }
  loads_.clear();
  // What was added meanwhile is written now, with the list it joined.
  ChangeSignal::Raise();
  return true;
}

std::u16string PlaylistManager::CreateListFileLocked(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A name that a list still refers to is not free, even when its file is gone.
  auto listed = [this](const std::u16string& file) {
    for (const auto& d : descriptors_)
      if (d.file == file) return true;
    return false;
  };
  std::u16string file;
  for (int n = 1; n < 100000; ++n) {
    const std::string name = ListFileName(n);
    if (!fs::exists(folder / name, ec) && !listed(U16(name))) {
      file = U16(name);
      break;
    }
  }
  if (file.empty()) return {};
  if (!WriteNativePlaylist(U16FromPath(folder / PathFromU16(file)), std::vector<PlaylistEntry>())) return {};
  return file;
}

int PlaylistManager::NewListLocked(std::u16string_view name) {
  const std::u16string file = CreateListFileLocked(data_root_ / "Playlist");
  if (file.empty()) return -1;

  const std::u16string base = TrimControlAndSpace(name);
  auto taken = [this](const std::u16string& title) {
    for (const auto& d : descriptors_)
      if (d.title == title) return true;
    return false;
  };
  std::u16string title = base;
  for (int n = 2; taken(title); ++n) title = base + u" (" + U16(std::to_string(n)) + u")";

  PlaylistDescriptor d = NewDescriptor();
  d.title = title;
  d.file = file;
  descriptors_.push_back(std::move(d));
  MarkManagerChangedLocked();
  return static_cast<int>(descriptors_.size()) - 1;
}

int PlaylistManager::NewList(std::u16string_view name) {
  Guard g(lock_);
  return NewListLocked(name);
}

bool PlaylistManager::DeleteList(int index) {
  // No write of the list's file is under way while it goes.
  std::lock_guard write(write_mutex_);
  bool was_playing;
  std::string manager_bytes;
  fs::path manager_file, list_file;
  {
    Guard g(lock_);
    if (descriptors_.size() < 2 || index < 0 || index >= static_cast<int>(descriptors_.size())) return false;
    const PlaylistDescriptor d = descriptors_[index];
    was_playing = SlotAt(playing_slot_).id == d.id;
    const bool was_editing = d.editing || SlotAt(editing_slot_).id == d.id;
    for (auto& slot : slots_) {
      Slot& s = *slot;
      if (s.id != d.id) continue;
      s.id = 0;
      s.path.clear();
      // A job still filling it keeps its entries until it lets go; nothing of
      // it is written any more.
      if (s.holds == 0) s.list.Clear();
      s.list.SetModified(false);
    }
    if (IsBareFileName(d.file)) list_file = data_root_ / "Playlist" / PathFromU16(d.file);
    descriptors_.erase(descriptors_.begin() + index);
    // Some list is always the edited one: the one now where the deleted one was.
    if (was_editing) {
      const int next = std::min(index, static_cast<int>(descriptors_.size()) - 1);
      for (size_t i = 0; i < descriptors_.size(); ++i) {
        descriptors_[i].editing = static_cast<int>(i) == next;
        descriptors_[i].selected = static_cast<int>(i) == next;
      }
      SetSlotLocked(editing_slot_, next);
    }
    if (was_playing) playing_slot_ = editing_slot_;
    manager_dirty_ = false;
    manager_bytes = ManagerDocumentLocked();
    manager_file = data_root_ / "lstuser.xml";
  }
  // The manager file stops naming the list before its file goes.
  if (WriteFileAtomically(manager_file, manager_bytes)) {
    if (!list_file.empty()) {
      std::error_code ec;
      if (!fs::remove(list_file, ec) && fs::exists(list_file, ec)) {
        // A read-only file: make it writable and try once more.
        fs::permissions(list_file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(list_file, ec);
      }
    }
  } else {
    // The old manager file still names it: the file stays (the next start
    // removes it once no list names it) and the saver tries again.
    Guard g(lock_);
    MarkManagerChangedLocked();
  }
  if (was_playing) {
    if (on_playing_removed_) on_playing_removed_();
    if (on_playing_changed_) on_playing_changed_(PlayingList());
  }
  return true;
}

void PlaylistManager::RenameList(int index, std::u16string_view name) {
  Guard g(lock_);
  if (name.empty() || index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  if (descriptors_[index].title == name) return;
  descriptors_[index].title = std::u16string(name);
  MarkManagerChangedLocked();
}

int PlaylistManager::MoveEditingBefore(int n) {
  Guard g(lock_);
  const int count = static_cast<int>(descriptors_.size());
  int editing = -1;
  for (int i = 0; i < count; ++i)
    if (descriptors_[i].editing) editing = i;
  if (editing < 0 || n < 0) return editing;
  n = std::min(n, count);
  PlaylistDescriptor moved = descriptors_[editing];
  descriptors_.erase(descriptors_.begin() + editing);
  const int at = n > editing ? n - 1 : n;
  descriptors_.insert(descriptors_.begin() + at, std::move(moved));
  if (at != editing) MarkManagerChangedLocked();
  return at;
}

Playlist& PlaylistManager::DefaultList() {
  int index = -1;
  {
    Guard g(lock_);
    for (size_t i = 0; i < descriptors_.size() && index < 0; ++i)
      if (descriptors_[i].title == kDefaultListTitle) index = static_cast<int>(i);
    if (index < 0) index = NewListLocked(kDefaultListTitle);
  }
  if (index >= 0) {
    SetEditing(index);
    SetPlaying(index);
  }
  return PlayingList();
}

int PlaylistManager::AdjacentList(int index, int step) const {
  Guard g(lock_);
  const int count = static_cast<int>(descriptors_.size());
  if (count < 2 || index < 0 || index >= count) return -1;
  return ((index + step) % count + count) % count;
}

void PlaylistManager::SelectOnly(int index) {
  Guard g(lock_);
  for (size_t i = 0; i < descriptors_.size(); ++i) descriptors_[i].selected = static_cast<int>(i) == index;
}

int PlaylistManager::FirstSelected() const {
  Guard g(lock_);
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (descriptors_[i].selected) return static_cast<int>(i);
  return -1;
}

PlaylistManager::Hold PlaylistManager::HoldList(int id) {
  Hold hold;
  Guard g(lock_);
  const int index = IndexOfIdLocked(id);
  if (index < 0) return hold;
  int slot = -1;
  for (int i = 0; i < static_cast<int>(slots_.size()) && slot < 0; ++i)
    if (SlotAt(i).id == id) slot = i;
  if (slot < 0) {
    slot = FreeSlotLocked(-1);
    LoadIntoSlotLocked(slot, descriptors_[index]);
  }
  ++SlotAt(slot).holds;
  hold.manager_ = this;
  hold.slot_ = slot;
  hold.id_ = id;
  hold.list_ = &SlotAt(slot).list;
  return hold;
}

void PlaylistManager::Unhold(int slot) {
  {
    Guard g(lock_);
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
    Slot& s = SlotAt(slot);
    if (s.holds > 0) --s.holds;
  }
  // The saver writes what the job added and lets the list go.
  ChangeSignal::Raise();
}

std::string PlaylistManager::ManagerDocumentLocked() const {
  XmlDocument doc;
  XmlElement root = doc.CreateRoot("lyravox_playlist_manager");
  root.SetAttributeUtf8("version", "1.0");
  const int playing_id = SlotAt(playing_slot_).id;
  for (size_t i = 0; i < descriptors_.size(); ++i) {
    const PlaylistDescriptor& d = descriptors_[i];
    if (d.editing) root.SetAttribute("editing", static_cast<int32_t>(i));
    root.AppendText("\n\t");
    XmlElement e = root.AppendElement("playlist");
    e.SetAttribute("title", d.title);
    e.SetAttribute("path", d.file);
    if (d.id == playing_id) e.SetAttributeUtf8("playing", "0");
  }
  root.AppendText("\n");
  return doc.SaveToString();
}

void PlaylistManager::ReleaseIdleSlotsLocked() {
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
    Slot& s = SlotAt(i);
    if (i == editing_slot_ || i == playing_slot_ || s.holds > 0 || s.writing || s.loading) continue;
    if (s.id != 0 && !s.path.empty() && s.list.IsModified()) continue;  // written on the next pass
    if (s.id == 0 && s.list.Count() == 0) continue;
    s.id = 0;
    s.path.clear();
    s.list.Clear();
    s.list.SetModified(false);
  }
}

bool PlaylistManager::HasUnsaved() const {
  Guard g(lock_);
  if (manager_dirty_) return true;
  for (const auto& s : slots_)
    if (s->id != 0 && !s->path.empty() && !s->loading && s->list.IsModified()) return true;
  return false;
}

bool PlaylistManager::SaveChanged() {
  std::lock_guard write(write_mutex_);
  bool ok = true;
  std::string manager_bytes;
  fs::path root;
  bool write_manager = false;
  {
    Guard g(lock_);
    if (manager_dirty_) {
      manager_dirty_ = false;
      manager_bytes = ManagerDocumentLocked();
      root = data_root_;
      write_manager = true;
    }
  }
  if (write_manager) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (!WriteFileAtomically(root / "lstuser.xml", manager_bytes)) {
      ok = false;
      Guard g(lock_);
      MarkManagerChangedLocked();
    }
  }
  // Each changed list from a copy: the list is free again while the disk works.
  for (size_t i = 0;; ++i) {
    Slot* s;
    std::u16string path;
    std::optional<std::vector<PlaylistEntry>> entries;
    {
      Guard g(lock_);
      if (i >= slots_.size()) break;
      s = slots_[i].get();
      // A list still being read would be written short: its file stays as it is.
      if (s->id == 0 || s->path.empty() || s->loading) continue;
      entries = s->list.TakeUnsaved();
      if (!entries) continue;
      path = s->path;
      s->writing = true;
    }
    const bool written = WritePlaylistEntries(*entries, path);
    Guard g(lock_);
    s->writing = false;
    if (!written) {
      ok = false;
      s->list.SetModified(true);
    }
  }
  Guard g(lock_);
  ReleaseIdleSlotsLocked();
  return ok;
}

bool PlaylistManager::SaveAll() {
  {
    Guard g(lock_);
    manager_dirty_ = true;
  }
  return SaveChanged();
}

bool PlaylistManager::MoveTo(const std::filesystem::path& data_root) {
  std::lock_guard write(write_mutex_);
  Guard g(lock_);
  std::error_code ec;
  if (fs::equivalent(data_root, data_root_, ec) || data_root == data_root_) return true;
  const fs::path from = data_root_ / "Playlist", to = data_root / "Playlist";
  fs::create_directories(to, ec);
  if (!fs::is_directory(to, ec)) return false;
  // Each list's file under its own name where that is free there, else
  // under a free one: lists the folder holds already stay as they are.
  std::vector<std::u16string> files;
  std::set<std::string> used;
  bool ok = true;
  for (const PlaylistDescriptor& d : descriptors_) {
    std::string name = Utf16ToUtf8(d.file);
    for (int n = 1; fs::exists(to / name, ec) || used.count(name); ++n) name = ListFileName(n);
    used.insert(name);
    const std::optional<std::string> bytes = ReadWholeFile(from / PathFromU16(d.file), size_t{1} << 30);
    std::string empty;
    if (!bytes) {
      XmlDocument doc;
      doc.CreateRoot("lyravox_playlist").SetAttributeUtf8("version", "1.1");
      empty = doc.SaveToString();
    }
    if (!WriteFileAtomically(to / name, bytes ? *bytes : empty)) {
      ok = false;
      break;
    }
    files.push_back(U16(name));
  }
  std::vector<PlaylistDescriptor> moved = descriptors_;
  for (size_t i = 0; i < files.size(); ++i) moved[i].file = files[i];
  if (ok) {
    std::swap(moved, descriptors_);
    const fs::path old_root = data_root_;
    data_root_ = data_root;
    ok = WriteFileAtomically(data_root_ / "lstuser.xml", ManagerDocumentLocked());
    if (!ok) {
      std::swap(moved, descriptors_);
      data_root_ = old_root;
    }
  }
  if (!ok) {
    // Nothing half-moved stays behind in the new folder.
    for (const std::u16string& f : files) fs::remove(to / PathFromU16(f), ec);
    return false;
  }
  manager_dirty_ = false;
  // The lists in memory are written to their new files from now on (what
  // they hold unsaved, too).
  for (auto& slot : slots_) {
    const int index = IndexOfIdLocked(slot->id);
    if (index >= 0) slot->path = U16FromPath(to / PathFromU16(descriptors_[index].file));
  }
  return true;
}

PlaylistManager& ThePlaylistManager() {
  static PlaylistManager* manager = [] {
    auto* m = new PlaylistManager(DataRoot());  // lives as long as the process
    SetDurationTargets([m] { return m->LoadedLists(); });
    return m;
  }();
  return *manager;
}

}  // namespace lyravox
