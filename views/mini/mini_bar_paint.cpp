// MiniBar's picture. The bar itself is nearly transparent, so every element is
// drawn twice: first in colour over the body colour, then its shape into the
// alpha channel (UnionAlpha), which is what makes it stand out on the desktop.
#include <algorithm>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gui/hint_popup.h"
#include "gui/shading.h"
#include "views/mini/mini_bar.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

constexpr uint32_t kTitleFormat = kTextCentre | kTextVCentre | kTextSingleLine | kTextNoPrefix;
constexpr int kTitleFadeWidth = 12;  // the title lines fade out over this many columns at both ends

// The corner buttons' 8 x 8 glyphs, white with alpha: a dot (x 0) and a cross (x 8).
Surface& CornerGlyphs() {
  static Surface glyphs = [] {
    Surface s;
    s.Create(16, 8, true);
    s.FillRaw(0x00FFFFFFu);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int dx2 = 2 * x - 7, dy2 = 2 * y - 7;  // twice the distance from the centre
        const int d2 = dx2 * dx2 + dy2 * dy2;
        if (d2 <= 26) s.SetPixelRaw(x, y, d2 <= 18 ? 0xFFFFFFFFu : 0x90FFFFFFu);
        if (x >= 1 && x <= 6 && y >= 1 && y <= 6) {
          if (x == y || x == 7 - y) s.SetPixelRaw(8 + x, y, 0xFFFFFFFFu);
          else if (std::abs(x - y) == 1 || std::abs(x - (7 - y)) == 1) s.SetPixelRaw(8 + x, y, 0x50FFFFFFu);
        }
      }
    }
    return s;
  }();
  return glyphs;
}

// Raises the alpha of a rectangle to at least `alpha`.
void UnionRect(Surface& canvas, int x, int y, int w, int h, int alpha) {
  if (w < 1 || h < 1 || alpha <= 0) return;
  Plane p;
  p.width = w, p.height = h;
  p.bytes.assign(static_cast<size_t>(w) * h, static_cast<uint8_t>(std::min(alpha, 255)));
  canvas.UnionAlpha(p, x, y, 256);
}

constexpr int kTimeShadowAlpha = 208;

int TimeCell(char16_t c) { return c == u':' ? 10 : c == u'-' ? 11 : c == u'.' ? 12 : c - u'0'; }

// A button of a skin sheet (its cell selected) in one of its three looks.
void PaintControl(Surface& canvas, Surface& sheet, int x, int y, bool pressed, bool hovered, int idle_opacity,
                  bool alpha_pass, int alpha) {
  const Options& o = TheOptions();
  if (alpha_pass) {
    canvas.UnionAlpha(sheet, x, y, alpha);
    return;
  }
  const uint32_t pen = canvas.Pen();
  if (pressed) canvas.SetPen(o.color_click), canvas.BlitTint(sheet, x, y, 0);
  else if (hovered) canvas.SetPen(o.color_hover), canvas.BlitTint(sheet, x, y, 64);
  else canvas.BlitAlpha(sheet, x, y, idle_opacity);
  canvas.SetPen(pen);
}

}  // namespace

void MiniBar::PaintBar(Surface& canvas) {
  const int w = screen_rect_.w, h = screen_rect_.h;
  const int cx = client_rect_.x, cy = client_rect_.y, cw = client_rect_.w, ch = client_rect_.h;
  const int fade = fade_level();
  // The body: barely there while the cursor is away, a backing for the
  // buttons while it is over the bar, so they read on light desktops too.
  const int body_alpha = 2 + fade * 96 / 255;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.SelectRegion(cx, cy, cw, ch);
  canvas.FillRaw(body | static_cast<uint32_t>(body_alpha) << 24);
  canvas.SelectRegion(0, 0, w, h);
  PrepareTitle(NextLine());
  for (bool alpha_pass : {false, true}) {
    if (alpha_pass) {
      // The colour pass left its sources' alpha behind: start the shapes afresh.
      canvas.SetAlphaRaw(0);
      canvas.SelectRegion(cx, cy, cw, ch);
      canvas.SetAlphaRaw(static_cast<uint8_t>(body_alpha));
      canvas.SelectRegion(0, 0, w, h);
    }
    PaintTime(canvas, alpha_pass);
    PaintSpinner(canvas, alpha_pass);
    PaintVolume(canvas, alpha_pass);
    PaintTitle(canvas, alpha_pass);
    PaintButtons(canvas, alpha_pass);
    PaintCorner(canvas, alpha_pass);
  }
}

