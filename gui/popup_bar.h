#pragma once
// PopupBar: a thin top-level popup with a small frame of its own (window kind
// 2), such as the mini bar. It takes the focus like a tool window and stays on
// top, moves by our own drag loop with magnetic edges, sizes by its left and
// right edges, can be the dock leader (docked frame windows move with it),
// tells double clicks, and fades a hover level in while the cursor is over it.
// The concrete bar paints everything inside the window itself (PaintBar).
#include <cstdint>

#include "gui/snap_window.h"

namespace lyravox {

class Surface;

class PopupBar : public SnapWindow {
 public:
  // The client lies kMarginLeft right of and kMarginTop below the window's
  // corner; the window is kExtraW wider and kExtraH higher than the client.
  static constexpr int kMarginLeft = 4, kMarginTop = 5, kExtraW = 8, kExtraH = 10;

  PopupBar();
  ~PopupBar() override;

  // Creates the platform window hidden, topmost, with a client area of
  // client_w x client_h at (client_x, client_y) on screen, kept on the monitor.
  void Create(GuiObject* owner, int client_x, int client_y, int client_w, int client_h);
  void Destroy() override;
  // Shows the bar; grow: its width grows from nothing over the next ticks.
  void Open(bool grow, bool activate = true);
  // The client widths that sizing by the left and right edges may reach; equal
  // limits (the default) leave the edges without sizing.
  void SetWidthLimits(int min_client_w, int max_client_w);
  // Moves and sizes the bar by its client rectangle on screen.
  void SetClientScreenRect(const ScreenRect& client);
  ScreenRect ClientScreenRect() const;

  int fade_level() const { return fade_level_; }
  int FadeLevel() const override { return fade_level_; }
  bool cursor_inside() const { return cursor_inside_; }
  // The width shown while the bar grows open (the client width once it is open).
  int shown_width() const { return shown_w_; }
  int resize_zone() const { return resize_zone_; }
  // The sizing zone at a window position: 1 the left edge, 2 the right one, 0 none.
  int ZoneAt(int x, int y) const;

  // --- handlers -------------------------------------------------------------------
  // A press the concrete bar did not take goes to the widgets, else the bar
  // starts moving; a second press at the same place within the platform's
  // double-click time that no widget takes goes to OnDoubleClick.
  bool OnLeftDown() override;
  virtual void OnDoubleClick() {}
  virtual void OnMove() {}
  virtual void OnSize() {}
  // The concrete bar's picture; the canvas is cleared to transparent before.
  virtual void PaintBar(Surface& canvas) = 0;

  void Tick(bool visible) override;
  // The hover fade and the growing width have come to rest.
  bool AnimationsSettled() const;
  void Present() override;
  // Paints the whole canvas of the bar (what Present hands over, before premultiplying).
  void Paint(Surface& canvas);

  // --- the platform window ----------------------------------------------------------
  void OnNativeMouse(const MouseInput& input) override;
  void OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) override;
  void OnNativeActivate(bool active) override;

 protected:
  void ApplyRect(const ScreenRect& rect) override;
  ScreenPoint MinWindowSize() const override { return {min_client_w_ + kExtraW, screen_rect_.h}; }
  ScreenPoint MaxWindowSize() const override { return {max_client_w_ + kExtraW, screen_rect_.h}; }
  // One step of the hover fade and of the growing width; true when either changed.
  bool StepAnimations();

 private:
  int fade_level_ = 0;
  bool cursor_inside_ = false;
  int shown_w_ = 0;
  int min_client_w_ = 0, max_client_w_ = 0;
  // Double clicks: the previous press (screen position) and its time.
  ScreenPoint last_press_;
  int64_t last_press_ms_ = -1;
};

}  // namespace lyravox
