#include "views/info/lyric_wrap.h"

namespace lyravox {
namespace {

bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::vector<size_t> WrapLyricLine(std::u16string_view text, int width, const CharWidth& char_width) {
  std::vector<size_t> rows{0};
  if (text.size() > kMaxWrappedChars) text = text.substr(0, kMaxWrappedChars);
  size_t row = 0;
  int used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int w = char_width(text[i]);
    if (used + w <= width || i == row) {
      used += w;
      continue;
    }
    // Character i does not fit: the row ends before it, or before the Latin
    // word it belongs to when that word started on this row after something else.
    size_t cut = i;
    if (IsLatinLetter(text[i])) {
      size_t start = i;
      while (start > row && IsLatinLetter(text[start - 1])) --start;
      if (start > row) cut = start;
    }
    rows.push_back(cut);
    row = cut;
    used = 0;
    for (size_t k = cut; k <= i; ++k) used += char_width(text[k]);
  }
  return rows;
}

}  // namespace lyravox