void MiniBar::PaintTime(Surface& canvas, bool alpha_pass) {
  if (!stream_open_) return;
  const bool pressed = controls_[kTime].state == ThreeStateWidget::kPressed;
  const bool hovered = controls_[kTime].state == ThreeStateWidget::kHovered;
  const int x0 = client_rect_.x + 6, y = client_rect_.y + client_rect_.h - 9;
  Surface& font = TimeFontImage();
  for (size_t i = 0; i < time_text_.size(); ++i) {
    const int cell = TimeCell(time_text_[i]);
    if (cell < 0 || cell > 12) continue;
    font.SelectRegion(cell * 6, 0, 6, 7);
    const int x = x0 + 7 * static_cast<int>(i);
    const bool lit = pressed || hovered;
    // The bar is nearly clear: the time is read against whatever desktop lies
    // behind it. Opaque white digits with a dark shadow one pixel right and
    // down read on dark and light desktops alike.
    if (alpha_pass) {
      canvas.UnionAlpha(font, x + 1, y + 1, kTimeShadowAlpha);
      canvas.UnionAlpha(font, x, y, 255);
    } else if (lit) {
      const uint32_t pen = canvas.Pen();
      canvas.SetPen(pressed ? TheOptions().color_click : TheOptions().color_hover);
      canvas.BlitTint(font, x, y, 64);
      canvas.SetPen(pen);
    } else {
      canvas.BlitAlpha(font, x, y, 255);
    }
  }
  font.SelectAll();
}

void MiniBar::PaintSpinner(Surface& canvas, bool alpha_pass) {
  const int n = spinner_countdown_;
  if (n < 1) return;
  const int a = n >= 33 ? 48 - n : std::min(n, 16);
  Surface& frames = SmallPackHintImage();
  frames.SelectRegion(spinner_frame_ * 10, 0, 10, 10);
  const int x = client_rect_.x + ButtonX(kOpen) + 24, y = 10;
  if (alpha_pass) canvas.UnionAlpha(frames, x, y, std::min(255, a * 4));
  else canvas.BlitAlpha(frames, x, y, std::min(255, a * 8));
  frames.SelectAll();
}

void MiniBar::PaintVolume(Surface& canvas, bool alpha_pass) {
  if (volume_level_ < 1) return;
  const int volume = TheWindows().playback ? Now().volume : 0;
  const std::u16string digits = [&] {
    std::u16string s;
    for (char c : std::to_string(volume)) s.push_back(static_cast<char16_t>(c));
    return s;
  }();
  const int n = static_cast<int>(digits.size());
  // Right-aligned: the last glyph ends at the client's right edge less 11.
  const int end = client_rect_.x + client_rect_.w - 11;
  const int x0 = end - 7 * n + 1, y = client_rect_.y + client_rect_.h - 9;
  Surface& font = TimeFontImage();
  for (int i = 0; i < n; ++i) {
    font.SelectRegion(TimeCell(digits[i]) * 6, 0, 6, 7);
    if (alpha_pass) {
      canvas.UnionAlpha(font, x0 + 7 * i, y, volume_level_);
      // A shadow as the time's, so the white digits read on a light desktop.
      canvas.UnionAlpha(font, x0 + 7 * i + 1, y + 1, volume_level_ / 2);
    } else {
      canvas.BlitAlpha(font, x0 + 7 * i, y, volume_level_);
    }
  }
  font.SelectAll();
}

void MiniBar::PrepareTitle(int next) {
  const int w = std::max(1, client_rect_.w - 12);
  const Options& o = TheOptions();
  const std::u16string& current = lines_[line_];
  const std::u16string& following = next != line_ ? lines_[next] : std::u16string();
  if (w == title_cached_w_ && current == title_cached_[0] && following == title_cached_[1] &&
      o.color_body == title_cached_body_ && o.color_hover == title_cached_pen_)
    return;
  title_cached_w_ = w;
  title_cached_[0] = current, title_cached_[1] = following;
  title_cached_body_ = o.color_body, title_cached_pen_ = o.color_hover;
  title_.Create(w, 2 * kHeight, true);
  title_.FillRaw(0);
  for (int band = 0; band < 2; ++band) {
    const std::u16string& text = title_cached_[band];
    if (text.empty()) continue;
    DrawHaloText(title_, UiFont(), text, 0, band * kHeight, w, kHeight, kTitleFormat, o.color_hover,
                 o.color_body & 0xFFFFFFu);
    // Both ends fade out, so a long title runs out softly instead of being cut.
    const int f = std::min(kTitleFadeWidth, w / 2);
    title_.AlphaGradient(0, band * kHeight, f, kHeight, 0, 255, false);
    title_.AlphaGradient(w - f, band * kHeight, f, kHeight, 255, 0, false);
  }
  title_.SelectAll();
}

