// The theme page ("色彩主题"): the body colour from 21 swatches or from hue,
// saturation and lightness sliders, and the hint and focus colours from one
// row of accent swatches each. Every body colour passes the cap that keeps it
// dark enough for the light text.
#include <algorithm>
#include <memory>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/colour_swatch.h"
#include "gui/shading.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {

const uint32_t kBodySwatches[21] = {
    0xFF280000, 0xFF201000, 0xFF201808, 0xFF182010, 0xFF001020, 0xFF201020, 0xFF202020,
    0xFF480800, 0xFF402010, 0xFF403020, 0xFF304020, 0xFF203040, 0xFF402040, 0xFF404040,
    0xFF601000, 0xFF604020, 0xFF605040, 0xFF486030, 0xFF405060, 0xFF603060, 0xFF606060,
};

const uint32_t kAccentSwatches[11] = {0xFFFF5020, 0xFFFFA060, 0xFFFFC020, 0xFFC0FF60, 0xFF50FF20, 0xFF60FFC0,
                                      0xFF60C0FF, 0xFF8090FF, 0xFFE080FF, 0xFFFF80E0, 0xFFFFFFFF};

namespace {

constexpr int kHeadingY = 10, kSwatchY = 34;
constexpr int kSwatchW = 17, kSwatchH = 14, kSwatchStep = 19, kSwatchRowStep = 16;
constexpr int kSliderLabelX = 160, kSliderX = 212, kSliderW = 101;
constexpr int kAccentLabelY = 100, kAccentRowStep = 26, kAccentX = 58;
constexpr int kAccentW = 17, kAccentH = 15, kAccentStep = 18;

const char16_t* const kSliderLabels[3] = {u"色调", u"饱和度", u"亮度"};

bool SameColour(uint32_t option, uint32_t swatch) { return (option | 0xFF000000u) == swatch; }

}  // namespace

void SettingsDialog::MakeSwatches() {
  const int x0 = PageLeft();
  for (int i = 0; i < 21; ++i) {
    const uint32_t colour = kBodySwatches[i];
    auto swatch = std::make_unique<ColourSwatch>(this, x0 + i % 7 * kSwatchStep, kSwatchY + i / 7 * kSwatchRowStep,
                                                 kSwatchW, kSwatchH, colour);
    swatch->current = [colour] { return SameColour(TheOptions().color_body, colour); };
    swatch->on_click = [this, id = kItemBodySwatch + i] { ClickTheme(id); };
    AddPageWidget(kTheme, kItemBodySwatch + i, std::move(swatch));
  }
  // The hint colour's row, then the focus colour's.
  for (int row = 0; row < 2; ++row) {
    const int first = row == 0 ? kItemHintSwatch : kItemFocusSwatch;
    for (int i = 0; i < 11; ++i) {
      const uint32_t colour = kAccentSwatches[i];
      auto swatch = std::make_unique<ColourSwatch>(this, x0 + kAccentX + i * kAccentStep,
                                                   kAccentLabelY + row * kAccentRowStep, kAccentW, kAccentH, colour);
      swatch->current = [colour, row] {
        return SameColour(row == 0 ? TheOptions().color_hover : TheOptions().color_click, colour);
      };
      swatch->on_click = [this, id = first + i] { ClickTheme(id); };
      AddPageWidget(kTheme, first + i, std::move(swatch));
    }
  }
}

void SettingsDialog::ThemeItems(std::vector<Item>& items) const {
  const int x0 = PageLeft();
  WidgetItems(kTheme, items);
  // A slider takes presses a little beyond its ends, so that 0 and 100 are
  // easy to reach.
  for (int s = 0; s < 3; ++s)
    items.push_back({kItemSlider + s, x0 + kSliderX - 4, kSwatchY + s * kSwatchRowStep, kSliderW + 8, kSwatchH, true});
}

ScreenPoint SettingsDialog::SliderOrigin(int slider) const {
  return {client_rect_.x + PageLeft() + kSliderX, client_rect_.y + kSwatchY + slider * kSwatchRowStep};
}

void SettingsDialog::SetBodyColour(uint32_t argb, bool sliders_follow) {
  TheOptions().color_body = Options::CapBodyColor(0xFF000000u | argb);
  if (sliders_follow) HslOfColour(TheOptions().color_body, &hsl_[0], &hsl_[1], &hsl_[2]);
  Changed();
}

void SettingsDialog::SetSlider(int slider, int value) {
  if (slider < 0 || slider > 2) return;
  value = std::clamp(value, 0, 100);
  if (value == hsl_[slider]) return;
  hsl_[slider] = value;
  // The sliders keep their values; only the colour is capped.
  SetBodyColour(ColourOfHsl(hsl_[0], hsl_[1], hsl_[2]), false);
}

