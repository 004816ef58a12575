#pragma once
// The hover model of buttons and time labels: idle, hovered while the cursor
// is over the widget, pressed from a press on it until the release, which
// acts only when the cursor is still over it. The tool-tip shows while hovered.
#include <functional>
#include <string>

#include "gui/widget.h"

namespace lyravox {

// Where a button answers the mouse inside its rectangle: all of it, the
// ellipse that fills it (round buttons), or the pixels its image covers.
enum class HitShape { kRect, kEllipse, kAlpha };

// Whether (x, y) lies inside the ellipse inscribed in a w x h box.
bool InsideEllipse(int x, int y, int w, int h);

class ThreeStateWidget : public Widget {
 public:
  enum State : int { kIdle = 0, kHovered = 1, kPressed = 2 };

  explicit ThreeStateWidget(FocusPolicy focus = FocusPolicy::kNone) : Widget(focus) {}

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;

  // Whether a local position is over the widget.
  virtual bool Hit(int x, int y) const;
  // Back to idle without a move (hidden, or the window stops listening).
  void Reset() { SetState(kIdle); }

  int state = kIdle;
  HitShape hit_shape = HitShape::kRect;
  std::u16string tool_tip;
  std::function<void()> on_click;

 protected:
  // The image's coverage at a local position (HitShape::kAlpha); widgets
  // without an image count their whole rectangle.
  virtual bool Covered(int x, int y) const { return Inside(x, y); }
  void SetState(int state);
};

}  // namespace lyravox
