#pragma once
// The main window's volume meter: a column of 38 bars at the right edge with
// a plus above, a minus below and the volume in small digits. Dragging it up
// or down sets the volume a step per pixel; it lights under the cursor and
// fades with the window.
#include <functional>

#include "gui/three_state_widget.h"

namespace lyravox {

class Surface;

// MINIFONT digits right-aligned: the last one at right_x, 5 pixels apart.
void DrawMiniDigits(Surface& canvas, const char* digits, int right_x, int y, int opacity);

class VolumeMeter : public ThreeStateWidget {
 public:
  static constexpr int kWidth = 16, kHeight = 38;

  explicit VolumeMeter(GuiObject* owner);

  // What the meter shows: the volume (0-100), the mute, and how far it has
  // faded in (0-255; nothing below 1).
  void Show(int volume, bool muted, int level) { volume_ = volume, muted_ = muted, level_ = level; }

  bool OnLeftDown() override;
  bool OnLeftUp() override;
  // A move while pressed, in local coordinates: the volume the drag asks for.
  int DragVolume(int y) const { return press_volume_ + press_y_ - y; }
  void Paint(Surface& canvas, int x, int y) override;

  // The press starts a drag from the volume in force (the owner unmutes).
  std::function<int()> on_press;

 private:
  int volume_ = 0, level_ = 0;
  bool muted_ = false;
  int press_volume_ = 0, press_y_ = 0;
};

}  // namespace lyravox
