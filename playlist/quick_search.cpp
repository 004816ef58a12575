/*
 * Query matching for entry text: both sides are normalised through one precomputed table per
 * UTF-16 code unit, which drops punctuation and both space forms, upper-cases a–z and applies the
 * simplified-character map. A query letter A–Z also agrees with any text unit whose word in the
 * resource-loaded initials table has that letter's bit set. Each table is built once, on first
 * use, by a function-local static. CleanTitle strips bracketed parts and leading numbering before
 * simplifying.
 */
#include "playlist/quick_search.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/byte_order.h"
#include "playlist/simplified_table.h"
#include "resources/resource.h"

namespace lyravox {

namespace {

constexpr size_t kTableEntries = 65536;

const std::array<uint32_t, kTableEntries>& InitialsTable() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<uint32_t, kTableEntries>>();
    t->fill(0);
    auto res = FindResource("PYCODE");
    // When the resource is missing or its size is not exactly 65536 four-byte words, the table
    // stays all zero, and a query letter then matches only itself.
    if (res && res->size() == kTableEntries * 4) {
      for (size_t i = 0; i < kTableEntries; ++i) (*t)[i] = Le32(res->data() + i * 4);
    }
    return t;
  }();
  return *table;
}

const std::array<char16_t, kTableEntries>& SimplifiedTable() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<char16_t, kTableEntries>>();
    // An identity map comes first, so any code unit not listed in kTraditionalToSimplified maps to
    // itself.
    for (size_t i = 0; i < kTableEntries; ++i) (*t)[i] = static_cast<char16_t>(i);
    for (size_t i = 0; i < kTraditionalToSimplifiedCount; ++i)
      (*t)[kTraditionalToSimplified[i][0]] = kTraditionalToSimplified[i][1];
    return t;
  }();
  return *table;
}

const std::array<bool, kTableEntries>& PunctuationTable() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<bool, kTableEntries>>();
    t->fill(false);
    constexpr std::u16string_view kAscii = u"`~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/?";
    for (char16_t c : kAscii) {
      (*t)[c] = true;
      (*t)[c - 0x20 + 0xFF00] = true;  // its full-width form
    }
    for (char16_t c : std::u16string_view(u"。《》〖〗【】『』")) (*t)[c] = true;
    return t;
  }();
  return *table;
}

// Only ASCII a–z are raised; every other code unit passes unchanged.
inline char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// q is expected already normalised; t agrees when equal, or when q is A–Z and bit (q - 'A') of t's
// word is set: 'C' tests bit 2.
inline bool Agrees(char16_t q, char16_t t, const std::array<uint32_t, kTableEntries>& initials) {
  if (q == t) return true;
  return q >= u'A' && q <= u'Z' && (initials[t] >> (q - u'A') & 1u);
}

}  // namespace

uint32_t PinyinInitials(char16_t c) { return InitialsTable()[c]; }

bool IsSearchPunctuation(char16_t c) { return PunctuationTable()[c]; }

char16_t ToSimplified(char16_t c) { return SimplifiedTable()[c]; }

std::u16string ToSimplified(std::u16string_view text) {
  const auto& map = SimplifiedTable();
  std::u16string out(text);
  for (auto& c : out) c = map[c];
  return out;
}

namespace {

// Each code unit's normalised form in one table; 0 for the ignored ones.
const std::array<char16_t, kTableEntries>& NormaliseTable() {
  static const auto table = [] {
    const auto& punctuation = PunctuationTable();
    const auto& map = SimplifiedTable();
    auto t = std::make_unique<std::array<char16_t, kTableEntries>>();
    for (size_t i = 0; i < kTableEntries; ++i) {
      const char16_t c = static_cast<char16_t>(i);
      const bool ignored = punctuation[c] || c == u' ' || c == u'\u3000';
      (*t)[i] = ignored ? 0 : Upper(map[Upper(c)]);
    }
    return t;
  }();
  return *table;
}

void NormaliseInto(std::u16string_view text, std::u16string& out) {
  const auto& table = NormaliseTable();
  out.resize(text.size());
  size_t n = 0;
  for (char16_t c : text) {
    const char16_t m = table[c];
    out[n] = m;
    // An ignored unit writes 0 without advancing n, so the next kept unit overwrites it; out then
    // shrinks to the kept count.
    n += m != 0;
  }
  out.resize(n);
}

}  // namespace

std::u16string NormaliseForSearch(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  NormaliseInto(text, out);
  return out;
}

bool MatchesNormalisedQuery(std::u16string_view text, std::u16string_view q) {
  // An empty query, including one that normalised to nothing, matches nothing.
  if (q.empty()) return false;
  // Each thread has its own buffer, and its capacity carries over between calls.
  thread_local std::u16string t;  // reused: marking runs over every entry of a list
  NormaliseInto(text, t);
  if (t.size() < q.size()) return false;
  const auto& initials = InitialsTable();
  const size_t last = t.size() - q.size();
  // Every start s from 0 to t.size() - q.size() is tried; the first full run of agreeing units
  // wins.
  for (size_t s = 0; s <= last; ++s) {
    size_t k = 0;
    while (k < q.size() && Agrees(q[k], t[s + k], initials)) ++k;
    if (k == q.size()) return true;
  }
  return false;
}

bool MatchesQuery(std::u16string_view text, std::u16string_view query) {
  return MatchesNormalisedQuery(text, NormaliseForSearch(query));
}

bool StartsWithKey(std::u16string_view text, char16_t key) {
  const std::u16string t = NormaliseForSearch(text);
  if (t.empty()) return false;
  // key is used as given, not normalised, and is tested only against the first kept unit.
  return Agrees(key, t[0], InitialsTable());
}

bool StartsWithKeys(std::u16string_view text, std::u16string_view keys) {
  const std::u16string q = NormaliseForSearch(keys);
  if (q.empty()) return false;
  const std::u16string t = NormaliseForSearch(text);
  if (t.size() < q.size()) return false;
  const auto& initials = InitialsTable();
  for (size_t k = 0; k < q.size(); ++k) {
    // A prefix test: each key must agree with the text unit at the same position.
    if (!Agrees(q[k], t[k], initials)) return false;
  }
  return true;
}

std::u16string CleanTitle(std::u16string_view text) {
  constexpr std::u16string_view kOpen = u"([{<（［｛＜《〖【『";
  constexpr std::u16string_view kClose = u")]}>）］｝＞》〗】』";
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // kind is the bracket's position in kOpen, which is also its partner's position in kClose.
    const size_t kind = kOpen.find(text[i]);
    if (kind == std::u16string_view::npos) {
      out.push_back(text[i]);
      continue;
    }
    const size_t close = text.find(kClose[kind], i + 1);
    // With no matching close, only the opening bracket is dropped and the rest is kept.
    if (close != std::u16string_view::npos) i = close;  // drop the whole part
  }
  size_t lead = 0;
  // Leading digits, spaces and dots go: "01. Song (Live)" becomes "01. Song " after the bracket
  // loop, then "Song ".
  while (lead < out.size() && ((out[lead] >= u'0' && out[lead] <= u'9') || out[lead] == u' ' || out[lead] == u'.'))
    ++lead;
  return ToSimplified(std::u16string_view(out).substr(lead));
}

}  // namespace lyravox
