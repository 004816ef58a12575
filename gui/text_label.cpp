/*
 * A one-line label that scrolls when its text is too wide. SetText measures the text and restarts
 * the cycle, and Tick moves the offset one pixel per tick: forward to the end, a pause, back to
 * zero, another pause. TicksToNextMove predicts when Tick will next move.
 */
#include "gui/text_label.h"

#include "gfx/coloured_text.h"
#include "gfx/font.h"

namespace lyravox {

TextLabel::TextLabel(int width, int height, uint32_t colour, std::u16string text)
    : width_(width), height_(height), colour_(colour) {
  SetText(std::move(text));
}

void TextLabel::SetText(std::u16string text) {
  text_ = std::move(text);
  text_width_ = MeasureText(UiFont(), text_).cx;
  offset_ = 0;
  pause_ = 10;
  forward_ = true;
}

void TextLabel::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  // The pause and the direction are kept; only the scroll position goes back to the left end.
  offset_ = 0;
}

bool TextLabel::Tick() {
  if (text_width_ <= width_) return false;
  if (pause_ > 0) {
    --pause_;
    return false;
  }
  if (forward_) {
    // Text 100 wide in a box of 80 keeps moving while the offset is 24 or less, so it stops at 25.
    if (text_width_ + 4 >= width_ + offset_) {
      ++offset_;
      return true;
    }
    forward_ = false;
    pause_ = 30;
    return false;
  }
  if (offset_ > 0) {
    --offset_;
    return true;
  }
  forward_ = true;
  pause_ = 30;
  return false;
}

int TextLabel::TicksToNextMove() const {
  if (text_width_ <= width_) return -1;
  if (pause_ > 0) return pause_ + 1;
  // At either end the next tick turns it round and starts a pause of 30.
  const bool can_move = forward_ ? text_width_ + 4 >= width_ + offset_ : offset_ > 0;
  return can_move ? 1 : 1 + 30 + 1;
}

void TextLabel::Draw(Surface& target, int x, int y, bool glow) const {
  if ((colour_ >> 24) == 0 || text_.empty()) return;
  DrawColouredText(target, UiFont(), text_, x, y, width_, height_, colour_, offset_, glow);
}

}  // namespace lyravox
