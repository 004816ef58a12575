/*
 * Converts text between UTF-8, UTF-16 and other byte encodings, and supplies the case-folding,
 * trimming and extension helpers used on names and paths. UTF-8 is converted by hand; other
 * encodings go through iconv with descriptors cached per thread, and the ANSI pair uses the
 * encoding read once from LYRAVOX_ANSI_CODEPAGE, else GB18030. Bad input never stops a conversion:
 * it becomes U+FFFD when decoding and '?' when encoding.
 */
#include "platform/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace lyravox {

namespace {

// Decodes s into d, which has room for s.size() units (never more units than
// bytes); returns the units written.
size_t DecodeUtf8(std::string_view s, char16_t* d) {
  size_t o = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned c = p[i];
    if (c < 0x80) {
      d[o++] = static_cast<char16_t>(c);
      ++i;
      continue;
    }
    int len;
    char32_t cp;
    char32_t min;
    // The lead byte sets the length, the payload bits and the smallest value that length may
    // carry: E2 82 AC builds 0x2, then 0x82, then 0x20AC, which is above 0x800.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else { d[o++] = u'\uFFFD'; ++i; continue; }
    // A truncated sequence costs one U+FFFD and one byte; the bytes after it are read again as
    // lead bytes.
    if (i + len > n) { d[o++] = u'\uFFFD'; ++i; continue; }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms (C0 80 gives 0, under 0x80), values past U+10FFFF and encoded surrogates give
    // U+FFFD; only the lead byte is consumed, so each stray continuation byte adds its own U+FFFD.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      d[o++] = u'\uFFFD';
      ++i;
      continue;
    }
    // 0x1F600 less 0x10000 is 0xF600, giving the pair 0xD83D, 0xDE00; four bytes yield two units,
    // so units never outnumber bytes.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      d[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      d[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      d[o++] = static_cast<char16_t>(cp);
    }
    i += len;
  }
  return o;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  // Long lists are read through here, attribute by attribute, and keep what
  // comes out: short texts are decoded on the stack and stored at their size.
  constexpr size_t kOnStack = 512;
  // Units never outnumber bytes, so 512 stack units suffice and the string is allocated once at
  // its exact length.
  if (s.size() <= kOnStack) {
    char16_t units[kOnStack];
    return std::u16string(units, DecodeUtf8(s, units));
  }
  // Longer text decodes in place into one unit per byte, then is cut to the units written.
  std::u16string out(s.size(), u'\0');
  out.resize(DecodeUtf8(s, out.data()));
  if (out.capacity() > out.size() + 16) out.shrink_to_fit();  // much text of few units: kept small
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // D83D DE00 joins to 0x1F600, which is written F0 9F 98 80; an unpaired surrogate becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

const std::string& AnsiCodePage() {
  // Read on first use only; later changes to the variable have no effect.
  static const std::string page = [] {
    const char* env = std::getenv("LYRAVOX_ANSI_CODEPAGE");
    return std::string(env && *env ? env : "GB18030");
  }();
  return page;
}

