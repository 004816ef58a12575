#pragma once
// A slider (seek bar, volume, scroll bar): a round-ended track and a thumb that
// is dragged, or jumps under a press beside it. Horizontal or vertical.
#include <functional>

#include "gfx/surface.h"
#include "gui/widget.h"

namespace lyravox {

class Slider : public Widget {
 public:
  Slider(GuiObject* owner, int x, int y, int w, int h, bool horizontal, int knob);

  // The two ends are sorted; the value is kept inside them.
  void SetRange(int min, int max);
  // From outside: limited, moves the thumb, notifies only when asked to.
  void SetValue(int value, bool notify = false);
  // The thumb's length (at least the knob, at most the track).
  void SetThumbLength(int length);
  // Drawn with the ring image: the stream cannot seek.
  void SetInactive(bool inactive);
  int value() const { return value_; }
  int min() const { return min_; }
  int max() const { return max_; }
  int thumb_position() const { return position_; }
  int thumb_length() const { return thumb_; }
  int track_length() const { return horizontal_ ? width : height; }
  bool dragging() const { return dragging_; }
  // The smallest value above the current one that moves the thumb (INT_MAX:
  // none): a window moving the value with time knows when it next shows.
  int NextMoveValue() const;

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  void Paint(Surface& canvas, int x, int y) override;

  std::function<void(int)> on_value_changed;
  std::function<void()> on_drag_end;

 protected:
  // A longer or shorter track: the thumb stands for the same value on it.
  void Resized() override { position_ = PositionOf(value_); }

 private:
  int PositionOf(int value) const;
  int ValueOf(int position) const;
  int Along(int x, int y) const { return horizontal_ ? x : y; }
  void MoveThumb(int position);
  void DrawStretched(Surface& canvas, Surface& image, int x, int y, int length, int mode, int amount);

  bool horizontal_;
  int knob_;
  int min_ = 0, max_ = 0, value_ = 0;
  int thumb_, position_ = 0;
  bool hovered_ = false, dragging_ = false, inactive_ = false;
  int grab_ = 0;
  Surface disc_, ring_;  // knob x knob, antialiased
};

}  // namespace lyravox
