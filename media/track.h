#pragma once
// The track record every playlist entry is, in three layers: tags (what a tag
// reader fills), item (where the sound comes from), entry (per-list state).
#include <cstdint>
#include <string>

#include "platform/text/compact_text.h"

namespace lyravox {

enum TrackFlag : uint32_t {
  kFlagEmbeddedLyrics = 1,
  kFlagEmbeddedPicture = 2,
  kFlagLyricDownloadTried = 0x10000,
};

struct TrackTags {
  std::u16string title;
  std::u16string artist;
  std::u16string album;
  CompactText genre;  // most entries have none of these: see CompactText
  CompactText comment;
  int16_t year = 0;
  int16_t track_index = 0;
  int16_t track_total = 0;
  int32_t time = -1;  // ms, -1 unknown
  uint32_t flag = 0;

  void ResetTags() { *this = TrackTags(); }
  void CopyTags(const TrackTags& other) { *this = other; }
};

struct TrackItem : TrackTags {
  int32_t time_begin = -1;  // ms inside the file; -1 the whole file
  int32_t time_end = -1;    // ms; -1 to the end of the file
  int32_t lyrics_offset = 0;
  CompactText package;  // archive holding the track, empty for a disk file
  std::u16string path;  // the file, or the member name inside package
  CompactText lyrics;
  CompactText picture;
  CompactText artist_picture;

  void ResetItem() { *this = TrackItem(); }
  void CopyItem(const TrackItem& other) { *this = other; }

  // Locations are made absolute by ResolveLocation (playlist/location.h) when
  // a record is added to a list.
};

// Why the player marked an entry unplayable, as far as it could tell.
enum class UnplayableReason : uint8_t { kUnknown = 0, kFileMissing, kUndecodable };

struct PlaylistEntry : TrackItem {
  bool playing = false;
  bool selected = false;
  bool unplayable = false;
  UnplayableReason unplayable_reason = UnplayableReason::kUnknown;
  int16_t rating = 0;
  int32_t order = -1;

  void ResetEntry() { *this = PlaylistEntry(); }
  void CopyEntry(const PlaylistEntry& other) { *this = other; }

  // The display mode (0-7) lists are shown in: the user's setting, which the
  // windows and the terminal player read when they name an entry.
  static int GlobalDisplayMode();
  static void SetGlobalDisplayMode(int mode);
};

// Identity: equal time_begin, exactly equal package and path.
bool SameTrack(const TrackItem& a, const TrackItem& b);
// Path equality of entries. Paths written on Windows (IsWindowsPath) name the
// same file when equal after folding A-Z and treating "\" and "/" alike, as
// Windows compares them; every other path only when equal, since names here
// differ by letter case (Song.wav and song.wav are two files).
bool SamePath(std::u16string_view a, std::u16string_view b);
// The form SamePath compares: equal keys exactly when SamePath holds, for
// looking entries up by path.
std::u16string SamePathKey(std::u16string_view path);
// title, artist, album and genre equal ignoring letter case.
bool SameSong(const TrackTags& a, const TrackTags& b);

// Display text of tags for a mode (0-7, clamped), joined with " - ", empty
// artist/album left out. The Into form refills out, so a walk over a long
// list reuses one buffer.
std::u16string BuildDisplayText(const TrackTags& tags, int mode);
void BuildDisplayTextInto(const TrackTags& tags, int mode, std::u16string& out);

}  // namespace lyravox
