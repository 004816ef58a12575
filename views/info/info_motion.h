#pragma once
// What moves in the info view, kept apart from the window so that it can be
// stepped tick by tick: the control strip's hover fade, the repeat timing of
// the held correction buttons, the glide of the current lyric line, the
// mapping of a dragged pixel position to a time, and the picture cross-fade.
#include <cstdint>

namespace lyravox {

class Lyrics;

// One tick of the control strip's fade (0..255): rises quickly while wanted,
// falls a little slower otherwise.
int StepHoverFade(int level, bool wanted);

// The held "earlier"/"later" buttons: one change at the press, the next 800 ms
// later, then ever faster (250 ms apart down to every tick after 6 s of
// repeating).
class CorrectionRepeat {
 public:
  void Press(int64_t now_ms) { press_ms_ = next_ms_ = now_ms, held_ = true; }
  void Release() { held_ = false; }
  bool held() const { return held_; }
  // True when a repeat is due at this tick; advances the schedule.
  bool Due(int64_t now_ms);
  // The distance to the following repeat after `repeating_ms` of repeats.
  static int Step(int64_t repeating_ms);

 private:
  int64_t press_ms_ = 0, next_ms_ = 0;
  bool held_ = false;
};

// The glide of the current line: when Locate finds a new line the line is
// drawn one pitch below its resting place and rises towards it.
class LyricGlide {
 public:
  // A new current line: offset starts at the pitch.
  void Start(int pitch) { counter_ = pitch; }
  // One tick on the same line.
  void Decay();
  int offset() const { return counter_ < 1 ? 0 : counter_; }
  bool moving() const { return counter_ >= 1; }

 private:
  int counter_ = 0;
};

// The time that a lyric drag previews: pixels / pitch is the line; above the
// first line time 0, at or below the last the track length, otherwise the
// line's stamp plus the share of the way to the next stamp.
int32_t DragPreviewTime(const Lyrics& lyrics, int pixels, int pitch);

// The picture cross-fade: phase 0 fades the first picture in, phase 1 holds
// it, phase 2 shrinks it away and phase 3 grows the next one back.
class PictureFade {
 public:
  // A new set of pictures: the first one fades in.
  void Restart() { phase_ = 0, counter_ = 255, index_ = 0; }
  // One tick with `count` pictures; true when something visible changed.
  bool Step(int count);
  int phase() const { return phase_; }
  int counter() const { return counter_; }
  int index() const { return index_; }

 private:
  int phase_ = 0;
  int counter_ = 255;
  int index_ = 0;
};

}  // namespace lyravox
