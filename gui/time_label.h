#pragma once
// A time in the skin's small digits ("-1:05", "12:34", "1:02:03"), anchored at
// its left or right end; clickable like a button.
#include <cstdint>
#include <string>

#include "gui/three_state_widget.h"

namespace lyravox {

// s = ms / 1000 toward zero; a minus sign for negative times; "0:%02d" under
// a minute, "%d:%02d:%02d" from an hour, else "%d:%02d".
std::u16string TimeLabelText(int32_t ms);
// The smallest time above ms whose text differs from that of ms: the next
// whole second, counted toward zero as the text counts.
int64_t NextTimeLabelChange(int64_t ms);

class TimeLabel : public ThreeStateWidget {
 public:
  TimeLabel(GuiObject* owner, int anchor_x, int anchor_y, bool right_aligned, std::u16string tool_tip = {});
  void SetValue(int32_t ms);
  // Moves the end the text is anchored at (the layout of a resized window).
  void SetAnchor(int anchor_x, int anchor_y);
  int anchor_x() const { return anchor_x_; }
  int32_t value() const { return value_; }
  const std::u16string& text() const { return text_; }
  void Paint(Surface& canvas, int x, int y) override;

 protected:
  // Inclusive at both ends, as the digits' cells leave a gap at the right.
  bool Hit(int x, int y) const override { return x >= 0 && x <= width && y >= 0 && y <= height; }

 private:
  int anchor_x_;
  bool right_aligned_;
  int32_t value_ = 0;
  std::u16string text_;
};

}  // namespace lyravox
