/*
 * Provides the helpers the tag readers share, each standing alone with no shared state. They read
 * an exact byte range after checking that it lies inside the file, and parse a leading decimal
 * number clamped to int16. They convert UTF-8, ANSI and UTF-16LE bytes to UTF-16 text that stops
 * at the first NUL. They also decode base64 and find the image data inside a FLAC picture block by
 * walking its length-prefixed fields.
 */
#include "media/tag_bytes.h"

#include <climits>

#include "io/text_file_reader.h"
#include "platform/text/encoding.h"

namespace lyravox {

bool ReadBytesAt(TextFileReader& file, int64_t offset, uint64_t n, std::vector<uint8_t>& out) {
  out.clear();
  const int64_t size = file.Size();
  // The range test uses subtraction so that offset plus n cannot overflow. For example, size 100,
  // offset 90 and n 20 fails because 20 > 10. The resize comes only after this test passes.
  if (offset < 0 || offset > size || n > static_cast<uint64_t>(size - offset)) return false;
  if (!file.Seek(offset, SeekOrigin::kBegin)) return false;
  out.resize(static_cast<size_t>(n));
  // A short read empties out, so callers never see partial data. When n is 0 the call succeeds
  // with an empty vector and nothing is read.
  if (n != 0 && file.Read(out.data(), out.size()) != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

template <typename Char>
int16_t ParseDecimal(std::basic_string_view<Char> s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // The cap stops v * 10 from overflowing on long digit runs, and any value that reaches it
    // still clamps to INT16_MAX. For example, "99999999" gives 100000 and then 32767.
    if (v > 100000) v = 100000;  // saturates below; keeps the product small
  }
  // Negating happens before clamping, so "-40000" becomes -40000 and then INT16_MIN (-32768).
  if (negative) v = -v;
  if (v > INT16_MAX) v = INT16_MAX;
  if (v < INT16_MIN) v = INT16_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace

int16_t DecimalPrefix(std::string_view text) { return ParseDecimal(text); }
int16_t DecimalPrefix(std::u16string_view text) { return ParseDecimal(text); }

std::u16string Utf8Text(std::string_view bytes, size_t max_units) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::u16string out = Utf8ToUtf16(bytes);
  if (out.size() > max_units) {
    size_t cut = max_units;
    // Never leave half of a surrogate pair at the end.
    if (cut > 0 && out[cut - 1] >= 0xD800 && out[cut - 1] <= 0xDBFF) --cut;
    out.resize(cut);
  }
  return out;
}

std::u16string AnsiText(std::string_view bytes) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  return AnsiToUtf16(bytes);
}

std::u16string Utf16LeText(std::span<const uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // The condition i + 1 < size stops before an odd last byte, so 5 bytes give at most two units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = Le16(bytes.data() + i);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

void TrimControls(std::u16string& s) { s = TrimControlAndSpace(s); }
void TrimControls(CompactText& s) { s = TrimControlAndSpace(s); }

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  bool padding = false;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') {
      // Any number of "=" is accepted, and blanks may still follow. Only a data character after
      // padding makes the input invalid.
      padding = true;
      continue;
    } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    else return std::nullopt;
    if (padding) return std::nullopt;  // data after the padding
    bits = (bits << 6) | static_cast<uint32_t>(v);
    // Four 6-bit values make 24 bits, which are written out as three bytes, high byte first.
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // One leftover character holds only 6 bits, which is not a whole byte, so the input is invalid.
  // Two characters hold 12 bits and give one byte (shift 4 drops the padding bits). Three hold 18
  // bits and give two bytes (shift 2).
  if (count == 1) return std::nullopt;
  if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) {
    out.push_back(static_cast<uint8_t>(bits >> 10));
    out.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return out;
}

std::span<const uint8_t> FlacPictureImage(std::span<const uint8_t> block) {
  size_t pos = 0;
  auto be32 = [&](uint32_t& v) {
    // The subtraction form cannot overflow because pos never passes the block's size.
    if (block.size() - pos < 4) return false;
    v = Be32(block.data() + pos);
    pos += 4;
    return true;
  };
  uint32_t v = 0;
  if (!be32(v)) return {};  // picture type
  for (int text = 0; text < 2; ++text) {  // MIME type, description
    // Each text length is checked against the bytes left before it is skipped, so pos stays inside
    // the block.
    if (!be32(v) || v > block.size() - pos) return {};
    pos += v;
  }
  for (int n = 0; n < 4; ++n)  // width, height, depth, colours
    if (!be32(v)) return {};
  if (!be32(v) || v > block.size() - pos) return {};
  // The final length is the image data's length. The result points into block, so it lives only as
  // long as block's bytes do.
  return block.subspan(pos, v);
}

}  // namespace lyravox
