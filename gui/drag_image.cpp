/*
 * Keeps a copy of a dragged picture in a click-through popup. Start copies it and places the
 * window so the hot spot sits at the cursor, Follow moves it while active, and End hides it.
 * Present blits the copy, premultiplied, onto the window canvas.
 */
#include "gui/drag_image.h"

#include "gui/window_canvas.h"

namespace lyravox {

void DragImage::Start(const Surface& image, int hot_x, int hot_y, int screen_x, int screen_y) {
  if (image.Empty()) return;
  if (!native_) CreateNative(nullptr, true);
  image_ = image;
  image_.SelectAll();
  hot_x_ = hot_x, hot_y_ = hot_y;
  // Example: a cursor at (300, 200) with hot spot (10, 5) puts the window's corner at (290, 195).
  screen_rect_ = {screen_x - hot_x, screen_y - hot_y, image_.Width(), image_.Height()};
  client_rect_ = {0, 0, image_.Width(), image_.Height()};
  native_->SetGeometry(screen_rect_);
  active_ = true;
  Show(false);
}

void DragImage::Follow(int screen_x, int screen_y) {
  if (!active_) return;
  screen_rect_.x = screen_x - hot_x_, screen_rect_.y = screen_y - hot_y_;
  native_->Move(screen_rect_.x, screen_rect_.y);
}

void DragImage::End() {
  if (!active_) return;
  active_ = false;
  Hide();
}

void DragImage::Present() {
  dirty_ = false;
  if (!native_ || image_.Empty()) return;
  const int w = image_.Width(), h = image_.Height();
  Surface& canvas = WindowCanvas(this, w, h);
  canvas.SelectRegion(0, 0, w, h);
  canvas.Blit(image_, 0, 0, true);
  canvas.Premultiply();
  PresentCanvas(canvas, w, h);
}

}  // namespace lyravox
