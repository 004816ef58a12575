/*
 * Implements the frame window: creation and placement, frame and custom buttons, maximising, and
 * the animations the toolkit tick drives. Geometry flows through ApplyRect, which keeps
 * screen_rect_, client_rect_ and the platform window (taller by the band) in step and calls
 * OnMove, OnSize and Present. Button hit tests, part descriptions and painting all place buttons
 * with ButtonPosition or the same right-aligned formula, so they agree. On each tick,
 * StepAnimations moves the levels toward their targets. NextChangeUs keeps asking for ticks until
 * AnimationsSettled sees every level at rest, so the two must use the same targets.
 */
#include "gui/gui_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/widget.h"
#include "platform/ui/desktop.h"

namespace lyravox {

GuiWindow::GuiWindow() : SnapWindow(WindowKind::kFrame) {}

GuiWindow::~GuiWindow() = default;

// The minimum client size is applied before the frame rectangle is built. That rectangle starts at
// (x, y), is the client size plus both margins, and passes through KeepOnMonitor before ApplyRect.
// open_state_ 2 means the next Open without zoom will still run OnOpened.
void GuiWindow::Create(GuiObject* owner, int x, int y, int client_w, int client_h) {
  client_w = std::max(client_w, min_client_w_);
  client_h = std::max(client_h, min_client_h_);
  open_state_ = 2;
  fade_level_ = reflection_height_ = glow_level_ = tint_level_ = 0;
  reveal_level_ = 0;
  animated_w_ = animated_h_ = 0;
  CreateNative(owner);
  native_->SetTopmost(topmost_);
  SetSnapping(true);
  ApplyRect(KeepOnMonitor({x, y, client_w + 2 * kMarginX, client_h + 2 * kMarginY}));
}

// Snapping is switched off before the base class destroys the platform window.
void GuiWindow::Destroy() {
  SetSnapping(false);
  GuiObject::Destroy();
}

// With zoom, the opening animation restarts from a zero size. Without it, a window that is not yet
// open jumps to fully revealed and gets OnOpened once. A window already open (state 0) is only
// shown again, with no second OnOpened.
void GuiWindow::Open(bool zoom, bool activate) {
  if (zoom) {
    open_state_ = 2;
    animated_w_ = animated_h_ = 0;
    reveal_level_ = 0;
  } else if (open_state_ != 0) {
    open_state_ = 0;
    reveal_level_ = 255;
    OnOpened();
  }
  Show(activate);
}

namespace {

EdgeRect VisibleOfClient(const ScreenRect& c) {
  return VisibleRect({c.x - GuiWindow::kMarginX, c.y - GuiWindow::kMarginY, c.w + 2 * GuiWindow::kMarginX,
                      c.h + 2 * GuiWindow::kMarginY},
                     true);
}

// The client rectangle of size w x h whose visible part has its top-left corner at (left, top).
ScreenRect ClientWithVisibleCorner(int left, int top, int w, int h) {
  // The visible part of a client placed at the origin gives its offset from the client corner. For
  // example, if a client at (0,0) has its visible part start at (-2,-15), a visible corner wanted
  // at (100,50) gives a client at (102,65).
  const ScreenRect probe = {0, 0, w, h};
  const EdgeRect v = VisibleOfClient(probe);
  return {left - v.left, top - v.top, w, h};
}

}  // namespace

ScreenRect GuiWindow::ClientBelow(const ScreenRect& c, int w, int h) {
  const EdgeRect above = VisibleOfClient(c);
  return ClientWithVisibleCorner(above.left, above.bottom, w, h);  // sharing the edge row, as snapping leaves them
}

ScreenRect GuiWindow::ClientRightOf(const ScreenRect& c, int w, int h) {
  const EdgeRect left = VisibleOfClient(c);
  return ClientWithVisibleCorner(left.right, left.top, w, h);
}

// With a 1920x1080 monitor at (0,0) and a 400x300 client, the frame is 410x340 and its corner
// lands at (755,370).
void GuiWindow::CreateCentred(GuiObject* owner, int client_w, int client_h) {
  const ScreenRect m = MonitorRectAtCursor();
  const int ww = client_w + 2 * kMarginX, wh = client_h + 2 * kMarginY;
  Create(owner, m.x + (m.w - ww) / 2, m.y + (m.h - wh) / 2, client_w, client_h);
}

void GuiWindow::SetFrameButtons(uint8_t flags) {
  frame_button_flags_ = flags;
  frame_buttons_.clear();
  // Buttons always follow this order, whatever the order of the bits. The expand button is not in
  // this list; it has a fixed place of its own, bottom left.
  static const std::pair<uint8_t, int> kOrder[] = {{kButtonMinimise, kIdMinimise}, {kButtonMiniMode, kIdMiniMode},
                                                   {kButtonMaximise, kIdMaximise}, {kButtonAlwaysShow, kIdAlwaysShow},
                                                   {kButtonTopmost, kIdTopmost},   {kButtonClose, kIdClose}};
  for (auto [bit, id] : kOrder) {
    if (flags & bit) frame_buttons_.push_back(id);
  }
  dirty_ = true;
}

void GuiWindow::AddCustomButton(int cell, std::u16string tool_tip) {
  custom_buttons_.push_back({cell, std::move(tool_tip)});
  dirty_ = true;
}

void GuiWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (native_) native_->SetTopmost(topmost);
  dirty_ = true;
}

