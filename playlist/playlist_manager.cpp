#include "playlist/playlist_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "io/xml_document.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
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
// make a flush write, or a delete remove, something outside that folder.
bool IsBareFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

}  // namespace

PlaylistManager::PlaylistManager(std::filesystem::path data_root) : data_root_(std::move(data_root)) {}

PlaylistManager::~PlaylistManager() = default;

std::filesystem::path PlaylistManager::ManagerFile() const { return data_root_ / "lstuser.xml"; }
std::filesystem::path PlaylistManager::PlaylistFolder() const { return data_root_ / "Playlist"; }

int PlaylistManager::Count() const {
  Guard g(lock_);
  return static_cast<int>(descriptors_.size());
}

std::vector<PlaylistDescriptor> PlaylistManager::Descriptors() const {
  Guard g(lock_);
  return descriptors_;
}

int PlaylistManager::SlotId(int slot) const {
  Guard g(lock_);
  return slots_[slot & 1].id;
}

int PlaylistManager::IndexOfIdLocked(int id) const {
  if (id == 0) return -1;
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (descriptors_[i].id == id) return static_cast<int>(i);
  return -1;
}

int PlaylistManager::PlayingIndex() const {
  Guard g(lock_);
  return IndexOfIdLocked(slots_[playing_slot_].id);
}

int PlaylistManager::EditingIndex() const {
  Guard g(lock_);
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (descriptors_[i].editing) return static_cast<int>(i);
  return -1;
}

bool PlaylistManager::Flush(int slot) {
  Slot& s = slots_[slot & 1];
  if (s.path.empty() || !s.list.IsModified()) return true;
  if (!WritePlaylistFile(s.list, s.path)) return false;
  s.list.SetModified(false);
  return true;
}

void PlaylistManager::LoadIntoSlotLocked(int slot, const PlaylistDescriptor& descriptor) {
  Slot& s = slots_[slot & 1];
  Flush(slot);
  s.id = descriptor.id;
  s.path.clear();
  if (IsBareFileName(descriptor.file)) s.path = U16FromPath(PlaylistFolder() / PathFromU16(descriptor.file));
  s.list.Clear();
  if (!s.path.empty()) ReadPlaylistFile(s.list, s.path);
  // The list now equals its file: nothing to write until it changes.
  s.list.SetModified(false);
  for (const PlaylistEntry& e : s.list.Snapshot())
    if (e.time < 0) EnqueueDuration(e);
}

void PlaylistManager::SetSlotLocked(int& which, int other, int index) {
  if (index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  const PlaylistDescriptor& d = descriptors_[index];
  for (int slot = 0; slot < 2; ++slot) {
    if (slots_[slot].id == d.id) {
      which = slot;
      return;
    }
  }
  which = 1 - other;
  LoadIntoSlotLocked(which, d);
}

void PlaylistManager::SetEditing(int index) {
  Guard g(lock_);
  if (index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  for (auto& d : descriptors_) d.editing = false;
  descriptors_[index].editing = true;
  SetSlotLocked(editing_slot_, playing_slot_, index);
}

void PlaylistManager::SetPlaying(int index) {
  Guard g(lock_);
  SetSlotLocked(playing_slot_, editing_slot_, index);
}

bool PlaylistManager::IsPlayingList(int index) const {
  Guard g(lock_);
  return index >= 0 && index < static_cast<int>(descriptors_.size()) &&
         descriptors_[index].id == slots_[playing_slot_].id;
}

void PlaylistManager::LoadManager() {
  Guard g(lock_);
  if (!descriptors_.empty()) return;
  XmlDocument doc;
  if (!doc.Load(ManagerFile())) return;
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
  for (auto& d : descriptors_)
    if (!IsBareFileName(d.file)) d.file = CreateListFileLocked();
  if (playing >= 0) SetSlotLocked(playing_slot_, editing_slot_, playing);
  if (editing >= 0 && editing < static_cast<int32_t>(descriptors_.size())) {
    descriptors_[editing].editing = true;
    for (size_t i = 0; i < descriptors_.size(); ++i) descriptors_[i].selected = static_cast<int32_t>(i) == editing;
    // The edited slot holds the list marked for editing (else the management
    // view would show, and take edits into, an empty list that is never saved).
    SetSlotLocked(editing_slot_, playing_slot_, editing);
  }
}

void PlaylistManager::StartUp() {
  LoadManager();
  bool has_list;
  {
    Guard g(lock_);
    has_list = slots_[playing_slot_].id != 0;
    for (const auto& d : descriptors_) has_list = has_list || d.editing;
  }
  if (has_list) return;
  Guard g(lock_);
  if (NewListLocked(kDefaultListTitle) < 0 && descriptors_.empty()) return;
  for (auto& d : descriptors_) d.editing = false;
  descriptors_[0].editing = true;
  SetSlotLocked(playing_slot_, editing_slot_, 0);
  SetSlotLocked(editing_slot_, playing_slot_, 0);  // the same list, in the same slot
}

std::u16string PlaylistManager::CreateListFileLocked() {
  const fs::path folder = PlaylistFolder();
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
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "user%04d.lvx", n);
    if (!fs::exists(folder / buffer, ec) && !listed(U16(buffer))) {
      file = U16(buffer);
      break;
    }
  }
  if (file.empty()) return {};
  Playlist empty;
  if (!WriteNativePlaylist(U16FromPath(folder / PathFromU16(file)), empty)) return {};
  return file;
}

