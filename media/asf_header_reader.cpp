/*
 * Reads tags from an ASF file's header object by walking its child objects from offset 30 and
 * decoding the two description objects it recognises by GUID. Every other child is skipped by its
 * declared size. ContentDescription sets title, artist and comment from length-prefixed UTF-16LE
 * fields. ExtendedContentDescription walks named, typed attributes, fills album, artist, genre,
 * year and track only while they are still empty or 0, and passes lyrics and pictures to the
 * optional sink. A short read or a length that does not fit stops parsing and keeps what was
 * already set.
 */
#include "media/asf_header_reader.h"

#include <cstring>
#include <vector>

#include "io/text_file_reader.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"

namespace lyravox {

namespace {

constexpr uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kContentDescriptionGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kExtendedContentGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
// Every header child starts with these 24 bytes, a 16-byte GUID then an 8-byte little-endian size.
// A declared size below this is rejected, and a body is read from this far past the object's
// start.
constexpr size_t kObjectHead = 24;  // GUID and 64-bit size

// These are the attribute value types in an extended content record. kString and kBytes are
// decoded as UTF-16LE text below. The others are little-endian integers: kBool and kDword take 4
// bytes, kQword 8 and kWord 2.
enum ValueType : uint16_t { kString = 0, kBytes = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5 };

// Skips UTF-16LE text up to and including a 16-bit zero; false without one.
bool SkipWideString(ByteCursor& cur) {
  uint16_t c = 0;
  do {
    // Running out of bytes before the zero unit returns false. A value whose MIME or description
    // string is unterminated therefore yields no picture.
    if (!cur.U16(c)) return false;
  } while (c != 0);
  return true;
}

// The body starts with five 16-bit byte lengths, then the fields in that order; the fifth length
// is read but its field is never taken. A field that decodes to empty text leaves the existing tag
// as it was.
void ContentDescription(std::span<const uint8_t> body, TrackTags& tags) {
  ByteCursor cur(body);
  uint16_t lengths[5];
  for (uint16_t& n : lengths) {
    if (!cur.U16(n)) return;
  }
  std::span<const uint8_t> title;
  std::span<const uint8_t> author;
  std::span<const uint8_t> copyright;
  std::span<const uint8_t> description;
  if (!cur.Take(lengths[0], title)) return;
  std::u16string text = Utf16LeText(title);
  if (!text.empty()) tags.title = std::move(text);
  if (!cur.Take(lengths[1], author)) return;
  text = Utf16LeText(author);
  if (!text.empty()) tags.artist = std::move(text);
  if (!cur.Take(lengths[2], copyright) || !cur.Take(lengths[3], description)) return;
  text = Utf16LeText(description);
  if (!text.empty()) tags.comment = std::move(text);
}

void PictureValue(std::span<const uint8_t> value, TagContentSink* sink) {
  // Picture type (1 byte) and data size (4 bytes), MIME type and description.
  ByteCursor cur(value);
  // The 5 skipped bytes are the type byte and the 32-bit data size. The image handed to the sink
  // is everything left after the description string, not the amount the stored size names.
  if (!cur.Skip(5) || !SkipWideString(cur) || !SkipWideString(cur)) return;
  if (sink) sink->Picture(cur.Here(), cur.Left());
}

// Each attribute record is name length, name, value type, value length, then value. A record that
// does not fit the body ends the loop, and the attributes already applied are kept.
void ExtendedContentDescription(std::span<const uint8_t> body, TrackTags& tags, TagContentSink* sink) {
  ByteCursor cur(body);
  uint16_t count = 0;
  if (!cur.U16(count)) return;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t name_len = 0;
    uint16_t type = 0;
    uint16_t value_len = 0;
    std::span<const uint8_t> name_bytes;
    std::span<const uint8_t> value;
    if (!cur.U16(name_len) || !cur.Take(name_len, name_bytes) || !cur.U16(type) || !cur.U16(value_len) ||
        !cur.Take(value_len, value)) {
      return;
    }
    const std::u16string name = Utf16LeText(name_bytes);
    // Text-typed values are matched by name, and unlisted names are ignored. The continue keeps
    // them out of the numeric branch below.
    if (type == kString || type == kBytes) {
      if (name == u"WM/AlbumTitle") {
        if (tags.album.empty()) tags.album = Utf16LeText(value);
      } else if (name == u"WM/AlbumArtist") {
        if (tags.artist.empty()) tags.artist = Utf16LeText(value);
      } else if (name == u"WM/Genre") {
        if (tags.genre.empty()) tags.genre = Utf16LeText(value);
      } else if (name == u"WM/Year") {
        // Text such as "1999" becomes 1999 through DecimalPrefix. It is set only while year is
        // still 0.
        if (tags.year == 0) tags.year = DecimalPrefix(Utf16LeText(value));
      } else if (name == u"WM/TrackNumber" && type == kString) {
        // Many writers store the number as text ("3" or "3/12").
        if (tags.track_index == 0) tags.track_index = DecimalPrefix(Utf16LeText(value));
      } else if (name == u"WM/Lyrics") {
        tags.flag |= kFlagEmbeddedLyrics;
        if (sink) {
          std::u16string text;
          text.reserve(value.size() / 2);
          // Lyrics are assembled one 16-bit unit at a time, so an odd trailing byte is dropped.
          // For example, a 7-byte value gives 3 units.
          for (size_t k = 0; k + 1 < value.size(); k += 2) text.push_back(Le16(value.data() + k));
          while (!text.empty() && text.back() == 0) text.pop_back();  // the string's terminator
          sink->LyricsText(text.data(), text.size());
        }
      } else if (name == u"WM/Picture") {
        tags.flag |= kFlagEmbeddedPicture;
        PictureValue(value, sink);
      }
      continue;
    }
    // A numeric value shorter than its type's width is skipped entirely.
    uint64_t number = 0;
    if ((type == kBool || type == kDword) && value.size() >= 4) number = Le32(value.data());
    else if (type == kQword && value.size() >= 8) number = Le64(value.data());
    else if (type == kWord && value.size() >= 2) number = Le16(value.data());
    else continue;
    if (name == u"WM/Year") {
      // A value of 10000 or more is ignored, which keeps the year within what the int16_t cast
      // holds.
      if (tags.year == 0 && number < 10000) tags.year = static_cast<int16_t>(number);
      continue;
    }
    // Once a track index exists, from an earlier attribute or from what the caller already set,
    // numeric track attributes are ignored.
    if (tags.track_index != 0) continue;
    if (name == u"WM/TrackNumber") tags.track_index = static_cast<int16_t>(number);
    else if (name == u"WM/Track") tags.track_index = static_cast<int16_t>(number + 1);  // counts from 0
  }
}

}  // namespace

