// The info view's drawing: the picture box with its cross-fade, frames and
// reflection, the lyrics with the current line's glide, highlight bar and the
// fades at top and bottom, and the control strip in the frame's top band.
#include <algorithm>
#include <cstdio>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gui/shading.h"
#include "lyrics/lyrics.h"
#include "views/info/info_view.h"
#include "views/info/lyric_wrap.h"

namespace lyravox {
namespace {

uint32_t WithAlpha(uint32_t colour, int alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

// colour at alpha (of 255) over an opaque background, itself opaque.
uint32_t Over(uint32_t colour, uint32_t background, int alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int c = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((background >> shift) & 0xFF);
    out |= static_cast<uint32_t>(b + (c - b) * alpha / 255) << shift;
  }
  return out;
}

// The correction as the strip shows it: seconds with two decimals.
std::u16string CorrectionText(int32_t ms) {
  char text[32];
  const int32_t a = ms < 0 ? -ms : ms;
  std::snprintf(text, sizeof text, "%s%d.%02d", ms < 0 ? "-" : ms > 0 ? "+" : "", a / 1000, a % 1000 / 10);
  std::u16string out;
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out + u" 秒";
}

}  // namespace

int InfoView::CharWidth(char16_t c) {
  auto it = char_widths_.find(c);
  if (it != char_widths_.end()) return it->second;
  const int w = MeasureText(lyric_font_, std::u16string_view(&c, 1)).cx;
  char_widths_.emplace(c, w);
  return w;
}

const std::vector<size_t>& InfoView::RowsOf(int line, const std::u16string& text, int width) {
  if (width != rows_width_ || content_->serial != rows_serial_) {
    rows_.clear();
    rows_width_ = width, rows_serial_ = content_->serial;
  }
  auto it = rows_.find(line);
  if (it != rows_.end()) return it->second;
  // Only the lines near the current one are ever wrapped; forget the rest now
  // and then so a long document costs no memory.
  if (rows_.size() > 512) rows_.clear();
  return rows_[line] = WrapLyricLine(text, width, [this](char16_t c) { return CharWidth(c); });
}

int InfoView::RowCount(int stamp, int width) {
  const Lyrics& lyrics = *content_->lyrics;
  return static_cast<int>(RowsOf(stamp, lyrics.LineText(lyrics.StampLine(stamp)), width).size());
}

void InfoView::PaintContent(Surface& canvas) {
  const Options& o = TheOptions();
  const InfoColours colours = InfoColoursFor(o.color_body, o.color_click, o.color_hover, brightness_);
  canvas.SetPen(colours.background);
  canvas.FillRect(client_rect_.x, client_rect_.y, client_rect_.w, client_rect_.h);
  canvas.SelectRegion(client_rect_.x, client_rect_.y, client_rect_.w, client_rect_.h);
  if (content_->pictures.empty() && content_->lyrics->StampCount() == 0 && untimed_.empty()) {
    PaintEmpty(canvas, colours);
    return;
  }
  PaintPicture(canvas, colours);
  if (content_->lyrics->StampCount() == 0) PaintUntimed(canvas, colours);
  else PaintLyrics(canvas, colours);
}

int InfoView::UntimedHeight(int width) {
  int rows = 0;
  for (size_t i = 0; i < untimed_.size(); ++i)
    rows += static_cast<int>(RowsOf(-1 - static_cast<int>(i), untimed_[i], width).size());
  return rows * pitch_;
}

void InfoView::ScrollUntimed(int pixels) {
  const SurfaceRect area = LyricArea();
  const int most = std::max(0, UntimedHeight(LyricTextWidth(area)) + pitch_ - area.h);
  const int scroll = std::clamp(untimed_scroll_ + pixels, 0, most);
  if (scroll != untimed_scroll_) untimed_scroll_ = scroll, dirty_ = true;
}

void InfoView::PaintUntimed(Surface& canvas, const InfoColours& colours) {
  // Lyrics without times cannot follow the song: they stand still from the
  // top of the area, and the wheel scrolls them.
  const SurfaceRect area = LyricArea();
  if (untimed_.empty() || area.w < 16 || area.h < pitch_) return;
  if (layer_.Width() != area.w || layer_.Height() != area.h) layer_.Create(area.w, area.h, true);
  layer_.SelectAll();
  layer_.FillRaw(0);
  layer_.SetAlphaFlag(true);
  const int width = LyricTextWidth(area);
  int y = pitch_ / 2 - untimed_scroll_;
  for (size_t i = 0; i < untimed_.size() && y < area.h; ++i) {
    const std::u16string& text = untimed_[i];
    const std::vector<size_t>& rows = RowsOf(-1 - static_cast<int>(i), text, width);
    const std::u16string_view shown = std::u16string_view(text).substr(0, std::min(text.size(), kMaxWrappedChars));
    for (size_t r = 0; r < rows.size(); ++r, y += pitch_) {
      if (y + pitch_ <= 0 || y >= area.h) continue;
      const size_t end = r + 1 < rows.size() ? rows[r + 1] : shown.size();
      DrawColouredText(layer_, lyric_font_, shown.substr(rows[r], end - rows[r]), kLyricLeft, y, width + kLyricLeft, pitch_,
                       colours.line);
    }
  }
  // Where more lines lie beyond an edge, they fade into it.
  if (untimed_scroll_ > 0) layer_.AlphaGradient(0, 0, area.w, pitch_, 0, 255, true);
  if (y > area.h) layer_.AlphaGradient(0, area.h - pitch_, area.w, pitch_, 255, 0, true);
  canvas.Blit(layer_, area.x, area.y);
}

void InfoView::PaintEmpty(Surface& canvas, const InfoColours& colours) {
  const int w = MeasureText(UiFont(), kInfoEmptyText).cx;
  const int x = client_rect_.x + std::max(4, (client_rect_.w - w) / 2);
  DrawColouredText(canvas, UiFont(), kInfoEmptyText, x, client_rect_.y, client_rect_.w - (x - client_rect_.x),
                   client_rect_.h, colours.line);
}

void InfoView::PaintPicture(Surface& canvas, const InfoColours& colours) {
  const SurfaceRect box = PictureBox();
  const int count = static_cast<int>(content_->pictures.size());
  if (box.w <= 0 || count == 0) return;
  const int index = fade_.index() % count;
  const Surface& picture = content_->pictures[static_cast<size_t>(index)];
  if (picture.Empty()) return;
  const int side = box.w;
  const int w = std::max(1, picture.Width() * side / 256), h = std::max(1, picture.Height() * side / 256);
  if (index != scaled_index_ || content_->serial != scaled_serial_ || scaled_.Width() != w || scaled_.Height() != h) {
    // Scaled once per picture and size, not per frame.
    scaled_.Create(w, h, false);
    scaled_.StretchBlit(picture, 0, 0, w, h);
    const int rows = side / 3;
    reflection_.Create(w, std::max(1, rows), true);
    for (int r = 0; r < rows && r < h; ++r) {
      const uint32_t* src = scaled_.Row(h - 1 - r);
      uint32_t* dst = reflection_.Row(r);
      for (int x = 0; x < w; ++x) dst[x] = WithAlpha(src[x], 2 * (rows - r));
    }
    scaled_index_ = index, scaled_serial_ = content_->serial;
  }
  const int x = box.x + (side - w) / 2, y = box.y + box.h - h;
  // The cross-fade shrinks the leaving picture away and grows the next back.
  const int c = fade_.counter();
  int inset = 0, veil = 0;
  switch (fade_.phase()) {
    case 0: veil = c; break;
    case 2: inset = (side / 2) * (255 - c) / 255, veil = 255 - c; break;
    case 3: inset = (side / 2) * c / 255, veil = c; break;
    default: break;
  }
  veil = std::clamp(veil, 0, 255);
  const int dw = w - 2 * inset, dh = h - 2 * inset;
  if (dw > 0 && dh > 0) {
    if (inset == 0) canvas.Blit(scaled_, x, y, true);
    else canvas.StretchBlit(scaled_, x + inset, y + inset, dw, dh);
    canvas.BlitAlpha(reflection_, x + inset, y + h, 255 - veil);
  }
  canvas.SetPen(WithAlpha(colours.background, veil));
  canvas.FillRect(x, y, w, h + side / 3);
  if (hover_area_ != kAreaPicture) {
    canvas.SetPen(WithAlpha(colours.background, 0x30));
    canvas.FillRect(x, y, w, h);
  }
  canvas.SetPen(0x30FFFFFFu);
  canvas.FrameRect(x - 1, y - 1, w + 2, h + 2);
  canvas.SetPen(0x30000000u);
  canvas.FrameRect(x - 2, y - 2, w + 4, h + 4);
}

void InfoView::PaintLyrics(Surface& canvas, const InfoColours& colours) {
  Lyrics& lyrics = *content_->lyrics;
  const int stamps = lyrics.StampCount();
  const SurfaceRect area = LyricArea();
  if (stamps == 0 || area.w < 16 || area.h < pitch_) return;
  if (layer_.Width() != area.w || layer_.Height() != area.h) layer_.Create(area.w, area.h, true);
  layer_.SelectAll();
  layer_.FillRaw(0);
  layer_.SetAlphaFlag(true);
  const int width = LyricTextWidth(area);

  // Which line sits in the middle, and how far it is drawn from its place.
  int middle = current_line_, offset = glide_.offset();
  if (dragging_) {
    const int pixels = drag_anchor_ - mouse_y_;
    middle = std::clamp(pixels >= 0 ? pixels / pitch_ : -1, 0, stamps - 1);
    offset = std::clamp(middle * pitch_ - pixels, -pitch_, pitch_ * 2);
  } else if (middle < 0) {
    // Before the first line the lyrics wait at their start; after the last
    // they stay at their end, with no line highlighted.
    middle = (last_position_ >= 0 && int64_t{last_position_} + lyrics.Correction() + lyrics.Offset() >=
                                         lyrics.StampTime(stamps - 1))
                 ? stamps - 1
                 : 0;
  }
  const int top = (area.h - pitch_) / 2 + offset;
  PaintLine(layer_, middle, top, width, colours, current_line_ == middle && !dragging_);
  int y = top + RowCount(middle, width) * pitch_;
  for (int i = middle + 1; i < stamps && y < area.h; ++i) y += PaintLine(layer_, i, y, width, colours, false) * pitch_;
  y = top;
  for (int i = middle - 1; i >= 0 && y > 0; --i) {
    y -= RowCount(i, width) * pitch_;
    PaintLine(layer_, i, y, width, colours, false);
  }
  if (dragging_) {
    const std::u16string time = LyricTimeText(drag_time_);
    const int tw = MeasureText(lyric_font_, time).cx;
    const int tx = area.w - tw - 6;
    layer_.GradientFill(tx - 24, top, 24, pitch_, WithAlpha(colours.background, 0), WithAlpha(colours.background, 0xE0), false);
    layer_.SetPen(WithAlpha(colours.background, 0xE0));
    layer_.FillRect(tx, top, area.w - tx, pitch_);
    DrawColouredText(layer_, lyric_font_, time, tx, top, tw + 4, pitch_, colours.current);
  }
  // Above and below the middle the lyrics fade into the background.
  const int fade = std::max(1, (area.h - pitch_) / 2);
  layer_.AlphaGradient(0, 0, area.w, fade, 0, 255, true);
  layer_.AlphaGradient(0, area.h - fade, area.w, fade, 255, 0, true);
  canvas.Blit(layer_, area.x, area.y);
}

int InfoView::PaintLine(Surface& layer, int stamp, int top, int width, const InfoColours& colours, bool current) {
  const Lyrics& lyrics = *content_->lyrics;
  const std::u16string text = lyrics.LineText(lyrics.StampLine(stamp));
  const std::vector<size_t> rows = RowsOf(stamp, text, width);
  const int count = static_cast<int>(rows.size());
  if (top >= layer.Height() || top + count * pitch_ <= 0) return count;
  const std::u16string_view shown = std::u16string_view(text).substr(0, std::min(text.size(), kMaxWrappedChars));
  auto row_text = [&](int r) {
    const size_t end = r + 1 < count ? rows[static_cast<size_t>(r) + 1] : shown.size();
    return shown.substr(rows[static_cast<size_t>(r)], end - rows[static_cast<size_t>(r)]);
  };
  if (current) {
    // The bar: half to a quarter opacity under the text, then a 120-pixel tail.
    int text_w = 0;
    for (int r = 0; r < count; ++r) text_w = std::max(text_w, MeasureText(lyric_font_, row_text(r)).cx);
    const int bar_w = std::min(text_w + 8, layer.Width());
    const int h = count * pitch_;
    // The layer starts transparent black: a translucent pen there would be
    // darkened towards black and then blended once more (a quarter of the
    // strength, and dull). Mixed with the background it will lie on, the bar
    // goes in opaque.
    const uint32_t bg = colours.background;
    layer.GradientFill(0, top, bar_w, h, Over(colours.bar, bg, 0x80), Over(colours.bar, bg, 0x40), false);
    layer.GradientFill(bar_w, top, 120, h, Over(colours.bar, bg, 0x40), Over(colours.bar, bg, 0x00), false);
  }
  for (int r = 0; r < count; ++r) {
    const int y = top + r * pitch_;
    if (y >= layer.Height() || y + pitch_ <= 0) continue;
    DrawColouredText(layer, lyric_font_, row_text(r), kLyricLeft, y, width + kLyricLeft, pitch_,
                     current ? colours.current : colours.line);
  }
  return count;
}

void InfoView::PaintOverlay(Surface& canvas) {
  // The strip lies on the frame's glass, which keeps its alpha under the
  // plates and the text.
  if (hover_fade_ > 0) KeepingGlassAlpha(canvas, 0, 0, screen_rect_.w, kMarginY - 1, [&] { PaintStrip(canvas); });
}

void InfoView::StripText(Surface& canvas, std::u16string_view text, int x, int alpha) {
  DrawColouredText(canvas, strip_font_, text, x, kStripTop, MeasureText(strip_font_, text).cx + 2, kStripBottom - kStripTop + 1,
                   WithAlpha(0xFFFFFFu, alpha));
}

void InfoView::PaintStrip(Surface& canvas) {
  const int f = hover_fade_;
  auto a = [f](int alpha) { return alpha * f / 255; };
  const Options& o = TheOptions();
  // White controls on the light glass sit on dark plates to stay readable.
  canvas.SetPen(WithAlpha(0, a(150)));
  canvas.FillRect(8, 2, 82, 15);
  if (ListHasEntries()) {
    const int w = screen_rect_.w, c = (w - 72) / 2;
    canvas.FillRect(c - 13, 2, 98, 15);
    canvas.FillRect(w - 91, 2, 83, 15);
  }
  // Brightness: four swatches of the background they choose.
  for (int n = 0; n < 4; ++n) {
    const int x = 9 + 20 * n;
    const InfoColours c = InfoColoursFor(o.color_body, o.color_click, o.color_hover, n);
    canvas.SetPen(WithAlpha(c.background, a(255)));
    canvas.FillRect(x + 3, 5, 14, 9);
    const bool chosen = n == brightness_, hot = hover_area_ == n;
    canvas.SetPen(WithAlpha(chosen ? o.color_click : 0xFFFFFFu, a(chosen ? 255 : hot ? 200 : 110)));
    canvas.FrameRect(x + 2, 4, 16, 11);
  }
  if (!ListHasEntries()) return;
  const int w = screen_rect_.w, c = (w - 72) / 2;
  // Earlier and later: small triangles pointing to where the lyrics move.
  for (int side = 0; side < 2; ++side) {
    const int area = side == 0 ? kAreaEarlier : kAreaLater;
    const int x0 = side == 0 ? c - 12 : c + 72;
    const bool hot = hover_area_ == area, down = pressed_area_ == area;
    canvas.SetPen(WithAlpha(down ? o.color_click : 0xFFFFFFu, a(hot || down ? 255 : 170)));
    for (int i = 0; i < 4; ++i) {
      const int y = side == 0 ? 11 - i : 7 + i;  // up for earlier, down for later
      canvas.HLine(x0 + 2 + i, x0 + 9 - i, y);
    }
  }
  canvas.SetPen(WithAlpha(0xFFFFFFu, a(hover_area_ == kAreaTimeStrip || pressed_area_ == kAreaTimeStrip ? 90 : 45)));
  canvas.FrameRoundRect(c, 2, 72, 15);
  const std::u16string text = CorrectionText(correction());
  const int tw = MeasureText(strip_font_, text).cx;
  StripText(canvas, text, c + (72 - tw) / 2, a(230));
  // The lyric search.
  const bool hot = hover_area_ == kAreaSearch, down = pressed_area_ == kAreaSearch;
  if (hot || down) {
    canvas.SetPen(WithAlpha(down ? o.color_click : 0xFFFFFFu, a(down ? 120 : 50)));
    canvas.FillRect(w - 91, 2, 83, 15);
  }
  const std::u16string label = u"下载歌词信息";
  const int lw = MeasureText(strip_font_, label).cx;
  StripText(canvas, label, w - 91 + (83 - lw) / 2, a(hot ? 255 : 200));
}

}  // namespace lyravox