int PlaylistManager::NewListLocked(std::u16string_view name) {
  const std::u16string file = CreateListFileLocked();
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
  return static_cast<int>(descriptors_.size()) - 1;
}

int PlaylistManager::NewList(std::u16string_view name) {
  Guard g(lock_);
  return NewListLocked(name);
}

bool PlaylistManager::DeleteList(int index) {
  bool was_playing;
  {
    Guard g(lock_);
    if (descriptors_.size() < 2 || index < 0 || index >= static_cast<int>(descriptors_.size())) return false;
    const PlaylistDescriptor d = descriptors_[index];
    was_playing = slots_[playing_slot_].id == d.id;
    for (Slot& s : slots_) {
      if (s.id != d.id) continue;
      s.id = 0;
      s.path.clear();
      s.list.Clear();
      s.list.SetModified(false);
    }
    if (IsBareFileName(d.file)) {
      const fs::path file = PlaylistFolder() / PathFromU16(d.file);
      std::error_code ec;
      if (!fs::remove(file, ec) && fs::exists(file, ec)) {
        // A read-only file: make it writable and try once more.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(file, ec);
      }
    }
    descriptors_.erase(descriptors_.begin() + index);
    if (was_playing) playing_slot_ = editing_slot_;
  }
  if (was_playing && on_playing_removed_) on_playing_removed_();
  return true;
}

void PlaylistManager::RenameList(int index, std::u16string_view name) {
  Guard g(lock_);
  if (name.empty() || index < 0 || index >= static_cast<int>(descriptors_.size())) return;
  descriptors_[index].title = std::u16string(name);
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

bool PlaylistManager::SaveAll() {
  bool ok;
  {
    Guard g(lock_);
    XmlDocument doc;
    XmlElement root = doc.CreateRoot("lyravox_playlist_manager");
    root.SetAttributeUtf8("version", "1.0");
    const int playing_id = slots_[playing_slot_].id;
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
    std::error_code ec;
    fs::create_directories(data_root_, ec);
    ok = doc.Save(ManagerFile());
    ok = Flush(0) && ok;
    ok = Flush(1) && ok;
  }
  return ok;
}

PlaylistManager& ThePlaylistManager() {
  static PlaylistManager* manager = [] {
    auto* m = new PlaylistManager(DataRoot());  // lives as long as the process
    SetDurationTargets([m] { return std::vector<Playlist*>{&m->SlotList(0), &m->SlotList(1)}; });
    return m;
  }();
  return *manager;
}

}  // namespace lyravox
