#pragma once
// One line of text that scrolls back and forth when it is wider than its box,
// drawn translucent (or as a glow) by the widget or window that owns it.
#include <cstdint>
#include <string>

namespace lyravox {

class Surface;

class TextLabel {
 public:
  TextLabel(int width, int height, uint32_t colour = 0x80FFFFFFu, std::u16string text = {});

  // Measures the text and starts over: offset 0 and a pause of 10 ticks.
  void SetText(std::u16string text);
  void SetWidth(int width);
  void SetColour(uint32_t colour) { colour_ = colour; }
  // Advances the scrolling; true when the label must be drawn again.
  bool Tick();
  // How many ticks from now the next Tick moves the text (a pause counts
  // down first); -1 when the text fits and never moves.
  int TicksToNextMove() const;
  void Draw(Surface& target, int x, int y, bool glow = false) const;

  const std::u16string& text() const { return text_; }
  int text_width() const { return text_width_; }
  int offset() const { return offset_; }
  int width() const { return width_; }

 private:
  int width_, height_;
  uint32_t colour_;
  std::u16string text_;
  int text_width_ = 0;
  int offset_ = 0;
  int pause_ = 0;
  bool forward_ = true;
};

}  // namespace lyravox
