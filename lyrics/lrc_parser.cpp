#include "lyrics/lrc_parser.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

// Counts marked positions among 0..n-1 (a Fenwick tree).
class PositionCounter {
 public:
  explicit PositionCounter(size_t n) : tree_(n + 1, 0) {}
  void Mark(size_t position) {
    for (size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  void Unmark(size_t position) {
    for (size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
  }
  // Marked positions below position.
  uint32_t CountBelow(size_t position) const {
    uint32_t count = 0;
    for (size_t i = position; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return count;
  }
  // The position of the marked one with k marked ones before it (k below the count).
  size_t FindMarked(uint32_t k) const {
    size_t at = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] <= k) {
        at += step;
        k -= tree_[at];
      }
    }
    return at;
  }

 private:
  std::vector<uint32_t> tree_;
};

// The order in which the exchange sort leaves stamps of one time T. Step i of
// that sort moves the first smallest remaining stamp to position i and shifts
// each earlier running minimum to the place of the next one. Stamps above T
// never change how those of T and below sit among each other, and a stamp of T
// moves only while it is the first of them: then it jumps to the place of the
// first smaller stamp, past the stamps of T before that one. Written as a run
// of T stamps, each smaller stamp turns the run one step (its first stamp to
// its end) and is followed by the T stamps that came after it in the file; the
// run left when the smaller stamps are used up is the final order.
//
// preceding[j]: smaller stamps before the j-th stamp of T in the file (non-
// decreasing); smaller: all stamps below T. Returns the members (indexes into
// preceding) in their final order. The run is kept as a ring with a moving
// start; where each member was inserted into it is replayed backwards to find
// its final place, so no step costs more than a logarithm.
std::vector<uint32_t> ArrangeTies(const std::vector<uint32_t>& preceding, uint32_t smaller) {
  const size_t count = preceding.size();
  std::vector<uint32_t> inserted_at(count);
  size_t size = 0, start = 0;
  uint32_t turns_done = 0;
  auto turn = [&](uint32_t up_to) {
    if (size > 0) start = (start + (up_to - turns_done) % size) % size;
    turns_done = up_to;
  };
  for (size_t j = 0; j < count; ++j) {
    turn(preceding[j]);
    inserted_at[j] = static_cast<uint32_t>(start);  // at the end of the run: just before its start
    ++size;
    start = (start + 1) % size;
  }
  turn(smaller);
  // Replayed backwards, the member inserted last takes the free place that its
  // insertion index names; the earlier ones fill the rest in the same way.
  PositionCounter free_places(count);
  for (size_t i = 0; i < count; ++i) free_places.Mark(i);
  std::vector<uint32_t> arranged(count);
  for (size_t j = count; j-- > 0;) {
    const size_t place = free_places.FindMarked(inserted_at[j]);
    free_places.Unmark(place);
    arranged[(place + count - start) % count] = static_cast<uint32_t>(j);
  }
  return arranged;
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
  bool has_stamp = false, has_tag = false;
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
    if (StartsWithIgnoringAsciiCase(tag, u"ar:")) {
      content.artist = TrimControlAndSpace(tag.substr(3));
    } else if (StartsWithIgnoringAsciiCase(tag, u"ti:")) {
      content.title = TrimControlAndSpace(tag.substr(3));
    } else if (StartsWithIgnoringAsciiCase(tag, u"al:")) {
      content.album = TrimControlAndSpace(tag.substr(3));
    } else if (StartsWithIgnoringAsciiCase(tag, u"by:")) {
      content.by = TrimControlAndSpace(tag.substr(3));
    } else if (StartsWithIgnoringAsciiCase(tag, u"offset:")) {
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
    has_tag = true;
    open = kUnset;
  }
  if (has_stamp) {
    content.lines.emplace_back(line.substr(last_close + 1));
  } else if (!has_tag && content.untimed.size() < kMaxUntimedLines) {
    content.untimed.emplace_back(TrimControlAndSpace(line));
  }
}

void SortLyricStamps(std::vector<LyricStamp>& stamps) {
  // Already ordered sources (the usual case) need no work, and the exchange sort
  // would leave them exactly as they are.
  const auto by_time = [](const LyricStamp& a, const LyricStamp& b) { return a.time < b.time; };
  if (std::is_sorted(stamps.begin(), stamps.end(), by_time)) return;
  const size_t n = stamps.size();
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return stamps[a].time < stamps[b].time; });

  std::vector<LyricStamp> sorted;
  sorted.reserve(n);
  PositionCounter placed(n);  // file positions of the stamps with smaller times
  std::vector<uint32_t> preceding;
  for (size_t begin = 0; begin < n;) {
    size_t end = begin + 1;
    while (end < n && stamps[order[end]].time == stamps[order[begin]].time) ++end;
    preceding.clear();
    for (size_t j = begin; j < end; ++j) preceding.push_back(placed.CountBelow(order[j]));
    for (uint32_t member : ArrangeTies(preceding, static_cast<uint32_t>(begin)))
      sorted.push_back(stamps[order[begin + member]]);
    for (size_t j = begin; j < end; ++j) placed.Mark(order[j]);
    begin = end;
  }
  stamps = std::move(sorted);
}

bool HasLrcName(std::u16string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != u'.') return false;
  return EqualsIgnoringAsciiCase(name.substr(name.size() - 3), u"lrc");
}

bool ReadLrcSource(std::u16string_view path, std::u16string_view archive, LyricsContent& content) {
  TextFileReader reader;
  if (!reader.Open(path, archive)) return false;
  std::u16string line;
  // Blank lines too: between untimed lines they part the verses.
  while (reader.ReadLine(line)) ParseLrcLine(line, content);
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
