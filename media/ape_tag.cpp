/*
 * Reads the tag blocks at the end of a file: an ID3v1 block in the last 128 bytes, and an APE tag
 * whose footer ends just before that block or, failing that, just before a Lyrics3v2 block found
 * by its marker. Both give key and value items, the ID3v1 fields under "ID3_" keys, and
 * tags_start_ ends at the lowest offset where a recognised block begins. MapApeTag then copies
 * plain keys into ape and "ID3_" keys into id3v1, filling only empty or zero fields, and passes
 * lyrics and cue sheet bytes to the sink.
 */
#include "media/ape_tag.h"

#include <algorithm>
#include <cstring>

#include "io/text_file_reader.h"
#include "media/genre_table.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"
#include "platform/text/encoding.h"

namespace lyravox {

namespace {

constexpr size_t kId3v1Size = 128;
constexpr size_t kLyricsSearch = 1024;

// A field of the ID3v1 block: blanks and zero bytes cut from its end, then
// converted from the ANSI code page to UTF-8.
std::string Id3Field(const uint8_t* p, size_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return U8(AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
}

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

void ApeTag::AddId3Items(const uint8_t* b) {
  // The fields lie at fixed offsets: title 3, artist 33, album 63 (30 bytes each), year 93 (4),
  // comment 97 (28).
  id3_values_[0] = Id3Field(b + 3, 30);
  id3_values_[1] = Id3Field(b + 33, 30);
  id3_values_[2] = Id3Field(b + 63, 30);
  id3_values_[3] = Id3Field(b + 93, 4);
  id3_values_[4] = Id3Field(b + 97, 28);
  // Byte 126 is a track number only in ID3v1.1, where byte 125 is zero;
  // otherwise it is the comment's last character.
  id3_values_[5] = b[125] == 0 ? std::to_string(b[126]) : std::string();
  // An index beyond the genre table gives "Undefined".
  id3_values_[6] = b[127] < kGenreCount ? kGenreNames[b[127]] : "Undefined";
  static const char* const kKeys[] = {"ID3_Title", "ID3_Artist", "ID3_Album", "ID3_Year",
                                      "ID3_Comment", "ID3_Track", "ID3_Genre"};
  for (size_t i = 0; i < id3_values_.size(); ++i) items_.push_back({kKeys[i], id3_values_[i], 0});
}

void ApeTag::Analyze(TextFileReader& file) {
  const int64_t size = file.Size();
  std::vector<uint8_t> block;
  // Needs a file of at least 128 bytes whose last 128 begin with "TAG".
  if (size >= static_cast<int64_t>(kId3v1Size) && ReadBytesAt(file, size - kId3v1Size, kId3v1Size, block) &&
      std::memcmp(block.data(), "TAG", 3) == 0) {
    has_id3_ = true;
    AddId3Items(block.data());
  }
  const int64_t end = size - (has_id3_ ? static_cast<int64_t>(kId3v1Size) : 0);
  // Starts at the ID3v1 block, or the file size without one, and moves down only when an earlier
  // block is found.
  tags_start_ = end;
  if (ReadTagEndingAt(file, end)) return;
  // The Lyrics3v2 block is looked for only when no APE footer ends right there.
  const int64_t lyrics_start = FindLyrics3v2Start(file);
  if (lyrics_start < 0) return;
  tags_start_ = lyrics_start;
  // An APE tag before the lyrics block lowers tags_start_ again; without one it stays at the
  // lyrics start.
  ReadTagEndingAt(file, lyrics_start);
}

bool ApeTag::ReadTagEndingAt(TextFileReader& file, int64_t footer_end) {
  std::vector<uint8_t> footer;
  if (footer_end < static_cast<int64_t>(kFooterSize) ||
      !ReadBytesAt(file, footer_end - kFooterSize, kFooterSize, footer) ||
      std::memcmp(footer.data(), "APETAGEX", 8) != 0) {
    return false;
  }
  const uint32_t version = Le32(&footer[8]);
  const uint32_t tag_size = Le32(&footer[12]);  // items and footer, no header
  const uint32_t item_count = Le32(&footer[16]);
  // tag_size includes the footer, so a smaller value cannot hold it, and a larger one than
  // footer_end would start before the file.
  if (tag_size < kFooterSize || tag_size > footer_end) return false;
  // body_ holds the items only; the footer is left out.
  if (!ReadBytesAt(file, footer_end - tag_size, tag_size - kFooterSize, body_)) return false;
  has_ape_ = true;
  version_ = static_cast<int>(version);
  const bool has_header = Le32(&footer[20]) & 0x80000000u;
  // With bit 31 set a header of footer size precedes the items; e.g. footer_end 10000 and tag_size
  // 500 give 9500 minus that size, never below 0.
  tags_start_ = std::max<int64_t>(0, footer_end - tag_size - (has_header ? int64_t{kFooterSize} : 0));

  ByteCursor cur(body_);
  for (uint32_t i = 0; i < item_count; ++i) {
    uint32_t value_size = 0;
    uint32_t flags = 0;
    // Parsing stops at the first item that does not fit; items before it are kept and the tag
    // still counts as found.
    if (!cur.U32(value_size) || !cur.U32(flags)) break;
    const uint8_t* key = cur.Here();
    size_t key_len = 0;
    while (key_len < cur.Left() && IsPrintable(key[key_len])) ++key_len;
    // A key is printable ASCII ended by a zero byte.
    if (key_len == cur.Left() || key[key_len] != 0) break;  // no terminator, or a bad byte in the key
    std::string key_text(reinterpret_cast<const char*>(key), key_len);
    cur.Skip(key_len + 1);
    std::span<const uint8_t> value;
    if (!cur.Take(value_size, value)) break;
    items_.push_back({std::move(key_text), AsChars(value), flags});
  }
  return true;
}

int64_t ApeTag::FindLyrics3v2Start(TextFileReader& file) const {
  const int64_t size = file.Size();
  // Only the last 1024 bytes are searched, or the whole file when it is shorter.
  const int64_t span = std::min<int64_t>(size, kLyricsSearch);
  std::vector<uint8_t> tail;
  if (!ReadBytesAt(file, size - span, static_cast<uint64_t>(span), tail)) return -1;
  static constexpr std::string_view kMarker = "LYRICS200";
  const std::string_view text = AsChars(tail);
  // rfind takes the last marker in that window.
  const size_t at = text.rfind(kMarker);
  if (at == std::string_view::npos || at < 6) return -1;
  int64_t block = 0;
  // The six bytes before the marker are the decimal size, e.g. "000150" at 894 with the marker at
  // 900 gives block 150 and start (size - span) + 744.
  for (size_t i = at - 6; i < at; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    block = block * 10 + (text[i] - '0');
  }
  // The size counts from "LYRICSBEGIN" up to the six digits.
  const int64_t start = (size - span) + static_cast<int64_t>(at) - 6 - block;
  return start >= 0 ? start : -1;
}

void MapApeTag(const ApeTag& tag, TrackTags& ape, TrackTags& id3v1, TagContentSink* sink, bool apev1_reset) {
  // A file with neither block leaves both TrackTags untouched.
  if (!tag.HasApeTag() && !tag.HasId3Tag()) return;
  auto text = [](auto& field, std::string_view value) {
    // Only empty fields are filled, so the first item of a key wins and values set earlier are
    // kept.
    if (field.empty()) field = Utf8Text(value);
  };
  auto number = [](int16_t& field, std::string_view value) {
    if (field == 0) field = DecimalPrefix(value);
  };
  for (const ApeItem& item : tag.Items()) {
    const std::string_view key = item.key;
    const std::string_view v = item.value;
    auto is = [&](std::string_view name) { return EqualsIgnoringAsciiCase(key, name); };
    if (is("Title")) text(ape.title, v);
    else if (is("Artist")) text(ape.artist, v);
    else if (is("Album")) text(ape.album, v);
    else if (is("Genre")) text(ape.genre, v);
    else if (is("Comment")) text(ape.comment, v);
    else if (is("Year")) number(ape.year, v);
    else if (is("Track")) number(ape.track_index, v);
    else if (is("ID3_Title")) text(id3v1.title, v);
    else if (is("ID3_Artist")) text(id3v1.artist, v);
    else if (is("ID3_Album")) text(id3v1.album, v);
    else if (is("ID3_Genre")) text(id3v1.genre, v);
    else if (is("ID3_Comment")) text(id3v1.comment, v);
    else if (is("ID3_Year")) number(id3v1.year, v);
    else if (is("ID3_Track")) number(id3v1.track_index, v);
    else if (is("Lyrics")) {
      ape.flag |= kFlagEmbeddedLyrics;
      if (sink) sink->LyricsBytes(reinterpret_cast<const uint8_t*>(v.data()), v.size());
    } else if (is("CUESHEET")) {
      // The last argument is true when bits 1 and 2 of the item flags are both zero, the APEv2
      // marking of a text value.
      if (sink) sink->CueSheet(reinterpret_cast<const uint8_t*>(v.data()), v.size(), ((item.flags >> 1) & 3) == 0);
    }
  }
  // For an APE tag below version 2000 the ape fields are reset after mapping when asked; id3v1 is
  // not touched.
  if (apev1_reset && tag.HasApeTag() && tag.Version() < 2000) ape.ResetTags();
}

void ReadApeTagBlock(TextFileReader& file, TrackTags& ape, TrackTags& id3v1, TagContentSink* sink,
                     bool apev1_reset) {
  ApeTag tag;
  tag.Analyze(file);
  MapApeTag(tag, ape, id3v1, sink, apev1_reset);
}

}  // namespace lyravox