void GuiWindow::SetWindowRect(const ScreenRect& rect) { ApplyRect(rect); }

// An unchanged rectangle returns early, so OnMove and OnSize fire only on real changes.
// client_rect_ is kept in window coordinates, inset by the margins.
void GuiWindow::ApplyRect(const ScreenRect& rect) {
  const bool sized = rect.w != screen_rect_.w || rect.h != screen_rect_.h;
  const bool moved = rect.x != screen_rect_.x || rect.y != screen_rect_.y;
  if (!sized && !moved) return;
  screen_rect_ = rect;
  client_rect_ = {kMarginX, kMarginY, rect.w - 2 * kMarginX, rect.h - 2 * kMarginY};
  if (native_) native_->SetGeometry({rect.x, rect.y, rect.w, rect.h + kBand});
  if (moved) OnMove();
  if (sized) {
    OnSize();
    dirty_ = true;
    // The platform window has its new size now: show a picture of that size.
    if (IsVisible()) Present();
  }
}

ScreenPoint GuiWindow::ButtonPosition(int id) const {
  const int w = screen_rect_.w, h = screen_rect_.h;
  if (id == kIdExpand) return (frame_button_flags_ & kButtonExpand) ? ScreenPoint{32, h - 19} : ScreenPoint{-1, -1};
  const int n = static_cast<int>(frame_buttons_.size());
  for (int i = 0; i < n; ++i) {
    // Buttons are right-aligned on a 14-pixel pitch with 13-pixel cells. For w=300 and three
    // buttons, they stand at x 226, 240 and 254; the last one ends 33 pixels from the right edge.
    if (frame_buttons_[i] == id) return {w - 14 * (n - i) - 32, 6};
  }
  return {-1, -1};
}

void GuiWindow::DescribeParts(std::vector<WindowPart>& parts) const {
  GuiObject::DescribeParts(parts);
  // A pressed button reports 2 even while hovered.
  auto state = [](bool hovered, bool pressed) { return pressed ? 2 : hovered ? 1 : 0; };
  auto name = [](int id) -> const char* {
    switch (id) {
      case kIdMinimise: return "frame.minimise";
      case kIdMaximise: return "frame.maximise";
      case kIdClose: return "frame.close";
      case kIdExpand: return "frame.expand";
      case kIdAlwaysShow: return "frame.always_show";
      case kIdTopmost: return "frame.topmost";
      case kIdMiniMode: return "frame.mini_mode";
      default: return "frame.other";
    }
  };
  std::vector<int> ids = frame_buttons_;
  if (frame_button_flags_ & kButtonExpand) ids.push_back(kIdExpand);
  for (int id : ids) {
    const ScreenPoint p = ButtonPosition(id);
    parts.push_back({name(id), {p.x, p.y, 13, 13}, state(hovered_button_ == id, pressed_button_ == id), enabled_});
  }
  const int n = static_cast<int>(custom_buttons_.size());
  for (int i = 0; i < n; ++i) {
    // Custom buttons use the frame-button x formula on a row 19 pixels above the bottom.
    // CustomButtonAt must keep the same numbers.
    parts.push_back({"custom." + std::to_string(i), {screen_rect_.w - 14 * (n - i) - 32, screen_rect_.h - 19, 13, 13},
                     state(hovered_custom_ == i, pressed_custom_ == i), enabled_});
  }
}

