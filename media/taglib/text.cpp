/*
 * Converts text between TagLib strings and the program's UTF-16 and UTF-8, and installs
 * process-wide string handlers for ID3v1 and RIFF INFO, whose bytes carry no encoding of their
 * own. Parsing cuts the fixed-field padding and keeps valid UTF-8 as it is. Other bytes are
 * converted from the configured code page through iconv, with Latin-1 as the last resort. ID3v1
 * texts are rendered in the code page and shortened by characters until they fit 30 bytes; RIFF
 * INFO texts are rendered as UTF-8. The handlers exist only after UseAnsiEncoding, and only its
 * first call counts.
 */
#include "media/taglib/text.h"

#include <iconv.h>
#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>

#include <mutex>
#include <vector>

namespace lyravox::taglib {
namespace {

// Converts bytes between two iconv encodings; nothing when iconv refuses.
bool Convert(const char* to, const char* from, const char* in, size_t size, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes per input byte plus eight is the only room given; if iconv runs out of it or
  // meets a bad sequence it returns -1, and the whole conversion fails.
  out.assign(size * 4 + 8, '\0');
  char* src = const_cast<char*>(in);
  char* dst = out.data();
  size_t src_left = size, dst_left = out.size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return false;
  // dst_left is the part iconv did not fill, so it is cut off.
  out.resize(out.size() - dst_left);
  return true;
}

bool IsUtf8(const TagLib::ByteVector& data) {
  // TagLib's own test: a round trip through its UTF-8 decoder.
  const TagLib::String s(data, TagLib::String::UTF8);
  return s.data(TagLib::String::UTF8) == data;
}

// Cut at the first zero byte and at trailing blanks, as the fixed fields pad.
TagLib::ByteVector Field(const TagLib::ByteVector& data) {
  TagLib::ByteVector v = data;
  const int zero = v.find('\0');
  if (zero >= 0) v.resize(static_cast<unsigned int>(zero));
  while (!v.isEmpty() && v[v.size() - 1] == ' ') v.resize(v.size() - 1);
  return v;
}

TagLib::String ParseAnsi(const TagLib::ByteVector& raw, const std::string& encoding) {
  const TagLib::ByteVector data = Field(raw);
  if (data.isEmpty()) return TagLib::String();
  // Valid UTF-8 is taken before the code page, so text from a UTF-8 writer reads right whatever
  // encoding is set.
  if (IsUtf8(data)) return TagLib::String(data, TagLib::String::UTF8);
  std::string utf8;
  if (Convert("UTF-8", encoding.c_str(), data.data(), data.size(), utf8)) return TagLib::String(utf8, TagLib::String::UTF8);
  // Latin-1 maps every byte to a character, so this last fallback always gives a string.
  return TagLib::String(data, TagLib::String::Latin1);
}

bool EncodeAnsi(const TagLib::String& s, const std::string& encoding, std::string& bytes) {
  const std::string utf8 = s.to8Bit(true);
  // Transliteration comes first, so characters the code page lacks get a near form. The plain
  // conversion runs when iconv refuses the //TRANSLIT name or fails.
  return Convert((encoding + "//TRANSLIT").c_str(), "UTF-8", utf8.data(), utf8.size(), bytes) ||
         Convert(encoding.c_str(), "UTF-8", utf8.data(), utf8.size(), bytes);
}

// ID3v1's texts are at most 30 bytes: cut at a character, never inside one.
TagLib::ByteVector RenderAnsi(const TagLib::String& s, const std::string& encoding) {
  constexpr size_t kField = 30;
  std::string bytes;
  // Text the code page cannot take at all is rendered by TagLib as Latin-1.
  if (!EncodeAnsi(s, encoding, bytes)) return s.data(TagLib::String::Latin1);
  if (bytes.size() > kField) {
    unsigned int keep = s.size();
    while (keep > 0 && (!EncodeAnsi(s.substr(0, keep), encoding, bytes) || bytes.size() > kField)) --keep;
    // When not even one character encodes within 30 bytes, the field is written empty.
    if (keep == 0) bytes.clear();
  }
  return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

class Id3v1Handler : public TagLib::ID3v1::StringHandler {
 public:
  explicit Id3v1Handler(std::string encoding) : encoding_(std::move(encoding)) {}
  TagLib::String parse(const TagLib::ByteVector& data) const override { return ParseAnsi(data, encoding_); }
  TagLib::ByteVector render(const TagLib::String& s) const override { return RenderAnsi(s, encoding_); }

 private:
  std::string encoding_;
};

class InfoHandler : public TagLib::RIFF::Info::StringHandler {
 public:
  explicit InfoHandler(std::string encoding) : encoding_(std::move(encoding)) {}
  TagLib::String parse(const TagLib::ByteVector& data) const override { return ParseAnsi(data, encoding_); }
  // Written as UTF-8, which every reader of the last twenty years takes.
  TagLib::ByteVector render(const TagLib::String& s) const override { return s.data(TagLib::String::UTF8); }

 private:
  std::string encoding_;
};

}  // namespace

std::u16string ToU16(const TagLib::String& s) {
  const TagLib::ByteVector bytes = s.data(TagLib::String::UTF16LE);
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // The UTF-16LE bytes pair up low byte first into each code unit.
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[static_cast<unsigned>(2 * i)]) |
                                   static_cast<uint8_t>(bytes[static_cast<unsigned>(2 * i + 1)]) << 8);
  }
  return out;
}

TagLib::String FromU16(const std::u16string& s) {
  TagLib::ByteVector bytes;
  for (char16_t c : s) {
    bytes.append(static_cast<char>(c & 0xFF));
    bytes.append(static_cast<char>(c >> 8));
  }
  return TagLib::String(bytes, TagLib::String::UTF16LE);
}

std::string ToUtf8(const TagLib::String& s) { return s.to8Bit(true); }

void UseAnsiEncoding(const char* encoding) {
  static std::once_flag once;
  std::call_once(once, [&] {
    // A null or empty name falls back to GB18030.
    const std::string name = encoding && *encoding ? encoding : "GB18030";
    // TagLib keeps the handlers for the rest of the process.
    static Id3v1Handler id3v1(name);
    static InfoHandler info(name);
    TagLib::ID3v1::Tag::setStringHandler(&id3v1);
    TagLib::RIFF::Info::Tag::setStringHandler(&info);
  });
}

}  // namespace lyravox::taglib
