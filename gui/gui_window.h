#pragma once
// GuiWindow: a top-level frame window. A glass frame from the skin around the
// client area, frame buttons that show while the cursor is over the window,
// moving and sizing by our own drag loops with magnetic edges and dock groups,
// and the animations of the tick: the opening zoom and reveal, the hover fade,
// the mirrored reflection band, glow and tint.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/snap_window.h"

namespace lyravox {

class Surface;

class GuiWindow : public SnapWindow {
 public:
  // Frame margins around the client area and the reflection band below.
  static constexpr int kMarginX = 5, kMarginY = 20, kBand = 62;

  // Frame button flags (SetFrameButtons) and their ids.
  enum : uint8_t {
    kButtonMinimise = 0x01, kButtonMaximise = 0x02, kButtonMiniMode = 0x04, kButtonAlwaysShow = 0x08,
    kButtonTopmost = 0x10, kButtonClose = 0x20, kButtonExpand = 0x40,
  };
  enum : int { kIdMinimise = 0, kIdMaximise = 1, kIdClose = 2, kIdExpand = 3, kIdAlwaysShow = 5, kIdTopmost = 7, kIdMiniMode = 9 };
  // Resize flags: edges and corners that size the window.
  enum : uint8_t {
    kSizeLeft = 0x01, kSizeRight = 0x02, kSizeTop = 0x04, kSizeBottom = 0x08,
    kSizeTopLeft = 0x10, kSizeTopRight = 0x20, kSizeBottomLeft = 0x40, kSizeBottomRight = 0x80,
  };

  GuiWindow();
  ~GuiWindow() override;

  // Creates the platform window hidden with a client area of client_w x client_h
  // (raised to the minimum) at client position (x, y) on screen.
  void Create(GuiObject* owner, int x, int y, int client_w, int client_h);
  // Where a frame window with a client area of w x h stands edge to edge with
  // another frame window whose client area is c (client rectangles on screen):
  // below it, left edges aligned, or to its right, top edges aligned. Their
  // visible edges meet, so they touch and move together with the leader.
  static ScreenRect ClientBelow(const ScreenRect& c, int w, int h);
  static ScreenRect ClientRightOf(const ScreenRect& c, int w, int h);
  // The same, centred on the monitor under the cursor (dialogs).
  void CreateCentred(GuiObject* owner, int client_w, int client_h);
  void Destroy() override;
  // Shows the window; zoom: with the opening animation.
  void Open(bool zoom, bool activate = true);

  void SetFrameButtons(uint8_t flags);
  void SetResizeFlags(uint8_t flags) { resize_flags_ = flags; }
  // cell: a cell of the button sheet's second row (custom buttons stand in a row of their own).
  void AddCustomButton(int cell, std::u16string tool_tip);
  void SetTopmost(bool topmost);
  void SetMinClientSize(int w, int h) { min_client_w_ = w, min_client_h_ = h; }
  void SetMaxClientSize(int w, int h) { max_client_w_ = w, max_client_h_ = h; }
  // Moves and sizes the window: rect is the frame rectangle without the band.
  void SetWindowRect(const ScreenRect& rect);
  void SetGlowTarget(int level) { glow_target_ = level; }
  void SetTintTarget(int level) { tint_target_ = level; }
  void SetReflection(bool on) { reflection_ = on, dirty_ = true; }
  // Under a box or a menu bar it opened: disabled, glowing (64) and tinted (160).
  void SetDimmed(bool dimmed) {
    SetEnabled(!dimmed);
    glow_target_ = dimmed ? 64 : 0;
    tint_target_ = dimmed ? 160 : 0;
  }

  // --- state for the concrete windows and tests ----------------------------------
  const std::vector<int>& frame_buttons() const { return frame_buttons_; }
  bool active() const { return active_; }
  bool cursor_inside() const { return cursor_inside_; }
  bool topmost() const { return topmost_; }
  bool always_show() const { return always_show_; }
  bool reflection() const { return reflection_; }
  bool maximised() const { return maximised_; }
  int fade_level() const { return fade_level_; }
  int FadeLevel() const override { return fade_level_; }
  int reflection_height() const { return reflection_height_; }
  int glow_level() const { return glow_level_; }
  int tint_level() const { return tint_level_; }
  int open_state() const { return open_state_; }
  int hovered_button() const { return hovered_button_; }
  int pressed_button() const { return pressed_button_; }
  int resize_zone() const { return resize_zone_; }
  // Where frame button `id` stands in the window (-1, -1 when it is not shown).
  ScreenPoint ButtonPosition(int id) const;
  // The resize zone of a window position under the resize flags (0 none).
  int ZoneAt(int x, int y) const;
  // The widgets' parts, then the frame buttons ("frame.close", ...) and the
  // custom buttons ("custom.0", ...).
  void DescribeParts(std::vector<WindowPart>& parts) const override;
  // "open_state" and "fade" besides the object's own.
  void DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const override;

