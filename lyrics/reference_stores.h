#pragma once
// Three small XML indexes that remember which stored lyric file, album picture
// and artist picture belongs to which song: "lyrics.xml" (title, album, artist),
// "album.xml" (album, artist) and "artist.xml" (artist) in the data folder's
// System/, their files relative to Lyrics/, Album/ and Artist/.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "media/track.h"
#include "platform/spin_flag.h"

namespace lyravox {

class ReferenceStores {
 public:
  enum Kind { kLyrics, kAlbum, kArtist, kKindCount };

  struct Record {
    std::u16string title;
    std::u16string album;
    std::u16string artist;
    std::u16string file;
  };

  // The stores are loaded from the data folder in force at their first use.
  ReferenceStores() = default;
  ReferenceStores(const ReferenceStores&) = delete;
  ReferenceStores& operator=(const ReferenceStores&) = delete;

  // The program's stores.
  static ReferenceStores& Instance();

  // The full path of the stored file for the track's song, or empty. A record
  // whose file has gone is emptied on the way, so the next save drops it.
  std::u16string FindLyrics(const TrackTags& track) { return Find(kLyrics, track); }
  std::u16string FindAlbumPicture(const TrackTags& track) { return Find(kAlbum, track); }
  std::u16string FindArtistPicture(const TrackTags& track) { return Find(kArtist, track); }

  // Records file_name (relative to the store's data folder) for the song,
  // replacing the record of an equal key.
  void AddLyrics(const TrackTags& track, std::u16string_view file_name) { Add(kLyrics, track, file_name); }
  void AddAlbumPicture(const TrackTags& track, std::u16string_view file_name) { Add(kAlbum, track, file_name); }
  void AddArtistPicture(const TrackTags& track, std::u16string_view file_name) { Add(kArtist, track, file_name); }

  // Writes every changed store (atomically) and clears its modified flag; false
  // when a write failed.
  bool Save();

  // The records in memory, for inspection.
  std::vector<Record> Records(Kind kind);

 private:
  struct Store {
    std::vector<Record> records;
    bool modified = false;
  };

  std::u16string Find(Kind kind, const TrackTags& track);
  void Add(Kind kind, const TrackTags& track, std::u16string_view file_name);
  void LoadOnce();

  SpinFlag lock_;
  bool loaded_ = false;
  std::filesystem::path system_folder_;
  Store stores_[kKindCount];
};

// Saves the program's stores; called once at shutdown after the configuration.
bool SaveReferenceStores();

}  // namespace lyravox
