#pragma once
// The mini info view's ticker: the lyric lines side by side on one row, the
// line being sung moving leftwards through the middle of the strip.
#include <cstdint>
#include <functional>
#include <vector>

namespace lyravox {

class Lyrics;

inline constexpr int kTickerGap = 16;  // pixels after each line's text

struct TickerPosition {
  int current = -1;  // the stamp being sung, -1 when none
  int progress = 0;  // pixels of (width + gap) passed so far
};

// Where the ticker stands at play position p (the document's Locate applies
// correction and offset); width(i) is stamp i's text width in pixels.
TickerPosition LocateTicker(Lyrics& lyrics, int32_t position, const std::function<int(int)>& width);

struct TickerItem {
  int stamp;
  int x;  // left edge of the text in the strip
};

// The lines that fall inside a strip of strip_w pixels: the current line's
// left edge at strip_w / 2 - progress, the following ones to the right and the
// previous ones to the left, each kTickerGap after the one before.
std::vector<TickerItem> PlaceTicker(const TickerPosition& at, int stamp_count, int strip_w,
                                    const std::function<int(int)>& width);

}  // namespace lyravox