namespace {

// iconv descriptors are costly to open; each thread keeps its own, one per
// direction and encoding.
struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Keyed by target and source joined with a newline; a failed open returns (iconv_t)-1 without
// being cached, so it is tried again on the next call.
iconv_t CachedIconv(const std::string& to, const std::string& from) {
  thread_local std::map<std::string, std::unique_ptr<void, IconvCloser>> cache;
  const std::string key = to + '\n' + from;
  auto it = cache.find(key);
  if (it != cache.end()) {
    iconv_t cd = static_cast<iconv_t>(it->second.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return cd;
  }
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
  cache.emplace(key, std::unique_ptr<void, IconvCloser>(cd));
  return cd;
}

}  // namespace

std::u16string DecodeText(std::string_view bytes, const char* encoding) {
  std::u16string out;
  // The UTF-16LE bytes are rebuilt low byte first below, so the result does not depend on host
  // byte order.
  iconv_t cd = CachedIconv("UTF-16LE", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Unknown encoding: keep ASCII, mark the rest.
    for (unsigned char c : bytes) out.push_back(c < 0x80 ? c : u'\uFFFD');
    return out;
  }
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char buf[4096];
  // What a pass produced is appended before its error is examined, so output converted before a
  // bad byte is kept; E2BIG only means the buffer filled.
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    const size_t produced = (sizeof buf - o_left) / 2;
    for (size_t k = 0; k < produced; ++k) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[2 * k]) |
                                          (static_cast<unsigned char>(buf[2 * k + 1]) << 8)));
    }
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ: skip the bad byte; EINVAL: a sequence cut short by the end.
      out.push_back(u'\uFFFD');
      if (errno == EINVAL) break;
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string EncodeText(std::u16string_view text, const char* encoding) {
  std::string out;
  iconv_t cd = CachedIconv(encoding, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  // Laid out little-endian by hand to match the UTF-16LE source encoding given to iconv.
  std::string in_bytes;
  in_bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    in_bytes.push_back(static_cast<char>(c & 0xFF));
    in_bytes.push_back(static_cast<char>(c >> 8));
  }
  char* in = in_bytes.data();
  size_t in_left = in_bytes.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, sizeof buf - o_left);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.push_back('?');
      if (errno == EINVAL) break;
      // Skip one UTF-16 unit, or a whole surrogate pair.
      size_t skip = 2;
      if (in_left >= 4) {
        unsigned hi = static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
        // A high surrogate with a unit after it is skipped as a pair, so one unencodable character
        // gives one '?'.
        if (hi >= 0xD800 && hi <= 0xDBFF) skip = 4;
      }
      skip = std::min(skip, in_left);
      in += skip;
      in_left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view bytes) { return DecodeText(bytes, AnsiCodePage().c_str()); }
std::string Utf16ToAnsi(std::u16string_view text) { return EncodeText(text, AnsiCodePage().c_str()); }

// Only A to Z change ('A' 0x41 plus 32 is 'a' 0x61); non-ASCII letters pass unchanged.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::u16string AsciiLower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return EqualsFolded(a, b, [](char16_t c) { return AsciiLower(c); });
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

char16_t FoldNameCase(char16_t c) {
  // Also folds the Latin-1 capitals U+00C0 to U+00DE, skipping U+00D7, the multiplication sign;
  // letters beyond Latin-1 stay as they are.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string FoldNameCase(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = FoldNameCase(c);
  return out;
}

bool NamesEqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return EqualsFolded(a, b, [](char16_t c) { return FoldNameCase(c); });
}

bool MemberNamesEqual(std::u16string_view a, std::u16string_view b) {
  // The fold maps backslash to slash too, so Dir\A.txt and dir/a.txt compare equal.
  return EqualsFolded(a, b, [](char16_t c) { return c == u'\\' ? u'/' : FoldNameCase(c); });
}

std::u16string ExtensionOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t dot = path.rfind(u'.');
  // A dot before the last slash or backslash belongs to a folder, so a.b/c has no extension;
  // Song.MP3 gives mp3, and a trailing dot gives an empty one.
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return {};
  return AsciiLower(path.substr(dot + 1));
}

bool HasExtension(std::u16string_view path, std::u16string_view ext_lower) {
  // ext_lower must be lowercase and without its dot, since the comparison is exact.
  return ExtensionOf(path) == ext_lower;
}

namespace {

template <typename Blank>
std::u16string TrimWhere(std::u16string_view s, Blank blank) {
  // When every unit is blank the two indices meet and the result is empty.
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

}  // namespace

std::u16string Trim(std::u16string_view s) {
  return TrimWhere(s, [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

std::u16string TrimControlAndSpace(std::u16string_view s) {
  // Every unit up to U+0020 is blank, so all C0 control characters are trimmed along with spaces.
  return TrimWhere(s, [](char16_t c) { return c <= u' '; });
}

std::string LowerHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High nibble first: 0xA5 becomes "a5".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace lyravox