void SettingsDialog::ClickTheme(int item) {
  Options& o = TheOptions();
  if (item >= kItemBodySwatch && item < kItemBodySwatch + 21) {
    SetBodyColour(kBodySwatches[item - kItemBodySwatch], true);
  } else if (item >= kItemHintSwatch && item < kItemHintSwatch + 11) {
    o.color_hover = kAccentSwatches[item - kItemHintSwatch];
    Changed();
  } else if (item >= kItemFocusSwatch && item < kItemFocusSwatch + 11) {
    o.color_click = kAccentSwatches[item - kItemFocusSwatch];
    Changed();
  }
}

void SettingsDialog::PaintTheme(Surface& canvas) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const uint32_t label = 0xFF000000u | AddRgb(body, 0x90);
  const int cx = client_rect_.x, cy = client_rect_.y, x0 = cx + PageLeft();
  canvas.SetPen(label);
  canvas.DrawText(UiFont(), u"美化主题 ", x0, cy + kHeadingY, 200, 18, kTextVCentre | kTextSingleLine);

  // The swatches are widgets of the page; the sliders: each track shows the colours its value runs through.
  for (int s = 0; s < 3; ++s) {
    const ScreenPoint at = SliderOrigin(s);
    const bool hovered = hover_ == kItemSlider + s || dragging_slider_ == s;
    canvas.SetPen(label);
    canvas.DrawText(UiFont(), kSliderLabels[s], x0 + kSliderLabelX, at.y - 2, kSliderX - kSliderLabelX - 4, 18,
                    kTextVCentre | kTextSingleLine);
    const int ty = at.y + 4;
    for (int i = 0; i < kSliderW; ++i) {
      int v[3] = {hsl_[0], hsl_[1], hsl_[2]};
      v[s] = i;
      if (s == 0) v[1] = std::max(v[1], 50), v[2] = 50;  // the hue track shows the hues themselves
      canvas.SetPen(ColourOfHsl(v[0], v[1], v[2]));
      canvas.VLine(at.x + i, ty, ty + 5);
    }
    canvas.SetPen(0xFF000000u | AddRgb(body, hovered ? 0x60 : 0x30));
    canvas.FrameRect(at.x - 1, ty - 1, kSliderW + 2, 8);
    // The thumb: a bar across the track at the value.
    const int tx = at.x + hsl_[s];
    canvas.SetPen(0xFF000000u | (dragging_slider_ == s ? o.color_click & 0xFFFFFFu
                                 : hovered             ? o.color_hover & 0xFFFFFFu
                                                       : AddRgb(body, 0xB0)));
    canvas.FillRect(tx - 1, at.y, 3, kSwatchH);
    canvas.SetPen(0xFF000000u | AddRgb(body, 0x70));
    canvas.DrawText(UiFont(), std::u16string(u"") + static_cast<char16_t>(u'0' + hsl_[s] / 100 % 10) +
                                  static_cast<char16_t>(u'0' + hsl_[s] / 10 % 10) + static_cast<char16_t>(u'0' + hsl_[s] % 10),
                    at.x + kSliderW + 8, at.y - 2, 30, 18, kTextVCentre | kTextSingleLine);
  }

  canvas.SetPen(label);
  canvas.DrawText(UiFont(), u"提示色", x0, cy + kAccentLabelY - 2, kAccentX - 4, 18, kTextVCentre | kTextSingleLine);
  canvas.DrawText(UiFont(), u"焦点色", x0, cy + kAccentLabelY + kAccentRowStep - 2, kAccentX - 4, 18,
                  kTextVCentre | kTextSingleLine);
  // A sample of the three colours at work: text in the hint and focus colours.
  const int sy = cy + kAccentLabelY + 2 * kAccentRowStep + 12;
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x20));
  canvas.HLine(x0, cx + client_rect_.w - 14, sy);
  canvas.SetPen(0xFF000000u | (o.color_hover & 0xFFFFFFu));
  canvas.DrawText(UiFont(), u"提示色: 鼠标指向的文字", x0, sy + 8, 170, 18, kTextVCentre | kTextSingleLine);
  canvas.SetPen(0xFF000000u | (o.color_click & 0xFFFFFFu));
  canvas.DrawText(UiFont(), u"焦点色: 按下的文字", x0 + 180, sy + 8, 160, 18, kTextVCentre | kTextSingleLine);
}

}  // namespace lyravox
