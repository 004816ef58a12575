#pragma once
// A patch of one colour to pick: framed in the hint colour while it is the
// colour in force, in a lighter body colour while hovered.
#include <cstdint>
#include <functional>

#include "gui/three_state_widget.h"

namespace lyravox {

class ColourSwatch : public ThreeStateWidget {
 public:
  ColourSwatch(GuiObject* owner, int x, int y, int w, int h, uint32_t colour);

  uint32_t colour() const { return colour_; }
  // Whether the swatch is the colour in force (asked at every paint).
  bool IsCurrent() const { return current && current(); }
  void Paint(Surface& canvas, int x, int y) override;

  std::function<bool()> current;

 private:
  uint32_t colour_;
};

}  // namespace lyravox
