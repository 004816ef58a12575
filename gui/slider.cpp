/*
 * A slider that keeps value_ and the thumb's pixel position_ in step, for a value range and a
 * track shorter by the thumb. PositionOf and ValueOf convert between the two. SetValue and
 * SetRange move the thumb from outside. Mouse handlers either drag the thumb, keeping the grab
 * offset, or jump it under a press, and they report through on_value_changed and on_drag_end.
 * Painting stretches two knob images built once in the constructor: a solid disc, and a ring with
 * a faint inner disc.
 */
#include "gui/slider.h"

#include <algorithm>
#include <climits>

#include "config/options.h"
#include "gui/gui_object.h"

namespace lyravox {

namespace {

// A disc (and with inner_r2 >= 0 a ring around an inner disc) drawn at 8 times
// the size and halved three times, so that its edge is antialiased.
Surface MakeKnob(int knob, uint32_t rim, int64_t inner_r2, uint32_t inner) {
  Surface s;
  // The disc is drawn at 8 times the knob size, and the three Halve calls below bring it back to
  // knob x knob.
  const int big = knob * 8;
  s.Create(big, big, true);
  s.FillRaw(0);
  // r is the radius in big pixels. In the half-pixel units of dx and dy, the radius is 2r, so the
  // edge test compares against 4r².
  const int64_t r = 4 * knob;
  for (int y = 0; y < big; ++y) {
    for (int x = 0; x < big; ++x) {
      // Distances from the centre in half pixels, squared.
      const int64_t dx = 2 * x + 1 - 2 * r, dy = 2 * y + 1 - 2 * r;
      const int64_t d2 = dx * dx + dy * dy;
      if (d2 > 4 * r * r) continue;
      // inner_r2 is a squared radius in big pixels, so it is scaled by 4 to match d2.
      s.Row(y)[x] = inner_r2 >= 0 && d2 < 4 * inner_r2 ? inner : rim;
    }
  }
  s.Halve();
  s.Halve();
  s.Halve();
  s.SetAlphaFlag(true);
  return s;
}

}  // namespace

Slider::Slider(GuiObject* owner, int x, int y, int w, int h, bool horizontal, int knob)
    : Widget(), horizontal_(horizontal), knob_(knob), thumb_(knob) {
  this->x = x, this->y = y, width = w, height = h;
  // The disc is plain white at alpha 0xC0.
  disc_ = MakeKnob(knob, 0xC0FFFFFFu, -1, 0);
  const int64_t k = knob;
  // The inner radius squared is (4k - 8)² below 10 and (4k - 15)² from 10 up. That leaves a rim of
  // 8 or 15 big pixels, which is 1 or about 1.9 pixels after halving. For k = 12, the inner radius
  // is 33 against an outer radius of 48.
  const int64_t inner = k < 10 ? 16 * k * k + 16 * (4 - 4 * k) : 16 * k * k + 225 - 120 * k;
  // The ring has the same rim, with a faint white disc inside it at alpha 0x40.
  ring_ = MakeKnob(knob, 0xC0FFFFFFu, inner, 0x40FFFFFFu);
  Register(owner);
}

int Slider::PositionOf(int value) const {
  // The thumb can start anywhere from 0 to room, the track length less the thumb.
  const int room = track_length() - thumb_;
  if (max_ <= min_) return 0;
  // The product is computed in 64 bits so that large ranges cannot overflow. For example, with a
  // track of 100, a thumb of 10, a range of 0..1000 and a value of 500, the position is 90 * 500 /
  // 1000 = 45.
  return std::clamp(static_cast<int>(int64_t{room} * value / (max_ - min_)), 0, std::max(0, room));
}

int Slider::NextMoveValue() const {
  const int room = track_length() - thumb_;
  if (max_ <= min_ || room <= 0 || position_ >= room) return INT_MAX;
  const int64_t span = int64_t{max_} - min_;
  // This is the ceiling of (position + 1) * span / room, the smallest value PositionOf maps one
  // pixel further. From position 45 in the example above, (46 * 1000 + 89) / 90 = 512, and
  // PositionOf(512) gives 46 while PositionOf(511) gives 45.
  return static_cast<int>((int64_t{position_ + 1} * span + room - 1) / room);
}

int Slider::ValueOf(int position) const {
  const int room = track_length() - thumb_;
  if (room <= 0) return min_;
  // This is the inverse of PositionOf, rounded down. Position 45 gives back 1000 * 45 / 90 = 500.
  return std::clamp(static_cast<int>(int64_t{max_ - min_} * position / room), min_, max_);
}

void Slider::SetRange(int a, int b) {
  min_ = std::min(a, b), max_ = std::max(a, b);
  // Re-setting the current value clamps it into the new range and recomputes the thumb, without
  // notifying.
  SetValue(value_);
}

void Slider::SetValue(int value, bool notify) {
  value_ = std::clamp(value, min_, max_);
  const int position = PositionOf(value_);
  // The owner is marked dirty only when the thumb moves a whole pixel. A value change within the
  // same pixel does not repaint.
  if (position != position_ && owner()) owner()->SetDirty();
  position_ = position;
  if (notify && on_value_changed) on_value_changed(value_);
}

void Slider::SetThumbLength(int length) {
  // The upper bound is raised to at least knob_, because std::clamp needs its low bound not above
  // its high one even when the track is shorter than the knob.
  thumb_ = std::clamp(length, knob_, std::max(knob_, track_length()));
  // The room has changed, so the same value can sit at a different pixel.
  position_ = PositionOf(value_);
  if (owner()) owner()->SetDirty();
}

void Slider::SetInactive(bool inactive) {
  inactive_ = inactive;
  if (owner()) owner()->SetDirty();
}

void Slider::MoveThumb(int position) {
  // Without a range there is nowhere to go: the thumb stays at the start.
  position = max_ <= min_ ? 0 : std::clamp(position, 0, std::max(0, track_length() - thumb_));
  // During a drag, on_value_changed fires only when the thumb moves a pixel, not on every mouse
  // move.
  if (position == position_) return;
  position_ = position;
  value_ = ValueOf(position);
  if (on_value_changed) on_value_changed(value_);
}

bool Slider::OnMouseMove(int x, int y) {
  mouse_x = x, mouse_y = y;
  const int before = position_;
  const bool was_hovered = hovered_;
  hovered_ = Inside(x, y);
  // Subtracting grab_ keeps the thumb at the same offset under the cursor as at the press, so it
  // does not jump.
  if (dragging_) MoveThumb(Along(x, y) - grab_);
  // The return value asks for a repaint when the thumb moved or the hover state flipped.
  return before != position_ || was_hovered != hovered_;
}

bool Slider::OnLeftDown() {
  // The press is judged at the position last stored by OnMouseMove.
  if (!Inside(mouse_x, mouse_y)) return false;
  const int at = Along(mouse_x, mouse_y);
  if (at >= position_ && at < position_ + thumb_) {
    dragging_ = true;
    grab_ = at - position_;
    return true;
  }
  // Beside the thumb: it jumps to centre under the cursor, and that is the end of it.
  position_ = max_ <= min_ ? 0 : std::clamp(at - thumb_ / 2, 0, std::max(0, track_length() - thumb_));
  value_ = ValueOf(position_);
  if (on_value_changed) on_value_changed(value_);
  if (on_drag_end) on_drag_end();
  return true;
}

bool Slider::OnLeftUp() {
  // A release matters only when it ends a drag started on the thumb.
  if (!dragging_) return false;
  dragging_ = false;
  if (on_drag_end) on_drag_end();
  return true;
}

// The image stretched along `length`: its first half, its middle line
// repeated, its second half. mode 0: BlitAlpha(amount); 1: BlitTint(amount).
void Slider::DrawStretched(Surface& canvas, Surface& image, int x, int y, int length, int mode, int amount) {
  const int half = knob_ / 2;
  auto piece = [&](int from, int size, int at) {
    if (horizontal_) image.SelectRegion(from, 0, size, knob_);
    else image.SelectRegion(0, from, knob_, size);
    const int px = horizontal_ ? x + at : x, py = horizontal_ ? y : y + at;
    if (mode == 1) canvas.BlitTint(image, px, py, amount);
    else canvas.BlitAlpha(image, px, py, amount);
  };
  piece(0, half, 0);
  for (int i = half; i < length - (knob_ - half); ++i) piece(half, 1, i);
  piece(half, knob_ - half, length - (knob_ - half));
  // The image is a shared member, so its full region is restored for the next draw.
  image.SelectAll();
}

void Slider::Paint(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const uint32_t pen = canvas.Pen();
  // The knob's line runs through the middle of the slider's breadth.
  const int bx = horizontal_ ? px : px + (width - knob_) / 2;
  const int by = horizontal_ ? py + (height - knob_) / 2 : py;
  // The track is drawn with the ring image, and it is brighter while the cursor is over the slider
  // or a drag is under way.
  DrawStretched(canvas, ring_, bx, by, track_length(), 0, hovered_ || dragging_ ? 64 : 32);
  const int tx = horizontal_ ? bx + position_ : bx, ty = horizontal_ ? by : by + position_;
  const int at = Along(mouse_x, mouse_y);
  const bool over_thumb = hovered_ && at >= position_ && at < position_ + thumb_;
  // The inactive look takes priority over dragging and hover, but only while the slider is
  // enabled.
  if (inactive_ && IsEnabled()) {
    DrawStretched(canvas, ring_, tx, ty, thumb_, 0, 48);
  } else if (dragging_) {
    canvas.SetPen(o.color_click);
    DrawStretched(canvas, disc_, tx, ty, thumb_, 1, 0);
  } else if (over_thumb) {
    canvas.SetPen(o.color_hover);
    DrawStretched(canvas, disc_, tx, ty, thumb_, 1, 64);
  } else {
    DrawStretched(canvas, disc_, tx, ty, thumb_, 0, hovered_ ? 96 : 64);
  }
  // The caller's pen comes back after the tinted blits changed it.
  canvas.SetPen(pen);
}

}  // namespace lyravox