bool IsAsfFile(TextFileReader& file) {
  std::vector<uint8_t> guid;
  return ReadBytesAt(file, 0, 16, guid) && std::memcmp(guid.data(), kHeaderGuid, 16) == 0;
}

void ReadAsfHeader(TextFileReader& file, TrackTags& tags, TagContentSink* sink) {
  std::vector<uint8_t> head;
  // The first 30 bytes hold the header GUID, its size, a 32-bit child count at offset 24 and two
  // further bytes. The children start right after them.
  if (!ReadBytesAt(file, 0, 30, head) || std::memcmp(head.data(), kHeaderGuid, 16) != 0) return;
  const uint32_t object_count = Le32(&head[24]);
  int64_t pos = 30;
  const int64_t size = file.Size();
  std::vector<uint8_t> object;
  for (uint32_t i = 0; i < object_count; ++i) {
    if (!ReadBytesAt(file, pos, kObjectHead, object)) return;
    const uint64_t object_size = Le64(&object[16]);
    // A size that cannot hold its own head, or runs past the file, ends the walk.
    if (object_size < kObjectHead || object_size > static_cast<uint64_t>(size - pos)) return;
    const bool content = std::memcmp(object.data(), kContentDescriptionGuid, 16) == 0;
    const bool extended = std::memcmp(object.data(), kExtendedContentGuid, 16) == 0;
    if (content || extended) {
      std::vector<uint8_t> body;
      // Only the two description objects are loaded into memory, and the check above bounds their
      // size by the bytes left in the file.
      if (!ReadBytesAt(file, pos + kObjectHead, object_size - kObjectHead, body)) return;
      if (content) ContentDescription(body, tags);
      else ExtendedContentDescription(body, tags, sink);
    }
    pos += static_cast<int64_t>(object_size);
  }
}

}  // namespace lyravox
