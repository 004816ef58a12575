// GuiWindow's paint pipeline: glass, frame buttons, content and widgets, glow,
// tint, dark edges, overlay, client opacity, the reflection band, and the
// opening zoom; then the canvas is premultiplied and presented.
#include <algorithm>
#include <cstring>

#include "config/options.h"
#include "gfx/pixel_math.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "gui/shading.h"
#include "gui/window_canvas.h"

namespace lyravox {

namespace {

// The glass frame from the skin's halves: corners, 1-pixel repeats along the
// top and bottom, 6-pixel rows down the sides. The inside is left alone.
void DrawGlass(Surface& canvas, Surface& glass, int x, int y, int w, int h) {
  const int gw = glass.Width(), gh = glass.Height();  // 30 x 40
  // Half the glass's width and height are the corner size; for 30 x 40 glass the corners are 15 x
  // 20.
  const int hw = gw / 2, hh = gh / 2;
  auto piece = [&](int sx, int sy, int sw, int sh, int dx, int dy) {
    glass.SelectRegion(sx, sy, sw, sh);
    canvas.Blit(glass, dx, dy, true);
  };
  // The top and bottom edges repeat the glass's middle column; for w = 200 and hw = 15 the columns
  // run from 15 to 184.
  for (int i = x + hw; i < x + w - hw; ++i) {
    piece(hw, 0, 1, hh, i, y);
    piece(hw, hh, 1, hh, i, y + h - hh);
  }
  for (int j = y + hh; j < y + h - hh; ++j) {
    piece(0, hh, 6, 1, x, j);
    piece(gw - 6, hh, 6, 1, x + w - 6, j);
  }
  // Corners go last, over the ends of the repeats.
  piece(0, 0, hw, hh, x, y);
  piece(hw, 0, hw, hh, x + w - hw, y);
  piece(0, hh, hw, hh, x, y + h - hh);
  piece(hw, hh, hw, hh, x + w - hw, y + h - hh);
  // The whole image is selected again, because the same glass is shared by later draws.
  glass.SelectAll();
}

// One surface shared by every window's glow; it only grows and is never freed.
Surface& Scratch() {
  static Surface scratch;
  return scratch;
}

}  // namespace

void GuiWindow::PaintContent(Surface& canvas) {
  // Concrete windows draw their own face; a bare frame shows the body colour.
  canvas.SetPen(0xFF000000u | (TheOptions().color_body & 0xFFFFFFu));
  canvas.FillRect(client_rect_.x, client_rect_.y, client_rect_.w, client_rect_.h);
}

void GuiWindow::PaintGlass(Surface& canvas, int w, int h) {
  DrawGlass(canvas, active_ ? WindowGlassFocusImage() : WindowGlassImage(), 0, 0, w, h);
  // Two thin white lines at y 19 and h - 20, brighter when the window is active.
  canvas.SetPen(active_ ? 0x98FFFFFFu : 0x78FFFFFFu);
  canvas.HLine(6, w - 6, 19);
  canvas.HLine(6, w - 6, h - 20);
}

void GuiWindow::PaintButton(Surface& canvas, int cell, int x, int y, bool hovered, bool pressed) {
  Surface& sheet = WindowButtonImage();
  const Options& o = TheOptions();
  // The backing box's alpha follows fade_level_: 256 gives 160, 128 gives 80.
  const int alpha = fade_level_ * 160 / 256;
  canvas.SetPen(static_cast<uint32_t>(alpha) << 24 | AddRgb(o.color_body, 0x20));
  canvas.FillRect(x, y, 14, 13);
  // The sheet holds 13 x 13 cells, ten to a row: cell 12 is at x 26, y 13.
  sheet.SelectRegion(cell % 10 * 13, cell / 10 * 13, 13, 13);
  // Pressed wins over hovered; only the idle state blends with the fade and merges its alpha into
  // the canvas.
  if (pressed) {
    canvas.SetPen(o.color_click);
    canvas.BlitTint(sheet, x, y, 0);
  } else if (hovered) {
    canvas.SetPen(o.color_hover);
    canvas.BlitTint(sheet, x, y, 64);
  } else {
    canvas.BlitAlpha(sheet, x, y, alpha);
    canvas.UnionAlpha(sheet, x, y, alpha);
  }
  sheet.SelectAll();
}

void GuiWindow::PaintButtons(Surface& canvas, int w, int h) {
  const uint32_t box = AddRgb(TheOptions().color_body, 0x20);
  // The strip's alpha at its ends is five eighths of fade_level_: 255 gives 159.
  const uint32_t strip_alpha = static_cast<uint32_t>(fade_level_ * 5 / 8) << 24;
  if (!frame_buttons_.empty()) {
    const ScreenPoint first = ButtonPosition(frame_buttons_.front());
    const ScreenPoint last = ButtonPosition(frame_buttons_.back());
    // The kept region runs from 75 pixels before the first button to 15 pixels after the last
    // button's 14-pixel box.
    KeepingGlassAlpha(canvas, first.x - 75, 6, last.x + 14 + 15 - (first.x - 75), 13, [&] {
      canvas.GradientFill(first.x - 75, 6, 75, 13, box, strip_alpha | box, false);
      canvas.GradientFill(last.x + 14, 6, 15, 13, strip_alpha | box, box, false);
      for (int id : frame_buttons_) {
        int cell = id;
        // Always-show and topmost use the next cell of the sheet while switched on.
        if ((id == kIdAlwaysShow && always_show_) || (id == kIdTopmost && topmost_)) ++cell;
        const ScreenPoint p = ButtonPosition(id);
        PaintButton(canvas, cell, p.x, p.y, hovered_button_ == id, pressed_button_ == id);
      }
    });
  }
  const int n = static_cast<int>(custom_buttons_.size());
  for (int i = 0; i < n; ++i) {
    // Custom buttons take their cells from the sheet's second row.
    const int x = w - 14 * (n - i) - 32;
    KeepingGlassAlpha(canvas, x, h - 19, 14, 13, [&] {
      PaintButton(canvas, 10 + custom_buttons_[i].cell, x, h - 19, hovered_custom_ == i, pressed_custom_ == i);
    });
  }
  if (frame_button_flags_ & kButtonExpand) {
    KeepingGlassAlpha(canvas, 32, h - 19, 14, 13, [&] {
      // The expand button sits at x 32 on the bottom edge and takes the next cell while the
      // reflection is on.
      PaintButton(canvas, reflection_ ? kIdExpand + 1 : kIdExpand, 32, h - 19, hovered_button_ == kIdExpand,
                  pressed_button_ == kIdExpand);
    });
  }
}

void GuiWindow::PaintEffects(Surface& canvas, int w, int h) {
  (void)w, (void)h;
  const ScreenRect c = client_rect_;
  // The client must be wider and taller than 2 pixels, because the copy is inset by one pixel on
  // each side.
  if (glow_level_ > 0 && c.w > 2 && c.h > 2) {
    // The client shifted by a pixel onto itself, from a copy so the shifts
    // read the unshifted picture.
    Surface& copy = Scratch();
    // The scratch surface only grows, to fit the largest client seen.
    if (copy.Width() < c.w || copy.Height() < c.h) copy.Create(std::max(copy.Width(), c.w), std::max(copy.Height(), c.h), false);
    copy.SelectAll();
    canvas.SelectRegion(c.x + 1, c.y + 1, c.w - 2, c.h - 2);
    copy.Blit(canvas, 0, 0, true);
    copy.SelectRegion(0, 0, c.w - 2, c.h - 2);
    copy.SetAlphaFlag(false);
    // The three shifted blends weaken by 16 each: glow 40 gives 40, 24 and 8; glow 20 gives 20 and
    // 4, and the third is skipped.
    canvas.BlitAlpha(copy, c.x + 1, c.y, glow_level_);
    if (glow_level_ > 16) canvas.BlitAlpha(copy, c.x, c.y + 2, glow_level_ - 16);
    if (glow_level_ > 32) canvas.BlitAlpha(copy, c.x + 2, c.y + 2, glow_level_ - 32);
    // The whole window, band included, is selected again for the steps that follow.
    canvas.SelectRegion(0, 0, w, h + kBand);
  }
  if (tint_level_ > 0) {
    canvas.SetPen(static_cast<uint32_t>(tint_level_) << 24 | (TheOptions().color_body & 0xFFFFFFu));
    canvas.FillRect(c.x, c.y, c.w, c.h);
  }
  // Dark two-pixel bands at the client's top and bottom edges, darkest at the outer row.
  canvas.GradientFill(c.x, c.y, c.w, 2, 0x20000000u, 0x08000000u, true);
  canvas.GradientFill(c.x, c.y + c.h - 2, c.w, 2, 0x08000000u, 0x20000000u, true);
}

void GuiWindow::PaintReflection(Surface& canvas, int w, int h) {
  // The 64 rows below the window are cleared to transparent before any mirroring.
  canvas.SelectRegion(0, h, w, 64);
  canvas.FillRaw(0);
  canvas.SelectRegion(0, 0, w, h + kBand);
  const int r = reflection_height_;
  if (r <= 0) return;
  const int last = canvas.Height() - 1;
  // Row h - 2 + i copies row h - 2 - i, so the image mirrors about row h - 2; at i = 0 the row is
  // itself and is skipped; the loop stops at either end of the canvas.
  for (int i = 0; i < r; ++i) {
    const int to = h - 2 + i, from = h - 2 - i;
    if (to > last || from < 0) break;
    if (to != from) std::memcpy(canvas.Row(to), canvas.Row(from), static_cast<size_t>(w) * 4);
  }
  const int edge = active_ ? 128 : 112;
  // Over three rows the alpha goes from 255 to the edge level, then over the remaining r - 3 rows
  // from the edge level to 0.
  canvas.AlphaGradient(0, h - 2, w, 3, 255, edge, true);
  if (r > 3) canvas.AlphaGradient(0, h + 1, w, r - 3, edge, 0, true);
}

void GuiWindow::PaintOpening(Surface& canvas, int w, int h) {
  canvas.FillRaw(0x00FFFFFFu);
  Surface& glass = active_ ? WindowGlassFocusImage() : WindowGlassImage();
  const ScreenRect c = client_rect_;
  // The growing frame is centred on the client rectangle.
  const int x = c.x + (c.w - animated_w_) / 2, y = c.y + (c.h - animated_h_) / 2;
  canvas.SelectRegion(x, y, animated_w_, animated_h_);
  DrawGlass(canvas, glass, x, y, animated_w_, animated_h_);
  // The glass's centre pixel fills the inside, which is inset 6 pixels at the sides and half the
  // glass's height at top and bottom.
  const uint32_t centre = glass.Pixel(glass.Width() / 2, glass.Height() / 2);
  canvas.SelectRegion(x + 6, y + glass.Height() / 2, animated_w_ - 12, animated_h_ - glass.Height());
  canvas.FillRaw(centre);
  canvas.SelectRegion(0, 0, w, h + kBand);
}

void GuiWindow::Paint(Surface& canvas) {
  const int w = screen_rect_.w, h = screen_rect_.h;
  canvas.SelectRegion(0, 0, w, h + kBand);
  // States 0 and 1 paint the full window; any higher state paints only the opening zoom.
  if (open_state_ <= 1) {
    PaintGlass(canvas, w, h);
    if (fade_level_ > 0) PaintButtons(canvas, w, h);
    PaintContent(canvas);
    canvas.SelectRegion(0, 0, w, h + kBand);
    PaintWidgets(canvas);
    canvas.SelectRegion(0, 0, w, h + kBand);
    PaintEffects(canvas, w, h);
    PaintOverlay(canvas);
    canvas.SelectRegion(0, 0, w, h + kBand);
    // Client opacity: nearly opaque, fully so under the cursor; while the
    // window reveals itself, no more than the reveal level (nor less than the glass).
    int alpha = fade_level_ >= 255 ? 255 : 248 + fade_level_ / 32;
    if (reveal_level_ < 255) {
      Surface& image = active_ ? WindowGlassFocusImage() : WindowGlassImage();
      const int glass = static_cast<int>(image.AlphaAt(image.Width() / 2, image.Height() / 2));
      // For example reveal 100 with glass alpha 180 gives 180; reveal 200 with alpha 252 gives
      // 200.
      alpha = std::max(std::min(alpha, reveal_level_), glass);
    }
    canvas.SelectRegion(client_rect_.x, client_rect_.y, client_rect_.w, client_rect_.h);
    // Only the client's alpha is set; the frame keeps the glass alpha.
    canvas.SetAlphaRaw(static_cast<uint8_t>(alpha));
    PaintReflection(canvas, w, h);
  } else {
    PaintOpening(canvas, w, h);
  }
  canvas.SelectRegion(0, 0, w, h + kBand);
  // The fade follows how far the zoom still has to go: animated_w_ at full client width gives 0,
  // at half width gives 96.
  if (open_state_ == 2 && client_rect_.w > 0) canvas.FadeAlpha(0, 0, w, h + kBand, (client_rect_.w - animated_w_) * 192 / client_rect_.w);
  canvas.SelectRegion(0, 0, w, h + 64);
  // The window and the 64 rows below it are premultiplied.
  canvas.Premultiply();
}

void GuiWindow::Present() {
  // Cleared even when nothing can be drawn.
  dirty_ = false;
  if (!native_ || screen_rect_.w < 1 || screen_rect_.h < 1) return;
  // The canvas is kBand rows taller than the window, to hold the reflection.
  Surface& canvas = WindowCanvas(this, screen_rect_.w, screen_rect_.h + kBand);
  Paint(canvas);
  PresentCanvas(canvas, screen_rect_.w, screen_rect_.h + kBand);
}

}  // namespace lyravox
