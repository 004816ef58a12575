#pragma once
// The picture of dragged items: a click-through popup that follows the cursor,
// its hot spot under it, until the drag ends. The widget that started the drag
// decides where it drops.
#include "gfx/surface.h"
#include "gui/gui_object.h"

namespace lyravox {

class DragImage : public GuiObject {
 public:
  DragImage() : GuiObject(WindowKind::kPopup) {}

  // Shows image (with alpha) so that its point (hot_x, hot_y) is at the cursor (screen_x, screen_y).
  void Start(const Surface& image, int hot_x, int hot_y, int screen_x, int screen_y);
  void Follow(int screen_x, int screen_y);
  void End();
  bool active() const { return active_; }

  void Present() override;

 private:
  Surface image_;
  int hot_x_ = 0, hot_y_ = 0;
  bool active_ = false;
};

}  // namespace lyravox
