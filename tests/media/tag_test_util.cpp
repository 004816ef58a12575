/*
 * Builds the raw bytes of APE, Lyrics3 v2.00, ID3v1 and ASF tag blocks, with every number written
 * little-endian, so the tests can splice them into files. TrailingApeTag and WithoutTrailingId3v1
 * cut tool-made files apart by the same layouts. ReadPath runs the program's record reader on a
 * file and copies each per-kind record out beside the merged item and the recording sink.
 */
#include "tests/media/tag_test_util.h"

#include <stdexcept>

#include "media/tag_reader.h"
#include "platform/text/encoding.h"

namespace lyravox::test {

// Low byte first: 0x1234 gives "\x34\x12". The 32- and 64-bit versions put the low half first,
// then the high half.
std::string Le16Bytes(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32Bytes(uint32_t v) { return Le16Bytes(v & 0xFFFF) + Le16Bytes(v >> 16); }
std::string Le64Bytes(uint64_t v) { return Le32Bytes(static_cast<uint32_t>(v)) + Le32Bytes(v >> 32); }

// Each UTF-16 code unit becomes two bytes, so a surrogate pair becomes four. With terminate, two
// zero bytes follow.
std::string Utf16Le(std::u16string_view s, bool terminate) {
  std::string out;
  for (char16_t c : s) out += Le16Bytes(c);
  if (terminate) out += std::string(2, '\0');
  return out;
}

std::string ApeItemsBody(const std::vector<ApeItemSpec>& items) {
  std::string body;
  for (const auto& it : items) {
    // The leading length counts only the value; the key is ended by its zero byte instead.
    body += Le32Bytes(static_cast<uint32_t>(it.value.size())) + Le32Bytes(it.flags) + it.key + '\0' + it.value;
  }
  return body;
}

std::string ApeTagBytes(const std::vector<ApeItemSpec>& items, uint32_t version, bool with_header,
                        int64_t item_count_override) {
  // A negative override takes the real item count; any other value lets a test claim a count the
  // body does not hold.
  const uint32_t count = item_count_override >= 0 ? static_cast<uint32_t>(item_count_override)
                                                  : static_cast<uint32_t>(items.size());
  return ApeTagFromBody(ApeItemsBody(items), count, version, with_header);
}

std::string ApeTagFromBody(const std::string& body, uint32_t count, uint32_t version, bool with_header) {
  auto block = [&](bool header) {
    // Bit 31 is set in both blocks when a header exists, and bit 29 marks the header itself. The
    // size counts body plus footer, not the header: a 10-byte body gives 42.
    uint32_t flags = with_header ? 0x80000000u : 0;
    if (header) flags |= 0x20000000u;
    return std::string("APETAGEX") + Le32Bytes(version) + Le32Bytes(static_cast<uint32_t>(body.size() + 32)) +
           Le32Bytes(count) + Le32Bytes(flags) + std::string(8, '\0');
  };
  return (with_header ? block(true) : std::string()) + body + block(false);
}

std::string Lyrics3v2Bytes(const std::string& lyrics) {
  // Pads with zeros to the width but never truncates, so a longer number is written in full.
  auto digits = [](size_t v, size_t width) {
    std::string s = std::to_string(v);
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
  };
  auto field = [&](const std::string& id, const std::string& value) { return id + digits(value.size(), 5) + value; };
  // The six-digit size counts from "LYRICSBEGIN" through the last field, excluding itself and
  // "LYRICS200". With no lyrics that is 11 + 8 + 2 = 21, written "000021".
  std::string block = "LYRICSBEGIN" + field("IND", "10");
  if (!lyrics.empty()) block += field("LYR", lyrics);
  return block + digits(block.size(), 6) + "LYRICS200";
}

std::string Id3v1Bytes(const std::string& title, const std::string& artist, const std::string& album,
                       uint8_t genre, int track) {
  std::string b(128, '\0');
  b.replace(0, 3, "TAG");
  // Texts over 30 bytes are cut; unused bytes stay zero. The track byte is written only when
  // positive, and byte 125 stays zero.
  b.replace(3, std::min<size_t>(30, title.size()), title.substr(0, 30));
  b.replace(33, std::min<size_t>(30, artist.size()), artist.substr(0, 30));
  b.replace(63, std::min<size_t>(30, album.size()), album.substr(0, 30));
  if (track > 0) b[126] = static_cast<char>(track);
  b[127] = static_cast<char>(genre);
  return b;
}

const std::string kAsfHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kAsfContentDescriptionGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kAsfExtendedContentGuid("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);

std::string AsfObject(const std::string& guid16, const std::string& body) {
  // The object size includes its 16-byte GUID and 8-byte size field.
  return guid16 + Le64Bytes(body.size() + 24) + body;
}

std::string AsfHeader(const std::vector<std::string>& objects, uint32_t count_override) {
  std::string body;
  for (const auto& o : objects) body += o;
  const uint32_t count = count_override ? count_override : static_cast<uint32_t>(objects.size());
  // 30 = GUID 16 + size 8 + count 4 + the two reserved bytes. An override of 0 means the real
  // object count.
  return kAsfHeaderGuid + Le64Bytes(body.size() + 30) + Le32Bytes(count) + "\x01\x02" + body;
}

std::string AsfContentDescription(std::u16string_view title, std::u16string_view author,
                                  std::u16string_view description) {
  const std::string t = Utf16Le(title);
  const std::string a = Utf16Le(author);
  const std::string d = Utf16Le(description);
  const std::string empty = Utf16Le(u"");
  // The third and fifth strings are empty, only their two-byte terminator, hence the fixed lengths
  // of 2.
  std::string body = Le16Bytes(static_cast<uint16_t>(t.size())) + Le16Bytes(static_cast<uint16_t>(a.size()));
  body += Le16Bytes(2) + Le16Bytes(static_cast<uint16_t>(d.size())) + Le16Bytes(2);
  body += t + a + empty + d + empty;
  return AsfObject(kAsfContentDescriptionGuid, body);
}

std::string AsfExtendedContent(const std::vector<AsfAttribute>& attributes, int count_override) {
  std::string body = Le16Bytes(static_cast<uint16_t>(count_override >= 0 ? count_override : attributes.size()));
  for (const auto& a : attributes) {
    const std::string name = Utf16Le(a.name);
    body += Le16Bytes(static_cast<uint16_t>(name.size())) + name + Le16Bytes(a.type) +
            Le16Bytes(static_cast<uint16_t>(a.value.size())) + a.value;
  }
  return AsfObject(kAsfExtendedContentGuid, body);
}

std::string TrailingApeTag(const std::string& file) {
  // The APE footer is the last 32 bytes. Its size field sits 20 bytes from the end, and the byte 9
  // from the end is the top byte of its flags, where 0x80 means a header precedes the items.
  if (file.size() < 32 || file.compare(file.size() - 32, 8, "APETAGEX") != 0) {
    throw std::runtime_error("no APE footer at the end");
  }
  const auto* p = reinterpret_cast<const uint8_t*>(file.data() + file.size() - 20);
  const uint32_t size = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
  const bool header = file[file.size() - 9] & 0x80;
  return file.substr(file.size() - size - (header ? 32 : 0));
}

std::string WithoutTrailingId3v1(const std::string& file) {
  if (file.size() >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0) return file.substr(0, file.size() - 128);
  return file;
}

ReadResult ReadPath(const fs::path& path, int order) {
  ReadResult r;
  r.item.path = U16(path.string());
  TagRecords records;
  // The order is passed straight through. "opened" is the reader's own result, and the records are
  // copied out whatever it returns.
  r.opened = ReadTagRecords(false, r.item, &r.sink, records, order);
  r.id3v1 = records.id3v1, r.id3v2 = records.id3v2, r.wma = records.wma, r.ape = records.ape, r.ogg = records.ogg;
  r.flac = records.flac, r.mp4 = records.mp4, r.riff = records.riff;
  return r;
}

}  // namespace lyravox::test
