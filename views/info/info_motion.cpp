#include "views/info/info_motion.h"

#include <algorithm>

#include "lyrics/lyrics.h"

namespace lyravox {

int StepHoverFade(int level, bool wanted) {
  if (wanted) return std::min(255, level + ((255 - level) >> 2) + 4);
  return std::max(0, level - (level >> 2) - 2);
}

int CorrectionRepeat::Step(int64_t repeating_ms) {
  if (repeating_ms < 1000) return 250;
  if (repeating_ms < 2000) return 200;
  if (repeating_ms < 3000) return 160;
  if (repeating_ms < 4000) return 120;
  if (repeating_ms < 5000) return 80;
  if (repeating_ms < 6000) return 50;
  return 10;  // below the tick: a change on every tick
}

bool CorrectionRepeat::Due(int64_t now_ms) {
  if (!held_ || now_ms - next_ms_ <= 800) return false;
  // The schedule runs 800 ms behind the clock, so the time since repeating
  // began is the clock's distance from the press less those 800 ms.
  next_ms_ += Step(now_ms - press_ms_ - 800);
  return true;
}

void LyricGlide::Decay() {
  if (counter_ >= 1) counter_ = counter_ - (counter_ >> 3) - 1;
}

int32_t DragPreviewTime(const Lyrics& lyrics, int pixels, int pitch) {
  if (pitch < 1) pitch = 1;
  const int stamps = lyrics.StampCount();
  // Floor division: a position above the first line is a negative line.
  const int line = pixels >= 0 ? pixels / pitch : -1 - (-1 - pixels) / pitch;
  if (line < 0) return 0;
  if (line >= stamps - 1) return lyrics.Length() > 0 ? lyrics.Length() : lyrics.StampTime(stamps - 1);
  const int64_t begin = lyrics.StampTime(line);
  const int64_t end = lyrics.NextStampTime(line);
  return static_cast<int32_t>(begin + (pixels % pitch) * (end - begin) / pitch);
}

bool PictureFade::Step(int count) {
  switch (phase_) {
    case 0:
      counter_ -= (counter_ >> 4) + 2;
      if (counter_ <= 0) counter_ = 100, phase_ = 1;
      return true;
    case 1:
      if (--counter_ > 0) return false;
      counter_ = 100;
      if (count >= 2) phase_ = 2, counter_ = 255;
      return count >= 2;
    case 2:
      counter_ = counter_ - (counter_ >> 2) - 1;
      if (counter_ <= 0) {
        index_ = count > 0 ? (index_ + 1) % count : 0;
        phase_ = 3, counter_ = 255;
      }
      return true;
    default:
      counter_ = counter_ - (counter_ >> 2) - 1;
      if (counter_ <= 0) counter_ = 300, phase_ = 1;
      return true;
  }
}

}  // namespace lyravox
