#include "gui/time_label.h"

#include <cstdio>

#include "config/options.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/shading.h"

namespace lyravox {

std::u16string TimeLabelText(int32_t ms) {
  int64_t s = ms / 1000;
  char buf[32];
  const char* sign = s < 0 ? "-" : "";
  if (s < 0) s = -s;
  if (s < 60) std::snprintf(buf, sizeof buf, "%s0:%02d", sign, static_cast<int>(s));
  else if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%s%d:%02d:%02d", sign, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
  else std::snprintf(buf, sizeof buf, "%s%d:%02d", sign, static_cast<int>(s / 60), static_cast<int>(s % 60));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

int64_t NextTimeLabelChange(int64_t ms) {
  // Above -1000 ("0:00" from -999 to 999) the second goes up at the next
  // multiple of 1000; further below zero one past the multiple toward zero.
  const int64_t whole = ms / 1000 * 1000;
  return whole >= 0 ? whole + 1000 : whole + 1;
}

TimeLabel::TimeLabel(GuiObject* owner, int anchor_x, int anchor_y, bool right_aligned, std::u16string tip)
    : ThreeStateWidget(), anchor_x_(anchor_x), right_aligned_(right_aligned) {
  y = anchor_y;
  height = 7;
  tool_tip = std::move(tip);
  value_ = -1;  // so that the first value computes its text
  SetValue(0);
  Register(owner);
}

void TimeLabel::SetValue(int32_t ms) {
  if (ms == value_) return;
  value_ = ms;
  std::u16string text = TimeLabelText(ms);
  if (text == text_) return;
  text_ = std::move(text);
  width = 7 * static_cast<int>(text_.size()) - 1;
  x = right_aligned_ ? anchor_x_ - width : anchor_x_;
  if (owner()) owner()->SetDirty();
}

void TimeLabel::SetAnchor(int anchor_x, int anchor_y) {
  anchor_x_ = anchor_x;
  Move(right_aligned_ ? anchor_x_ - width : anchor_x_, anchor_y);
}

void TimeLabel::Paint(Surface& canvas, int px, int py) {
  Surface& font = TimeFontImage();
  const Options& o = TheOptions();
  const uint32_t pen = canvas.Pen();
  if (state == kPressed) canvas.SetPen(o.color_click);
  else if (state == kHovered) canvas.SetPen(o.color_hover);
  // The white digits at 96 would read too faintly on the body (a little
  // lighter where a window's sheen passes): as opaque as a readable time needs.
  const int idle = OpacityForContrast(0xFFFFFFu, AddRgb(o.color_body, 0x10), 96);
  for (size_t i = 0; i < text_.size(); ++i) {
    const char16_t c = text_[i];
    const int cell = c == u':' ? 10 : c == u'-' ? 11 : c == u'.' ? 12 : c - u'0';
    if (cell < 0 || cell > 12) continue;
    font.SelectRegion(cell * 6, 0, 6, 7);
    const int cx = px + 7 * static_cast<int>(i);
    if (state == kIdle) canvas.BlitAlpha(font, cx, py, idle);
    else canvas.BlitTint(font, cx, py, 32);
  }
  font.SelectAll();
  canvas.SetPen(pen);
}

}  // namespace lyravox
