#include "gui/hint_popup.h"

#include <algorithm>
#include <string>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/window_canvas.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"

namespace lyravox {

namespace {

constexpr int kFadeInMs = 250, kFadeOutMs = 500, kBoxHeight = 18;
constexpr uint32_t kTextPen = 0xFFE0E0E0u;
constexpr uint32_t kTextFormat = kTextCentre | kTextVCentre | kTextSingleLine;

// Three passes of a 3 x 3 box blur spread the text's outline into a halo. Each
// pass keeps three times the mean (clamped), so thin strokes still end up with
// an opaque core and the halo reads as a soft dark backing for the text.
void BlurPlane(Plane& plane) {
  const int w = plane.width, h = plane.height;
  std::vector<uint8_t> out(plane.bytes.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i) sum += plane.At(i, j);
      out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::min(255, sum / 3));
    }
  }
  plane.bytes.swap(out);
}

class HintPopup : public GuiObject {
 public:
  HintPopup() : GuiObject(WindowKind::kPopup) {}

  void ShowText(std::u16string_view text, int ms) {
    if (!native_) CreateNative(nullptr, true);
    const Font& font = UiFont();
    const TextExtent size = MeasureText(font, text);
    const int box_w = (size.cx + 24 + 1) / 2 * 2;
    box_.Create(box_w, kBoxHeight, false);
    // The halo keeps the text opaque where the glass is not; the text itself
    // goes straight onto the glass, so no box of another colour shows behind it.
    halo_ = DrawHaloText(box_, font, text, 0, 0, box_w, kBoxHeight, kTextFormat, kTextPen, 0);
    text_.assign(text);

    const ScreenPoint cursor = CursorPosition();
    const ScreenRect placed = KeepOnMonitor({cursor.x + 25, cursor.y - 36, box_w, kBoxHeight});
    screen_rect_ = {placed.x - 10, placed.y - 10, box_w + 20, kBoxHeight + 20};
    client_rect_ = {0, 0, screen_rect_.w, screen_rect_.h};
    native_->SetGeometry(screen_rect_);
    shown_ms_ = GuiClock().NowMs();
    duration_ms_ = ms;
    fade_ = 255;
    dirty_ = true;
    Present();
    native_->Show(false);
    WakeGuiTick();
  }

  void Tick(bool visible) override {
    if (!visible) return;
    const int64_t e = GuiClock().NowMs() - shown_ms_;
    if (e >= duration_ms_ + kFadeInMs + kFadeOutMs) {
      Hide();
      return;
    }
    int fade = 0;
    if (e < kFadeInMs) fade = static_cast<int>(255 - 255 * e / kFadeInMs);
    else if (e >= duration_ms_ + kFadeInMs) fade = static_cast<int>(255 * (e - duration_ms_ - kFadeInMs) / kFadeOutMs);
    if (fade != fade_) fade_ = fade, dirty_ = true;
    if (dirty_) Present();
  }

  void Present() override {
    dirty_ = false;
    const int w = screen_rect_.w, h = screen_rect_.h;
    if (!native_ || w < 1) return;
    Surface& canvas = WindowCanvas(this, w, h);
    canvas.SelectRegion(0, 0, w, h);
    canvas.FillRaw(0);
    // The glass three-sliced across the width.
    Surface& glass = HintGlassImage();
    const int gw = glass.Width(), gh = glass.Height(), edge = gw / 2;
    glass.SelectRegion(0, 0, edge, gh);
    canvas.Blit(glass, 0, 0, true);
    glass.SelectRegion(edge, 0, 1, gh);
    for (int x = edge; x < w - edge; ++x) canvas.Blit(glass, x, 0, true);
    glass.SelectRegion(gw - edge, 0, edge, gh);
    canvas.Blit(glass, w - edge, 0, true);
    glass.SelectAll();
    canvas.UnionAlpha(halo_, 11, 11, 255);
    canvas.SetPen(kTextPen);
    canvas.DrawText(UiFont(), text_, 11, 11, box_.Width(), kBoxHeight, kTextFormat);
    canvas.SelectRegion(0, 0, w, h);
    canvas.FadeAlpha(0, 0, w, h, fade_);
    canvas.Premultiply();
    PresentCanvas(canvas, w, h);
  }

  int64_t shown_ms_ = 0;
  int duration_ms_ = 0;
  int fade_ = 255;
  Surface box_;
  Plane halo_;
  std::u16string text_;
};

HintPopup*& TheHint() {
  static HintPopup* hint = nullptr;
  return hint;
}

}  // namespace

Plane DrawHaloText(Surface& surface, const Font& font, std::u16string_view text, int x, int y, int w, int h,
                   uint32_t format, uint32_t pen, uint32_t fill) {
  // The text's coverage (its blue bytes, drawn white on black), blurred, becomes the box's alpha.
  if (!surface.SelectRegion(x, y, w, h)) return {};
  surface.FillRaw(0);
  surface.SetPen(0xFFFFFFFFu);
  surface.DrawText(font, text, x, y, w, h, format);
  Plane halo = surface.CopyPlane(0);
  for (int i = 0; i < 3; ++i) BlurPlane(halo);
  surface.SetPen(0xFF000000u | (fill & 0xFFFFFFu));
  surface.FillRect(x, y, w, h);
  surface.SetPen(pen);
  surface.DrawText(font, text, x, y, w, h, format);
  surface.SetAlphaFlag(true);
  surface.WriteAlphaPlane(halo);
  surface.SelectAll();
  return halo;
}

void ShowHint(GuiObject* owner, std::u16string_view text, int milliseconds) {
  (void)owner;  // the hint follows the cursor, whichever window asked
  // The floating help can be switched off in the settings.
  if (text.empty() || !TheOptions().hint) return;
  if (!TheHint()) TheHint() = new HintPopup;  // lives for the run, like the canvas
  TheHint()->ShowText(text, milliseconds);
}

void HideHint() {
  if (TheHint()) TheHint()->Hide();
}

std::u16string HintText() { return TheHint() ? TheHint()->text_ : std::u16string(); }

bool HintVisible() { return TheHint() && TheHint()->IsVisible(); }

GuiObject* HintObject() { return TheHint(); }

}  // namespace lyravox
