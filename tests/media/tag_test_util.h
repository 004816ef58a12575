#pragma once
// Helpers for the tag reader tests: a sink that records what it is given,
// builders for the tag blocks no tool here writes, and file splicing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/tag_content_sink.h"
#include "media/track.h"
#include "tests/test_util.h"

namespace lyravox::test {

struct RecordingSink : TagContentSink {
  struct Cue {
    std::string bytes;
    bool is_text;
  };
  std::vector<Cue> cue_sheets;
  std::vector<std::string> lyrics_bytes;
  std::vector<std::u16string> lyrics_texts;
  std::vector<std::string> pictures;

  void CueSheet(const uint8_t* b, size_t n, bool is_text) override {
    cue_sheets.push_back({std::string(reinterpret_cast<const char*>(b), n), is_text});
  }
  void LyricsBytes(const uint8_t* b, size_t n) override {
    lyrics_bytes.emplace_back(reinterpret_cast<const char*>(b), n);
  }
  void LyricsText(const char16_t* t, size_t n) override { lyrics_texts.emplace_back(t, n); }
  void Picture(const uint8_t* b, size_t n) override { pictures.emplace_back(reinterpret_cast<const char*>(b), n); }
};

// Little-endian numbers as bytes.
std::string Le16Bytes(uint16_t v);
std::string Le32Bytes(uint32_t v);
std::string Le64Bytes(uint64_t v);
std::string Utf16Le(std::u16string_view s, bool terminate = true);

// An APE tag: items (key, value, flags), then a footer; with_header adds the
// 32-byte header in front. version 1000 for APEv1, 2000 for APEv2.
struct ApeItemSpec {
  std::string key;
  std::string value;
  uint32_t flags = 0;
};
std::string ApeTagBytes(const std::vector<ApeItemSpec>& items, uint32_t version = 2000, bool with_header = true,
                        int64_t item_count_override = -1);
std::string ApeItemsBody(const std::vector<ApeItemSpec>& items);
std::string ApeTagFromBody(const std::string& body, uint32_t item_count, uint32_t version = 2000,
                           bool with_header = true);

// A string from a literal, embedded zero bytes included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// A Lyrics3 v2.00 block with an IND field and (when given) a LYR field.
std::string Lyrics3v2Bytes(const std::string& lyrics);

// A 128-byte ID3v1 block with the given texts and genre byte.
std::string Id3v1Bytes(const std::string& title, const std::string& artist, const std::string& album,
                       uint8_t genre = 255, int track = 0);

// ASF: objects are GUID + 64-bit size + body; the header wraps them.
std::string AsfObject(const std::string& guid16, const std::string& body);
std::string AsfHeader(const std::vector<std::string>& objects, uint32_t count_override = 0);
std::string AsfContentDescription(std::u16string_view title, std::u16string_view author,
                                  std::u16string_view description = u"");
struct AsfAttribute {
  std::u16string name;
  uint16_t type;
  std::string value;
};
std::string AsfExtendedContent(const std::vector<AsfAttribute>& attributes, int count_override = -1);
extern const std::string kAsfContentDescriptionGuid;
extern const std::string kAsfExtendedContentGuid;

// The APE tag at the end of a tool-made file (header and footer included).
std::string TrailingApeTag(const std::string& file);
// The file without a leading ID3v2 tag and without trailing ID3v1.
std::string WithoutTrailingId3v1(const std::string& file);

// Reads the tags of a file on disk with a recording sink.
struct ReadResult {
  TrackItem item;
  TrackTags id3v1, id3v2, wma, ape, ogg, flac, mp4, riff;
  RecordingSink sink;
  bool opened = false;
};
ReadResult ReadPath(const fs::path& path, int order = 0);

}  // namespace lyravox::test
