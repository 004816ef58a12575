#pragma once
// Breaking a lyric line that is wider than the lyric area onto further rows.
// Runs of ASCII letters (Latin words) stay together where they fit on a row;
// any other character may end a row.
#include <functional>
#include <string_view>
#include <vector>

namespace lyravox {

// The width of one character in pixels.
using CharWidth = std::function<int(char16_t)>;

// Lines are cut to this many characters before they are wrapped, so that a
// line of thousands of characters costs no more than a screenful.
inline constexpr size_t kMaxWrappedChars = 1024;

// The start index of every row of text within width pixels (the first is 0);
// at least one row, and never an empty row.
std::vector<size_t> WrapLyricLine(std::u16string_view text, int width, const CharWidth& char_width);

}  // namespace lyravox
