#include "lyrics/lrc_parser.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "app/memory_file_registry.h"
#include "app/text_file_reader.h"

namespace lyravox {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Tag names compare ignoring A-Z case; prefix is lower-case ASCII.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// Characters up to U+0020 are blanks for tag values.
std::u16string TrimBlanks(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// Digits accumulate into a value that stops growing once it passes what a
// 32-bit time can hold, so absurdly long numbers cannot overflow.
void AddDigit(int64_t& value, char16_t digit) {
  if (value <= kInt32Max) value = value * 10 + (digit - u'0');
}

int32_t ParseOffset(std::u16string_view value) {
  int64_t magnitude = 0;
  bool negative = false;
  for (char16_t c : value) {
    if (c == u'+') negative = false;
    else if (c == u'-') negative = true;
    else if (IsDigit(c)) AddDigit(magnitude, c);
  }
  magnitude = std::min(magnitude, kInt32Max);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// "mm:ss.fff" and its relatives: a ":" moves from minutes to seconds and then
// to the fraction, a "." moves to the fraction at any time, only three
// fraction digits count. Anything else makes the stamp invalid.
bool ParseStamp(std::u16string_view tag, int32_t& time) {
  int64_t minutes = 0, seconds = 0, millis = 0, weight = 100;
  int part = 0;  // 0 minutes, 1 seconds, 2 fraction
  for (char16_t c : tag) {
    if (c == u':') {
      if (part == 2) return false;
      ++part;
    } else if (c == u'.') {
      part = 2;
    } else if (IsDigit(c)) {
      if (part == 0) AddDigit(minutes, c);
      else if (part == 1) AddDigit(seconds, c);
      else {
        millis += weight * (c - u'0');
        weight /= 10;
      }
    } else {
      return false;
    }
  }
  const int64_t total = (minutes * 60 + seconds) * 1000 + millis;
  time = static_cast<int32_t>(std::min(total, kInt32Max));
  return true;
}

bool ReadRegisteredBlock(const void* block, size_t size, LyricsContent& content) {
  // One name for every tag parse in the process: parses must not overlap, or one
  // could read (or unregister) another's block.
  static std::mutex name_mutex;
  std::lock_guard lock(name_mutex);
  ScopedMemoryFile file(kTagLyricsName, block, size);
  return ReadLrcSource(kTagLyricsName, {}, content);
}

}  // namespace

void ParseLrcLine(std::u16string_view line, LyricsContent& content) {
  constexpr size_t kUnset = std::u16string_view::npos;
  size_t open = kUnset;
  size_t last_close = kUnset;
  bool has_stamp = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'[') {
      open = i + 1;
      continue;
    }
    if (c != u']' || open == kUnset) continue;
    last_close = i;
    const std::u16string_view tag = line.substr(open, i - open);
    if (tag == u":") break;
    if (StartsWithIgnoringCase(tag, u"ar:")) {
      content.artist = TrimBlanks(tag.substr(3));
    } else if (StartsWithIgnoringCase(tag, u"ti:")) {
      content.title = TrimBlanks(tag.substr(3));
    } else if (StartsWithIgnoringCase(tag, u"al:")) {
      content.album = TrimBlanks(tag.substr(3));
    } else if (StartsWithIgnoringCase(tag, u"by:")) {
      content.by = TrimBlanks(tag.substr(3));
    } else if (StartsWithIgnoringCase(tag, u"offset:")) {
      content.offset = ParseOffset(tag.substr(7));
    } else if (!tag.empty() && IsDigit(tag[0])) {
      int32_t time = 0;
      if (ParseStamp(tag, time)) {
        content.stamps.push_back({time, static_cast<int32_t>(content.lines.size()), -1});
        has_stamp = true;
      }
    } else {
      continue;  // unknown tag: a later "]" looks at it again
    }
    open = kUnset;
  }
  if (has_stamp) content.lines.emplace_back(line.substr(last_close + 1));
}

void SortLyricStamps(std::vector<LyricStamp>& stamps) {
  // Already ordered sources (the usual case) need no exchange at all, and the
  // exchange sort would leave them exactly as they are.
  const auto by_time = [](const LyricStamp& a, const LyricStamp& b) { return a.time < b.time; };
  if (std::is_sorted(stamps.begin(), stamps.end(), by_time)) return;
  const size_t n = stamps.size();
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t k = i + 1; k < n; ++k)
      if (stamps[k].time < stamps[i].time) std::swap(stamps[i], stamps[k]);
}

bool HasLrcName(std::u16string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != u'.') return false;
  return StartsWithIgnoringCase(name.substr(name.size() - 3), u"lrc");
}

bool ReadLrcSource(std::u16string_view path, std::u16string_view archive, LyricsContent& content) {
  TextFileReader reader;
  if (!reader.Open(path, archive)) return false;
  std::u16string line;
  while (reader.ReadLine(line)) {
    if (!line.empty()) ParseLrcLine(line, content);
  }
  SortLyricStamps(content.stamps);
  return true;
}

bool ReadLrcTagText(const char16_t* text, size_t count, LyricsContent& content) {
  // A terminating zero handed over with the text is not part of the lyrics.
  while (count > 0 && text[count - 1] == 0) --count;
  std::u16string block;
  block.reserve(count + 2);
  block.push_back(u'\uFEFF');
  block.append(text, count);
  return ReadRegisteredBlock(block.data(), block.size() * sizeof(char16_t), content);
}

bool ReadLrcTagBytes(const uint8_t* bytes, size_t size, LyricsContent& content) {
  std::vector<uint8_t> block(bytes, bytes + size);
  return ReadRegisteredBlock(block.data(), block.size(), content);
}

}  // namespace lyravox
