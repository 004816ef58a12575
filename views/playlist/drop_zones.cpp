/*
 * Keeps three overlaid drop areas in step with files dragged over the playlist window. DragOver
 * records the time, finds the zone under the pointer and shows or hides every area together. End
 * hides them, and Forget calls End once no DragOver has come for longer than kForgetMs. ForgetAtUs
 * tells the tick when that will be, and Paint draws the areas only while a zone is lit.
 */
#include "views/playlist/drop_zones.h"

#include <algorithm>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/three_state_widget.h"

namespace lyravox {

namespace {

// Puts the alpha, clamped to 0..255, in the top byte over the colour's low 24 bits; an alpha of
// 300 gives 0xFF.
uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace

// One zone: a rectangle that names what a drop there does; the one under the
// pointer loudest.
class DropZones::Area : public ThreeStateWidget {
 public:
  Area(int zone, const char16_t* text) : zone_(zone), text_(text) {}
  int zone() const { return zone_; }
  bool lit() const { return state == kHovered; }
  void Paint(Surface& canvas, int px, int py) override {
    // Layout clamps negative sizes to 0, so an area laid out with no room paints nothing.
    if (width <= 0 || height <= 0) return;
    const SurfaceRect outer = canvas.Region();
    const uint32_t click = TheOptions().color_click & 0xFFFFFFu;
    const bool on = lit();
    canvas.SetPen(on ? WithAlpha(click, 0x50) : 0x50000000u);
    canvas.FillRect(px, py, width, height);
    canvas.SetPen(on ? WithAlpha(click, 0xE0) : 0x40FFFFFFu);
    canvas.FrameRect(px + 2, py + 2, width - 4, height - 4);
    // Clips the text to the area; the old region is put back afterwards so later painting is not
    // clipped.
    canvas.SelectRegion(px, py, width, height);
    const int tw = MeasureText(UiFont(), text_).cx;
    // Centres the text, but keeps it at least 4 pixels from the left edge when it is wider than
    // the area.
    DrawColouredText(canvas, UiFont(), text_, px + std::max(4, (width - tw) / 2), py, width - 8, height,
                     on ? 0xFFFFFFFFu : 0x80FFFFFFu, 0, false);
    canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
  }

 private:
  int zone_;
  const char16_t* text_;
};

DropZones::DropZones() {
  // The slots follow Layout's argument order (add_rows, create, add_bar), not the Zone values.
  areas_[0] = std::make_unique<Area>(kAddRows, u"添加文件到此播放列表");
  areas_[1] = std::make_unique<Area>(kCreate, u"新建播放列表");
  areas_[2] = std::make_unique<Area>(kAddBar, u"添加文件到此播放列表");
  for (auto& a : areas_) a->visible = false;
}

DropZones::~DropZones() = default;

void DropZones::Layout(const ScreenRect& add_rows, const ScreenRect& create, const ScreenRect& add_bar) {
  const ScreenRect rects[] = {add_rows, create, add_bar};
  for (size_t i = 0; i < areas_.size(); ++i)
    areas_[i]->SetGeometry(rects[i].x, rects[i].y, std::max(0, rects[i].w), std::max(0, rects[i].h));
}

int DropZones::ZoneAt(int cx, int cy) const {
  for (const auto& a : areas_)
    if (a->Hit(cx - a->x, cy - a->y)) return a->zone();
  return kNone;
}

int DropZones::DragOver(int cx, int cy, int64_t now_ms, bool* changed) {
  seen_ms_ = now_ms;
  const int zone = ZoneAt(cx, cy);
  for (auto& a : areas_) {
    a->visible = zone != kNone;
    a->OnMouseMove(cx - a->x, cy - a->y);
  }
  // Reports a change only when the zone under the pointer differs from the one lit before.
  if (changed) *changed = zone != lit_;
  lit_ = zone;
  return zone;
}

bool DropZones::End() {
  const bool shown = lit_ != kNone;
  lit_ = kNone;
  for (auto& a : areas_) a->visible = false, a->Reset();
  return shown;
}

bool DropZones::Forget(int64_t now_ms) {
  // Acts only strictly after kForgetMs: last seen at 1000, nothing happens at 2500 and End runs at
  // 2501.
  if (lit_ == kNone || now_ms - seen_ms_ <= kForgetMs) return false;
  return End();
}

// The +1 gives that first acting millisecond: seen at 1000 gives 2501000 us.
int64_t DropZones::ForgetAtUs() const { return lit_ == kNone ? kNoChangeUs : (seen_ms_ + kForgetMs + 1) * 1000; }

void DropZones::Paint(Surface& canvas, int x, int y) const {
  if (lit_ == kNone) return;
  for (const auto& a : areas_) a->Paint(canvas, x + a->x, y + a->y);
}

}  // namespace lyravox
