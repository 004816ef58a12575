#pragma once
// DropZones: where files dragged over the playlist window can land. Two
// zones add to the shown list ("添加文件到此播放列表"), one makes a new list
// ("新建播放列表"). Each is a button-like control of the toolkit: its own
// rectangle and hit shape, lit (hovered) while the pointer is over it. They
// show only while files are over the window, over everything else, and the
// platform tells of moves over us only, so a drag that went elsewhere is
// forgotten after a while.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/screen_rect.h"

namespace lyravox {

class Surface;
class ThreeStateWidget;

class DropZones {
 public:
  enum Zone : int { kNone = 0, kAddRows = 1, kAddBar = 2, kCreate = 3 };
  static constexpr int64_t kForgetMs = 1500;

  DropZones();
  ~DropZones();

  // Where the zones stand, in client coordinates.
  void Layout(const ScreenRect& add_rows, const ScreenRect& create, const ScreenRect& add_bar);
  // The zone at a client position (kNone outside them all).
  int ZoneAt(int cx, int cy) const;
  // Files are over a client position at now_ms: the zones show, the one
  // there lit. Returns that zone; true in changed when the picture changes.
  int DragOver(int cx, int cy, int64_t now_ms, bool* changed);
  // The drag ended (dropped, or the pointer moved without files): hidden.
  // Returns whether they were shown.
  bool End();
  // The lit zone, kNone while hidden.
  int lit() const { return lit_; }
  // Forgets a drag not heard of for kForgetMs; true when they were hidden.
  bool Forget(int64_t now_ms);
  // When Forget next has something to do, on the clock in us (kNoChangeUs: never).
  int64_t ForgetAtUs() const;
  // Paints them while shown, the client area's corner at (x, y).
  void Paint(Surface& canvas, int x, int y) const;

 private:
  class Area;
  std::array<std::unique_ptr<Area>, 3> areas_;
  int lit_ = kNone;
  int64_t seen_ms_ = 0;
};

}  // namespace lyravox