void GuiWindow::DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const {
  GuiObject::DescribeState(values);
  values.emplace_back("open_state", open_state_);
  values.emplace_back("fade", fade_level_);
}

int GuiWindow::ButtonAt(int x, int y) const {
  // Hidden buttons sit at (-1,-1), and the p.x check keeps them from ever being hit.
  auto hit = [&](ScreenPoint p) { return p.x >= 0 && x >= p.x && y >= p.y && x < p.x + 13 && y < p.y + 13; };
  for (int id : frame_buttons_) {
    if (hit(ButtonPosition(id))) return id;
  }
  if (hit(ButtonPosition(kIdExpand))) return kIdExpand;
  return -1;
}

int GuiWindow::CustomButtonAt(int x, int y) const {
  const int n = static_cast<int>(custom_buttons_.size());
  const int by = screen_rect_.h - 19;
  for (int i = 0; i < n; ++i) {
    const int bx = screen_rect_.w - 14 * (n - i) - 32;
    if (x >= bx && y >= by && x < bx + 13 && y < by + 13) return i;
  }
  return -1;
}

int GuiWindow::ZoneAt(int x, int y) const {
  const int w = screen_rect_.w, h = screen_rect_.h;
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  const uint8_t f = resize_flags_;
  // Corners are checked before edges, so the 10-pixel corner squares win over the 5-pixel edge
  // strips. Each zone starts 1 pixel inside the frame. For w=200, the right edge zone covers x
  // 194..198 and the right corners cover x 189..198.
  if ((f & kSizeTopLeft) && in(x, 1, 10) && in(y, 1, 10)) return 5;
  if ((f & kSizeTopRight) && in(y, 1, 10) && in(x, w - 11, w - 2)) return 6;
  if ((f & kSizeBottomLeft) && in(y, h - 11, h - 2) && in(x, 1, 10)) return 7;
  if ((f & kSizeBottomRight) && in(y, h - 11, h - 2) && in(x, w - 11, w - 2)) return 8;
  if ((f & kSizeLeft) && in(x, 1, 5)) return 1;
  if ((f & kSizeRight) && in(x, w - 6, w - 2)) return 2;
  if ((f & kSizeTop) && in(y, 1, 5)) return 3;
  if ((f & kSizeBottom) && in(y, h - 6, h - 2)) return 4;
  return 0;
}

void GuiWindow::ShowButtonHint(int id) {
  std::u16string_view text;
  switch (id) {
    case kIdMinimise: text = u"最小化"; break;
    case kIdMaximise: text = u"最大化"; break;
    case kIdClose: text = u"关闭"; break;
    case kIdExpand: text = u"扩展面板"; break;
    // For the toggles, the text shows the state after the flip, because PressFrameButton changes
    // the flag before calling this.
    case kIdAlwaysShow: text = always_show_ ? u"始终显示" : u"允许最小化"; break;
    case kIdTopmost: text = topmost_ ? u"始终顶置" : u"顶置关闭"; break;
    case kIdMiniMode: text = u"迷你模式"; break;
    default: return;
  }
  ShowHint(this, text, 1000);
}

void GuiWindow::PressFrameButton(int id) {
  switch (id) {
    case kIdMinimise: OnMinimise(); break;
    case kIdMaximise: OnMaximise(); break;
    case kIdClose: OnClose(); break;
    case kIdExpand: reflection_ = !reflection_; break;
    case kIdAlwaysShow:
      always_show_ = !always_show_;
      OnAlwaysShowChanged();
      ShowButtonHint(id);
      break;
    case kIdTopmost:
      SetTopmost(!topmost_);
      ShowButtonHint(id);
      break;
    case kIdMiniMode: OnMiniMode(); break;
    default: break;
  }
  dirty_ = true;
}

void GuiWindow::OnMaximise() {
  if (maximised_) {
    maximised_ = false;
    ApplyRect(restore_rect_);
    return;
  }
  // The rectangle is saved only when maximising, so a restore returns to the last unmaximised
  // place.
  restore_rect_ = screen_rect_;
  maximised_ = true;
  // The visible frame fills the work area; the shadow margin lies outside it.
  ApplyRect(WindowRectOf(ToEdges(WorkArea(screen_rect_)), true));
}

