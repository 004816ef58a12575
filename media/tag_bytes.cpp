#include "media/tag_bytes.h"

#include <climits>

#include "io/text_file_reader.h"
#include "platform/text/encoding.h"

namespace lyravox {

bool ReadBytesAt(TextFileReader& file, int64_t offset, uint64_t n, std::vector<uint8_t>& out) {
  out.clear();
  const int64_t size = file.Size();
  if (offset < 0 || offset > size || n > static_cast<uint64_t>(size - offset)) return false;
  if (!file.Seek(offset, SeekOrigin::kBegin)) return false;
  out.resize(static_cast<size_t>(n));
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
    if (v > 100000) v = 100000;  // saturates below; keeps the product small
  }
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
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = Le16(bytes.data() + i);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

void TrimControls(std::u16string& s) { s = TrimControlAndSpace(s); }
void TrimControls(CompactText& s) { s = TrimControlAndSpace(s); }

}  // namespace lyravox
