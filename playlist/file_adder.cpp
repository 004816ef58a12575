#include "playlist/file_adder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <atomic>
#include <string>
#include <system_error>
#include <vector>

#include "io/archive_member.h"
#include "io/media_formats.h"
#include "media/tag_reader.h"
#include "platform/event_hub.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/cue_sheet.h"
#include "playlist/duration_scan.h"
#include "playlist/foreign_playlist.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/quick_search.h"

namespace lyravox {

namespace {

std::atomic<bool> g_notify{false};

// The table's row for the path's extension, or null.
const MediaFormat* FormatOf(std::u16string_view path) {
  const std::u16string ext = ExtensionOf(path);
  return ext.empty() ? nullptr : FindMediaFormat(ext);
}

// How adding treats a file: archives and sheets always count; playlists and
// audio only where the table says adding takes them.
bool Is(const MediaFormat* format, FormatKind kind) {
  if (!format || format->kind != kind) return false;
  return kind == FormatKind::kArchive || kind == FormatKind::kCue || format->adds;
}

// The fallback title: the cleaned file name, or the plain one when cleaning
// leaves nothing.
std::u16string TitleFromName(std::u16string_view path) {
  const std::u16string_view stem = StemPart(path);
  std::u16string title = TrimControlAndSpace(CleanTitle(stem));
  return title.empty() ? std::u16string(stem) : title;
}

std::u16string FolderName(std::u16string_view path) {
  std::u16string_view folder = FolderPart(path);
  while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) folder.remove_suffix(1);
  return std::u16string(NamePart(folder));
}

// Collects a sheet that the tag readers find in the file.
struct CueCollector : TagContentSink {
  std::string sheet;
  bool is_text = false;
  bool found = false;
  void CueSheet(const uint8_t* bytes, size_t size, bool text) override {
    if (found) return;
    sheet.assign(reinterpret_cast<const char*>(bytes), size);
    is_text = text;
    found = true;
  }
};

int AddFileImpl(Playlist& list, std::u16string_view path, std::u16string_view package, bool whole_only);

}  // namespace

bool IsSupportedAudio(std::u16string_view path) { return Is(FormatOf(path), FormatKind::kAudio); }
bool IsPlaylistFile(std::u16string_view path) { return Is(FormatOf(path), FormatKind::kPlaylist); }
bool IsArchiveFile(std::u16string_view path) { return Is(FormatOf(path), FormatKind::kArchive); }
bool IsCueFile(std::u16string_view path) { return Is(FormatOf(path), FormatKind::kCue); }

void SetAddNotify(bool on) { g_notify = on; }
bool AddNotify() { return g_notify; }

namespace {
thread_local int t_quiet = 0;
}  // namespace

QuietAdditions::QuietAdditions() { ++t_quiet; }
QuietAdditions::~QuietAdditions() { --t_quiet; }

void NotifyEntriesAdded(const Playlist& list) {
  if (t_quiet > 0) return;
  if (g_notify) Events<EntriesAdded>().Post({&list});
}

namespace {

// AddPath for a full path; sheets: the sheets of its folder when a walk over the
// folder listed them.
int AddFullPath(Playlist& list, const std::u16string& full, bool allow_playlists, const FolderSheets* sheets) {
  const MediaFormat* format = FormatOf(full);  // looked up once per file
  if (Is(format, FormatKind::kArchive)) return AddArchive(list, full);
  if (Is(format, FormatKind::kCue)) return AddCueSheet(list, full, {}, {});
  if (Is(format, FormatKind::kPlaylist) && allow_playlists) return ReadPlaylistFile(list, full);
  if (!Is(format, FormatKind::kAudio)) return -1;
  if (auto sheet = FindCueForAudio(full, sheets)) {
    // A sheet beside the file that yields nothing (broken, or about another
    // file) does not keep the file out of the list.
    const int index = AddCueSheet(list, *sheet, {}, full);
    if (index >= 0) return index;
  }
  return AddFile(list, full, {});
}

}  // namespace

int AddPath(Playlist& list, std::u16string_view path, bool allow_playlists, std::u16string_view base_folder) {
  if (path.empty()) return -1;
  return AddFullPath(list, ResolveLocation(path, base_folder), allow_playlists, nullptr);
}

int AddFile(Playlist& list, std::u16string_view path, std::u16string_view package) {
  return AddFileImpl(list, path, package, false);
}

