/*
 * Turns a play position into the sung stamp and how far it has moved, then lists the stamps that
 * fall inside the strip with their left edges. Both functions take the same width callback, so
 * LocateTicker's progress and PlaceTicker's spacing agree.
 */
#include "views/info/lyric_ticker.h"

#include "lyrics/lyrics.h"

namespace lyravox {

TickerPosition LocateTicker(Lyrics& lyrics, int32_t position, const std::function<int(int)>& width) {
  TickerPosition at;
  at.current = lyrics.Locate(position);
  if (at.current < 0) return at;
  const int64_t p = int64_t{position} + lyrics.Correction() + lyrics.Offset();
  const int64_t start = lyrics.StampTime(at.current);
  const int64_t end = lyrics.NextStampTime(at.current);
  // Progress is the elapsed fraction of the stamp's span, scaled to width plus gap. Width 84 over
  // a span from 1000 to 3000 at p 2000 gives 100 * 1000 / 2000 = 50. A zero or backwards span
  // leaves progress at 0.
  if (end > start) at.progress = static_cast<int>((width(at.current) + kTickerGap) * (p - start) / (end - start));
  return at;
}

std::vector<TickerItem> PlaceTicker(const TickerPosition& at, int stamp_count, int strip_w,
                                    const std::function<int(int)>& width) {
  std::vector<TickerItem> items;
  if (at.current < 0 || at.current >= stamp_count) return items;
  const int x0 = strip_w / 2 - at.progress;
  // Only as many lines as the strip shows are measured, so a document of any
  // length costs the same per tick.
  int x = x0;
  for (int i = at.current - 1; i >= 0 && x > 0; --i) {
    x -= width(i) + kTickerGap;
    items.insert(items.begin(), TickerItem{i, x});
  }
  x = x0;
  for (int i = at.current; i < stamp_count && x < strip_w; ++i) {
    items.push_back(TickerItem{i, x});
    x += width(i) + kTickerGap;
  }
  return items;
}

}  // namespace lyravox
