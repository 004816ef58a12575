/*
 * Keeps three record lists loaded lazily from XML in the System folder by the first call that
 * needs them, all calls holding lock_. Find matches a key of the last N fields and returns the
 * path of an existing file in the store's data folder, emptying records whose file has gone; Add
 * replaces or appends; Save rewrites only modified stores, leaving emptied records out.
 */
#include "lyrics/reference_stores.h"

#include <mutex>

#include "io/xml_document.h"
#include "lyrics/name_cleaning.h"
#include "platform/fs/paths.h"

namespace lyravox {
namespace {

struct StoreLayout {
  const char* file;
  const char* root;
  const char* data_folder;
  int key_fields;  // title/album/artist from the back: 3, 2 or 1
};

// Indexed by Kind, so the order must follow kLyrics, kAlbum, kArtist.
constexpr StoreLayout kLayouts[] = {
    {"lyrics.xml", "lyravox_lyrics_reference", "Lyrics", 3},
    {"album.xml", "lyravox_album_reference", "Album", 2},
    {"artist.xml", "lyravox_artist_reference", "Artist", 1},
};

using Record = ReferenceStores::Record;

// Keys in table order: title, album, artist (the stores use the last N).
bool SameKey(const Record& a, const Record& b, int key_fields) {
  if (key_fields >= 3 && a.title != b.title) return false;
  if (key_fields >= 2 && a.album != b.album) return false;
  return a.artist == b.artist;
}

// Fields are cleaned as Add stores them, so a key from a track compares equal to a saved record.
Record KeyOf(const TrackTags& track, int key_fields) {
  Record key;
  if (key_fields >= 3) key.title = RemoveXmlUnsafe(track.title);
  if (key_fields >= 2) key.album = RemoveXmlUnsafe(track.album);
  key.artist = RemoveXmlUnsafe(track.artist);
  return key;
}

// Stored names are bare file names; anything that would reach outside the
// store's folder is not followed.
bool IsBareName(std::u16string_view name) {
  // Rejects empty names, "." and "..", and any separator, so "../x.jpg" is not followed.
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string_view::npos;
}

bool IsReadableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

ReferenceStores& ReferenceStores::Instance() {
  static ReferenceStores stores;
  return stores;
}

void ReferenceStores::LoadOnce() {
  // Set before reading, so a missing or broken file is not retried; that store just stays empty.
  if (loaded_) return;
  loaded_ = true;
  system_folder_ = DataSubfolder("System");
  for (int kind = 0; kind < kKindCount; ++kind) {
    const StoreLayout& layout = kLayouts[kind];
    XmlDocument doc;
    // A file that does not load leaves its store empty without marking it modified.
    if (!doc.Load(system_folder_ / layout.file)) continue;
    for (const XmlElement& ref : doc.SelectNodes(std::string(layout.root) + "/ref")) {
      Record record;
      ref.GetAttribute("title", record.title);
      ref.GetAttribute("album", record.album);
      ref.GetAttribute("artist", record.artist);
      ref.GetAttribute("file", record.file);
      stores_[kind].records.push_back(std::move(record));
    }
  }
}

std::u16string ReferenceStores::Find(Kind kind, const TrackTags& track) {
  std::lock_guard lock(lock_);
  LoadOnce();
  const StoreLayout& layout = kLayouts[kind];
  const Record key = KeyOf(track, layout.key_fields);
  Store& store = stores_[kind];
  for (Record& record : store.records) {
    if (record.file.empty() || !SameKey(record, key, layout.key_fields)) continue;
    // A non-bare name is skipped but not emptied, so Save writes it back unchanged.
    if (!IsBareName(record.file)) continue;
    const fs::path folder = DataSubfolder(layout.data_folder);
    if (auto found = FindNameIgnoringCase(folder, record.file); found && IsReadableFile(*found))
      return U16FromPath(*found);
    // Emptied and marked modified so Save drops it; the loop goes on to later records with the
    // same key.
    record.file.clear();
    store.modified = true;
  }
  return {};
}

void ReferenceStores::Add(Kind kind, const TrackTags& track, std::u16string_view file_name) {
  std::lock_guard lock(lock_);
  LoadOnce();
  const StoreLayout& layout = kLayouts[kind];
  // Keys are kept in the form a saved store gives back, so a song found in this
  // run is found the same way after a restart.
  Record record = KeyOf(track, layout.key_fields);
  record.file = RemoveXmlUnsafe(file_name);
  Store& store = stores_[kind];
  // Marked modified even when the new record equals the old one.
  store.modified = true;
  for (Record& existing : store.records) {
    // Only the first record with an equal key is replaced.
    if (SameKey(existing, record, layout.key_fields)) {
      existing = std::move(record);
      return;
    }
  }
  store.records.push_back(std::move(record));
}

bool ReferenceStores::Save() {
  std::lock_guard lock(lock_);
  // Never loaded means nothing changed, which counts as success.
  if (!loaded_) return true;
  bool ok = true;
  for (int kind = 0; kind < kKindCount; ++kind) {
    Store& store = stores_[kind];
    if (!store.modified) continue;
    const StoreLayout& layout = kLayouts[kind];
    XmlDocument doc;
    XmlElement root = doc.CreateRoot(layout.root);
    root.SetAttributeUtf8("version", "1.1");
    for (const Record& record : store.records) {
      if (record.file.empty()) continue;
      // The text nodes put each ref on its own tabbed line.
      root.AppendText("\n\t");
      XmlElement ref = root.AppendElement("ref");
      if (layout.key_fields >= 3) ref.SetAttribute("title", record.title);
      if (layout.key_fields >= 2) ref.SetAttribute("album", record.album);
      ref.SetAttribute("artist", record.artist);
      ref.SetAttribute("file", record.file);
    }
    root.AppendText("\n");
    // The flag stays set on a failed write, so the next Save tries that store again.
    if (doc.Save(system_folder_ / layout.file)) store.modified = false;
    else ok = false;
  }
  return ok;
}

std::vector<ReferenceStores::Record> ReferenceStores::Records(Kind kind) {
  std::lock_guard lock(lock_);
  LoadOnce();
  return stores_[kind].records;
}

bool SaveReferenceStores() { return ReferenceStores::Instance().Save(); }

}  // namespace lyravox
