#pragma once
// The hover model of buttons and time labels: idle, hovered while the cursor
// is over the widget, pressed from a press on it until the release, which
// acts only when the cursor is still over it. The tool-tip shows while hovered.
#include <functional>
#include <string>

#include "gui/widget.h"

namespace lyravox {

class ThreeStateWidget : public Widget {
 public:
  enum State : int { kIdle = 0, kHovered = 1, kPressed = 2 };

  explicit ThreeStateWidget(int kind) : Widget(kind) {}

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;

  int state = kIdle;
  std::u16string tool_tip;
  std::function<void()> on_click;

 protected:
  // Whether a local position is over the widget.
  virtual bool Hit(int x, int y) const { return Inside(x, y); }
  void SetState(int state);
};

}  // namespace lyravox