namespace {

int AddFileImpl(Playlist& list, std::u16string_view path, std::u16string_view package, bool whole_only) {
  PlaylistEntry e;
  e.path = path;
  e.package = package;
  // The location is the archive's for an archive track.
  if (e.package.empty()) e.path = ResolveLocation(e.path, {});
  else e.package = ResolveLocation(e.package, {});
  const int found = whole_only ? list.FindCut(e.path, e.package, -1) : list.FindPath(e.path, e.package);
  if (found >= 0) return found;

  const std::u16string title = TitleFromName(e.path);
  // The folder that holds the file; for a member at an archive's top, the
  // archive stands for the folder.
  std::u16string album = FolderName(e.path);
  if (album.empty() && !e.package.empty()) album = StemPart(e.package);
  CueCollector cue;
  ReadTags(AddNotify(), e, &cue);
  if (cue.found) {
    const int index = AddEmbeddedCueSheet(list, cue.sheet, cue.is_text, e.package, e.path);
    if (index >= 0) return index;
  }
  if (e.title.empty()) e.title = title;
  if (e.album.empty()) e.album = album;
  e.order = list.MaxOrder() + 1;
  const int index = list.Append(e, false);
  NotifyEntriesAdded(list);
  if (e.time < 0) EnqueueDuration(e);
  return index;
}

}  // namespace

namespace {

// Folders already scanned in this walk, so a link back up the tree ends it.
using Visited = std::set<std::pair<dev_t, ino_t>>;

int AddFolderOnce(Playlist& list, const fs::path& folder, bool include_archives, Visited& visited) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !visited.emplace(st.st_dev, st.st_ino).second) return -1;
  // The folder is read once: its sub-folders, its files (as the list will name
  // them), and its sheets, which every audio file beside them asks for.
  struct Item {
    fs::path path;
    std::u16string name;  // empty for a sub-folder
  };
  std::vector<Item> items;
  FolderSheets sheets;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      items.push_back({it->path(), {}});
      continue;
    }
    std::u16string full = U16FromPath(it->path());
    if (IsCueFile(full)) sheets.Add(std::u16string(NamePart(full)));
    items.push_back({{}, std::move(full)});
  }
  // The names in the order a file manager shows them (the directory's own
  // order is arbitrary: an album would play 02, 03, 01); a sub-folder where
  // its name falls among the files.
  auto name_of = [](const Item& item) {
    return item.name.empty() ? item.path.filename().u16string() : std::u16string(NamePart(item.name));
  };
  std::vector<std::pair<std::u16string, size_t>> order;
  for (size_t i = 0; i < items.size(); ++i) order.emplace_back(name_of(items[i]), i);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
  int result = -1;
  for (const auto& [name, at] : order) {
    const Item& item = items[at];
    int index;
    if (item.name.empty()) {
      index = AddFolderOnce(list, item.path, include_archives, visited);
    } else if (IsArchiveFile(item.name) && !include_archives) {
      continue;
    } else {
      index = AddFullPath(list, item.name, false, &sheets);
    }
    if (result < 0 && index >= 0) result = index;
  }
  return result;
}

}  // namespace

int AddFolder(Playlist& list, std::u16string_view folder, bool include_archives) {
  Visited visited;
  // Resolved once here, so every name found below is already a full path.
  return AddFolderOnce(list, PathFromU16(ResolveLocation(folder, {})), include_archives, visited);
}

int AddArchive(Playlist& list, std::u16string_view archive) {
  std::optional<std::vector<std::u16string>> names = ListArchiveMembers(archive);
  if (!names) return -1;
  std::vector<std::u16string> kept;
  for (std::u16string& name : *names)
    if (IsCueFile(name) || IsSupportedAudio(name)) kept.push_back(std::move(name));
  int result = -1;
  for (const std::u16string& name : kept) {
    if (!IsCueFile(name)) continue;
    const int index = AddCueSheet(list, name, archive, {}, &kept);
    if (result < 0 && index >= 0) result = index;
  }
  for (const std::u16string& name : kept) {
    if (IsCueFile(name)) continue;
    // Also a member whose sheet tracks were just added: the whole file is an
    // entry of its own, once.
    const int index = AddFileImpl(list, name, archive, true);
    if (result < 0 && index >= 0) result = index;
  }
  return result;
}

}  // namespace lyravox