// --- the tick --------------------------------------------------------------------------

bool GuiWindow::StepAnimations() {
  bool changed = false;
  auto toward = [&](int& level, int target) {
    if (level == target) return;
    // The step is an eighth of the gap plus one, so the level always reaches its target. Going
    // from 0 to 64, it reads 9, then 16, and so on.
    const int step = std::abs(target - level) / 8 + 1;
    level = level < target ? std::min(target, level + step) : std::max(target, level - step);
    changed = true;
  };
  // The state before this step decides the branch below. The tick that finishes opening is
  // therefore still painted, and the hover fade and reflection only start on the following tick.
  const int opening = open_state_;
  if (open_state_ == 2) {
    const int cw = client_rect_.w, ch = client_rect_.h;
    // The size grows by a third of what remains plus 2, capped at the client size. When both sides
    // are full, the reveal starts from 0.
    animated_w_ = std::min(cw, animated_w_ + (cw - animated_w_) / 3 + 2);
    animated_h_ = std::min(ch, animated_h_ + (ch - animated_h_) / 3 + 2);
    if (animated_w_ >= cw && animated_h_ >= ch) {
      reveal_level_ = 0;
      open_state_ = 1;
    }
  } else if (open_state_ == 1) {
    if (reveal_level_ > 254) {
      open_state_ = 0;
      OnOpened();
      // A pointer that came to rest over the window while it opened hovers
      // what it is over now, so a click without another move still acts.
      if (std::exchange(move_missed_, false) && enabled_) OnMouseMove(mouse_x_, mouse_y_);
    } else {
      // The reveal grows by a quarter plus 8 each tick: 0, 8, 18, 30, and so on, capped at 255.
      reveal_level_ = std::min(255, reveal_level_ + reveal_level_ / 4 + 8);
    }
  }
  if (opening == 0) {
    // The fade rises 32 per tick while the cursor is inside an enabled window, and falls 24 per
    // tick otherwise, clamped to 0..255.
    const int fade = enabled_ && cursor_inside_ ? std::min(255, fade_level_ + 32) : std::max(0, fade_level_ - 24);
    if (fade != fade_level_) fade_level_ = fade, changed = true;
    if (reflection_ && reflection_height_ < 64) {
      reflection_height_ = std::min(64, reflection_height_ + (64 - reflection_height_) / 4 + 1);
      changed = true;
    } else if (!reflection_ && reflection_height_ > 0) {
      // Shrinking steps by the gap from 64, not from 0. Starting at 64, it goes 63, 62, and so on,
      // slowly at first and faster as it drops.
      reflection_height_ = std::max(0, reflection_height_ - ((64 - reflection_height_) / 4 + 1));
      changed = true;
    }
  } else {
    changed = true;  // every frame of the opening is painted
  }
  toward(glow_level_, glow_target_);
  toward(tint_level_, tint_target_);
  return changed;
}

bool GuiWindow::AnimationsSettled() const {
  // These targets and limits mirror StepAnimations. If they differ, NextChangeUs either stops the
  // tick before the animation ends or asks for ticks forever.
  const int fade_target = enabled_ && cursor_inside_ ? 255 : 0;
  const bool reflection_settled = reflection_ ? reflection_height_ >= 64 : reflection_height_ <= 0;
  return open_state_ == 0 && fade_level_ == fade_target && reflection_settled && glow_level_ == glow_target_ &&
         tint_level_ == tint_target_;
}

int64_t GuiWindow::NextChangeUs() const {
  // A hidden window never asks for a tick. Its widgets are not consulted either.
  if (!IsVisible()) return kNoChangeUs;
  if (dirty_ || !AnimationsSettled()) return GuiTickAfter(1);
  return WidgetsNextChangeUs();
}

void GuiWindow::Tick(bool visible) {
  // Hidden windows skip animations and widget ticks entirely. Present runs only when the
  // animations, a widget or an earlier change left the window dirty.
  if (!visible) return;
  if (StepAnimations()) dirty_ = true;
  if (TickWidgets()) dirty_ = true;
  if (dirty_) Present();
}

}  // namespace lyravox