  // --- handlers ----------------------------------------------------------------------
  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  void OnMouseLeave() override;
  void OnKeyDown(uint32_t key, uint32_t flags) override { (void)key, (void)flags; }
  virtual void OnMinimise() {}
  virtual void OnMaximise();
  virtual void OnClose() { Hide(); }
  void OnCloseRequest() override { OnClose(); }
  virtual void OnMiniMode() {}
  virtual void OnAlwaysShowChanged() {}
  virtual void OnDoubleClick() {}
  virtual void OnCustomButton(int index) { (void)index; }
  virtual void OnOpened() {}
  virtual void OnMove() {}
  virtual void OnSize() {}
  // The concrete window's drawing, before the widgets and after the effects.
  virtual void PaintContent(Surface& canvas);
  virtual void PaintOverlay(Surface& canvas) { (void)canvas; }

  void Tick(bool visible) override;
  // Every tick while it is dirty or animates; else when a widget next changes.
  int64_t NextChangeUs() const override;
  void Present() override;
  // The frame's own animations (opening, hover fade, reflection, glow, tint)
  // have come to rest.
  bool AnimationsSettled() const;
  // Paints the whole canvas of the window (steps before the hand-over).
  void Paint(Surface& canvas);

  // --- the platform window -------------------------------------------------------------
  void OnNativeMouse(const MouseInput& input) override;
  void OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) override;
  void OnNativeChar(char16_t code) override;
  void OnNativeActivate(bool active) override;

 protected:
  int ClientOriginX() const override { return kMarginX; }
  int ClientOriginY() const override { return kMarginY; }
  void ApplyRect(const ScreenRect& rect) override;
  ScreenPoint MinWindowSize() const override { return {min_client_w_ + 2 * kMarginX, min_client_h_ + 2 * kMarginY}; }
  ScreenPoint MaxWindowSize() const override {
    return {max_client_w_ > 0 ? max_client_w_ + 2 * kMarginX : 0, max_client_h_ > 0 ? max_client_h_ + 2 * kMarginY : 0};
  }

 private:
  int ButtonAt(int x, int y) const;        // frame button id or -1
  int CustomButtonAt(int x, int y) const;  // index or -1
  void PressFrameButton(int id);
  void ShowButtonHint(int id);
  void PaintGlass(Surface& canvas, int w, int h);
  void PaintButtons(Surface& canvas, int w, int h);
  void PaintButton(Surface& canvas, int cell, int x, int y, bool hovered, bool pressed);
  void PaintEffects(Surface& canvas, int w, int h);
  void PaintReflection(Surface& canvas, int w, int h);
  void PaintOpening(Surface& canvas, int w, int h);
  bool StepAnimations();

  uint8_t frame_button_flags_ = 0;
  uint8_t resize_flags_ = 0;
  std::vector<int> frame_buttons_;
  struct CustomButton {
    int cell;
    std::u16string tool_tip;
  };
  std::vector<CustomButton> custom_buttons_;
  int hovered_button_ = -1, pressed_button_ = -1;
  int hovered_custom_ = -1, pressed_custom_ = -1;
  bool active_ = false;
  bool cursor_inside_ = false;
  bool move_missed_ = false;  // the pointer moved over the window while it opened
  bool topmost_ = false;
  bool always_show_ = false;
  bool reflection_ = false;
  bool maximised_ = false;
  ScreenRect restore_rect_;
  int fade_level_ = 0;
  int reflection_height_ = 0;
  int glow_level_ = 0, glow_target_ = 0;
  int tint_level_ = 0, tint_target_ = 0;
  int open_state_ = 0;
  int reveal_level_ = 255;
  int animated_w_ = 0, animated_h_ = 0;
  int min_client_w_ = 0, min_client_h_ = 0, max_client_w_ = 0, max_client_h_ = 0;
  // Double clicks: the previous press (window coordinates) and its time.
  int last_press_x_ = -1, last_press_y_ = -1;
  int64_t last_press_ms_ = -1;
};

}  // namespace lyravox
