#pragma once
// A button that is one cell of a skin sheet, tinted on hover and press and
// dimmed with the window's fade while idle.
#include <string>

#include "gfx/surface.h"
#include "gui/three_state_widget.h"

namespace lyravox {

class IconButton : public ThreeStateWidget {
 public:
  // The button takes the size of the cell of `sheet` at `cell`.
  IconButton(GuiObject* owner, int x, int y, Surface* sheet, SurfaceRect cell, std::u16string tool_tip = {});
  void SetImage(Surface* sheet, SurfaceRect cell);
  void Paint(Surface& canvas, int x, int y) override;

  // How opaque the idle image is: base + window fade x scale / divisor.
  struct IdleOpacity {
    int base, scale, divisor;
  };
  IdleOpacity idle_opacity = {32, 96, 255};
  // HitShape::kAlpha: a pixel of the cell counts from this alpha on.
  int hit_alpha = 128;

 protected:
  bool Covered(int x, int y) const override;

 private:
  Surface* sheet_ = nullptr;
  SurfaceRect cell_;
};

}  // namespace lyravox
