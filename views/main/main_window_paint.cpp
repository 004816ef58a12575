// MainWindow's face, in this order: the body colour, the title lines, the
// moving sheen, the format panel and the extraction spinner; the widgets
// (volume meter, transport buttons, times, seek bar, toggles) come after.
#include <algorithm>
#include <cstdio>

#include "config/options.h"
#include "engine/stream_info.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/shading.h"
#include "views/main/main_window.h"
#include "views/main/volume_meter.h"
#include "views/program_windows.h"

namespace lyravox {

namespace {

// A line too long for the window ends in "…" where it is cut.
constexpr uint32_t kTitleFormat = kTextCentre | kTextVCentre | kTextSingleLine | kTextNoPrefix | kTextEndEllipsis;

constexpr int kSecondLineGrey = 79;  // the second line's grey at rest, before the lift

uint32_t Grey(int level) { return static_cast<uint32_t>(std::clamp(level, 0, 255)); }

// QUADFONT: capitals and digits advance 6 pixels, small letters 5, anything
// else leaves a 4-pixel gap.
void DrawQuadText(Surface& canvas, std::u16string_view text, int x, int y, int opacity) {
  Surface& font = QuadFontImage();
  for (char16_t ch : text) {
    if (ch >= u'A' && ch <= u'Z') {
      font.SelectRegion((ch - u'A') * 5, 0, 5, 5);
      canvas.BlitAlpha(font, x, y, opacity);
      x += 6;
    } else if (ch >= u'0' && ch <= u'9') {
      font.SelectRegion((ch - u'0') * 5, 5, 5, 5);
      canvas.BlitAlpha(font, x, y, opacity);
      x += 6;
    } else if (ch >= u'a' && ch <= u'z') {
      font.SelectRegion((ch - u'a') * 5, 10, 5, 6);
      canvas.BlitAlpha(font, x, y, opacity);
      x += 5;
    } else {
      x += 4;
    }
  }
  font.SelectAll();
}

}  // namespace

void MainWindow::PaintContent(Surface& canvas) {
  const ScreenRect c = client_rect_;
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
  canvas.FillRaw(0xFF000000u | (TheOptions().color_body & 0xFFFFFFu));
  if (panel_level_ < 255) PaintTitle(canvas);
  PaintSheen(canvas);
  if (panel_level_ >= 1) PaintFormatPanel(canvas);
  if (spin_countdown_ >= 1) PaintSpinner(canvas);
  // The meter (a widget, painted after this) shows the volume as it is now.
  const bool have = TheWindows().playback != nullptr;
  volume_meter_.Show(have ? Now().volume : 0, have && Now().mute, volume_level_);
}

void MainWindow::PaintTitle(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  const int fade = fade_level();
  const int x = c.x + 24, w = c.w - 48;
  // The second line is the dimmer one, but at rest it stays readable on the
  // body (and on the sheen passing over it): its grey is lifted as far as that
  // needs, and the fades scale from there.
  const int rest = LiftForContrast(body, AddRgb(body, 0x20), kSecondLineGrey);
  auto line = [&](std::u16string_view text, int y, int grey) {
    if (text.empty() || grey <= 0) return;
    if (grey <= kSecondLineGrey) grey = grey * rest / kSecondLineGrey;
    canvas.SetPen(0xFF000000u | AddRgb(body, Grey(grey)));
    canvas.DrawText(UiFont(), text, x, y, w, 16, kTitleFormat);
  };
  line(album_, c.y + 6, (1275 - 5 * fade) / 8);
  if (!title_.empty() && !artist_.empty() && title_counter_ >= 1 && title_counter_ <= 16) {
    // The shown line scrolls up and out while the other one comes in below it.
    const int g = title_counter_;
    const std::u16string& outgoing = title_swapped_ ? artist_ : title_;
    const std::u16string& incoming = title_swapped_ ? title_ : artist_;
    line(outgoing, c.y + 9 + g, (255 - fade) * g * 5 / 256);
    line(incoming, c.y + 25 + g, (255 - fade) * (16 - g) * 5 / 256);
  } else {
    line(SecondLine(), c.y + 25, (20400 - 80 * fade) / 256);
  }
}

void MainWindow::PaintSheen(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  const uint32_t a = body, b = 0x40000000u | AddRgb(body, 0x80);
  const int y = c.y + sheen_offset_;
  canvas.GradientFill(c.x, y - kHeight, c.w, kHeight, a, b, true);
  canvas.GradientFill(c.x, y, c.w, kHeight, b, a, true);
}

void MainWindow::PaintFormatPanel(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int L = panel_level_;
  const int x0 = c.x + c.w - 75, s = (L - 255) / 2;
  int y = c.y + 6;
  if (!codec_.empty()) {
    const int m = L * 48 / 255;
    DrawQuadText(canvas, codec_, x0 - 2 + s, y, m);
    const uint32_t white = static_cast<uint32_t>(m) << 24 | 0xFFFFFFu, clear = 0x00FFFFFFu;
    for (int ly : {y - 3, y + 7}) {
      canvas.GradientFill(x0 + 3 + s, ly, 36, 1, white, clear, false);
      canvas.GradientFill(x0 - 7 + s, ly, 10, 1, clear, white, false);
    }
    y += 10;
  }
  if (panel_rising_) y += (255 - L) / 2;
  StreamInfo info;
  info.sample_rate = sample_rate_, info.channel_mode = channel_mode_;
  info.bitrate = bitrate_, info.bitrate_mode = bitrate_mode_;
  const int opacity = L * 32 / 255;
  for (const std::u16string& text : FormatPanelLines(info)) {
    DrawQuadText(canvas, text, x0 + s, y, opacity);
    y += 7;
  }
}

void MainWindow::PaintSpinner(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int n = spin_countdown_;
  const int a = n >= 33 ? 48 - n : std::min(n, 16);
  Surface& frames = PackHintImage();
  frames.SelectRegion(spin_frame_ * 40, 0, 40, 40);
  canvas.BlitAlpha(frames, c.x + c.w - 64, c.y + 12, a);
  frames.SelectAll();
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", std::clamp(spin_percent_, 0, 99));
  DrawMiniDigits(canvas, digits, c.x + c.w - 44, c.y + kHeight - 33, 2 * a);  // below 100: one pixel left
}

}  // namespace lyravox
