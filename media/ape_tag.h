#pragma once
// The APE tag object: what the end of a file holds. An ID3v1 block becomes
// items "ID3_Title", "ID3_Artist", ...; an APEv2 (or APEv1) tag is found by its
// footer before the ID3v1 block or at the end, or before a Lyrics3v2 block.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/track.h"

namespace lyravox {

class TagContentSink;
class TextFileReader;

struct ApeItem {
  std::string key;
  std::string_view value;  // points into the owning ApeTag
  uint32_t flags = 0;
};

class ApeTag {
 public:
  static constexpr size_t kFooterSize = 32;

  ApeTag() = default;
  ApeTag(const ApeTag&) = delete;
  ApeTag& operator=(const ApeTag&) = delete;

  // Looks at the end of the file; keeps whatever it could read.
  void Analyze(TextFileReader& file);

  bool HasApeTag() const { return has_ape_; }
  bool HasId3Tag() const { return has_id3_; }
  int Version() const { return version_; }  // 1000 or 2000; 0 without an APE tag
  const std::vector<ApeItem>& Items() const { return items_; }
  // Where the tags at the end (APE tag, Lyrics3v2 block, ID3v1 block) begin:
  // the end of the audio. The file's size when there are none.
  int64_t TagsStart() const { return tags_start_; }

 private:
  void AddId3Items(const uint8_t* block);
  // Tries an APE footer whose last byte is just before footer_end.
  bool ReadTagEndingAt(TextFileReader& file, int64_t footer_end);
  int64_t FindLyrics3v2Start(TextFileReader& file) const;

  bool has_ape_ = false;
  bool has_id3_ = false;
  int version_ = 0;
  int64_t tags_start_ = 0;
  std::vector<ApeItem> items_;
  std::array<std::string, 7> id3_values_;
  std::vector<uint8_t> body_;
};

// Maps the object's items into the APEv2 and ID3v1 records (only fields still
// empty or 0 are filled) and hands lyrics and cue sheets to the sink. With
// apev1_reset, an APEv1 tag's record is emptied afterwards, its texts not
// being UTF-8.
void MapApeTag(const ApeTag& tag, TrackTags& ape, TrackTags& id3v1, TagContentSink* sink, bool apev1_reset);

// Reads the APE tag object of a file and maps it (the APE tag block step).
void ReadApeTagBlock(TextFileReader& file, TrackTags& ape, TrackTags& id3v1, TagContentSink* sink,
                     bool apev1_reset = true);

}  // namespace lyravox