void MiniBar::PaintTitle(Surface& canvas, bool alpha_pass) {
  if (title_.Empty()) return;
  const int cx = client_rect_.x, cy = client_rect_.y;
  const int opacity = 255 - fade_level();
  if (opacity <= 0) return;
  const int w = title_.Width();
  // The lines move within the client area only.
  canvas.SelectRegion(cx, cy, client_rect_.w, client_rect_.h);
  auto put = [&](int band, int y, int k) {
    if (k <= 0 || title_cached_[band].empty()) return;
    title_.SelectRegion(0, band * kHeight, w, kHeight);
    if (alpha_pass) canvas.UnionAlpha(title_, cx + 6, y, k);
    else canvas.BlitAlpha(title_, cx + 6, y, k);
  };
  const bool scrolling = cycle_ < kScrollTicks && !title_cached_[1].empty();
  if (scrolling) {
    const int remaining = cycle_, elapsed = kScrollTicks - cycle_;
    put(0, cy - elapsed, opacity * remaining / kScrollTicks);
    put(1, cy + remaining, opacity * elapsed / kScrollTicks);
  } else {
    put(0, cy, opacity);
  }
  title_.SelectAll();
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h);
}

void MiniBar::PaintButtons(Surface& canvas, bool alpha_pass) {
  const int fade = fade_level();
  if (fade <= 0) return;
  const int cx = client_rect_.x, cy = client_rect_.y;
  Surface& mini = MiniControlImage();
  for (int c : {kStop, kPrevious, playing_ ? kPause : kPlay, kNext, kOpen}) {
    mini.SelectRegion(c * 16, 0, 16, 16);
    PaintControl(canvas, mini, cx + ButtonX(c), cy + 2, controls_[c].state == ThreeStateWidget::kPressed,
                 controls_[c].state == ThreeStateWidget::kHovered, fade * 192 / 256,
                 alpha_pass, fade);
  }
  mini.SelectAll();
  Surface& buttons = WindowButtonImage();
  for (int c : {kInfo, kPlaylist}) {
    if (c == kInfo ? !InfoButtonShown() : !PlaylistButtonShown()) continue;
    buttons.SelectRegion((c == kInfo ? 6 : 5) * 13, 13, 13, 13);
    const bool pressed = controls_[c].state == ThreeStateWidget::kPressed;
    const bool hovered = controls_[c].state == ThreeStateWidget::kHovered;
    PaintControl(canvas, buttons, cx + ButtonX(c), cy + 6, pressed, hovered, fade * 192 / 256, alpha_pass,
                 pressed || hovered ? fade : fade / 2);
  }
  buttons.SelectAll();
}

void MiniBar::PaintCorner(Surface& canvas, bool alpha_pass) {
  const int fade = fade_level();
  if (fade <= 0) return;
  const int right = client_rect_.x + client_rect_.w, top = client_rect_.y;
  const int box_alpha = fade * 160 / 256;
  if (alpha_pass) {
    UnionRect(canvas, right - 21, top + 1, 17, 8, box_alpha);
    // The frame: one pixel around the box, fainter.
    UnionRect(canvas, right - 22, top, 19, 1, fade / 4);
    UnionRect(canvas, right - 22, top + 9, 19, 1, fade / 4);
    UnionRect(canvas, right - 22, top + 1, 1, 8, fade / 4);
    UnionRect(canvas, right - 4, top + 1, 1, 8, fade / 4);
  } else {
    const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
    canvas.SelectRegion(right - 22, top, 19, 10);
    canvas.FillRaw(0xFF000000u | AddRgb(body, 0x40));
    canvas.SelectRegion(right - 21, top + 1, 17, 8);
    canvas.FillRaw(0xFF000000u | body);
    canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h);
  }
  Surface& glyphs = CornerGlyphs();
  for (int c : {kBack, kExit}) {
    glyphs.SelectRegion(c == kBack ? 0 : 8, 0, 8, 8);
    const bool pressed = controls_[c].state == ThreeStateWidget::kPressed;
    const bool hovered = controls_[c].state == ThreeStateWidget::kHovered;
    PaintControl(canvas, glyphs, client_rect_.x + ButtonX(c), top + 1, pressed, hovered, fade * 160 / 256, alpha_pass,
                 pressed || hovered ? 255 : fade);
  }
  glyphs.SelectAll();
}

}  // namespace lyravox
