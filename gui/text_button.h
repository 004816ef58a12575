#pragma once
// A push button with a caption: a rounded frame with raised edges and a sheen,
// the caption in the user-interface font.
#include <string>

#include "gui/three_state_widget.h"

namespace lyravox {

class TextButton : public ThreeStateWidget {
 public:
  TextButton(GuiObject* owner, int x, int y, int w, int h, std::u16string caption);
  void SetCaption(std::u16string caption);
  const std::u16string& caption() const { return caption_; }
  void Paint(Surface& canvas, int x, int y) override;

  // A button that stays down while its setting is on (a toggle): drawn pressed.
  bool checked = false;

 private:
  std::u16string caption_;
};

}  // namespace lyravox
