/*
 * Shows menus as pop-up windows that hold the mouse capture and take the keyboard through a
 * session, running a nested UI loop until a command is chosen or every menu closes. A MenuSession
 * is shared by its root popups (one for ShowMenu, up to four for ShowMenuBar) and their submenus;
 * it holds the chosen command, the saved key interceptor and the running loop. Each MenuPopup owns
 * at most one child submenu. Callers construct, Open, then run the loop; Choose records the
 * command and closes all, and the last Close restores the keys and quits the loop.
 */
#include "gui/menu_popup.h"

#include <algorithm>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/shading.h"
#include "gui/window_canvas.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

// The window reaches 11 pixels left and right of the content, 18 above and below.
constexpr int kSideX = 11, kSideY = 18, kTitleBand = 18, kRestMs = 500, kCloseSubmenu = -2;

// The popup that ShowMenu or ShowMenuBar is running; each saves the outer value and puts it back,
// so nested menus stack.
MenuPopup*& Active() {
  static MenuPopup* active = nullptr;
  return active;
}

// The content's colour: a dark body is lifted, a light one lowered, so the
// items read on it.
uint32_t MenuColour(uint32_t body) {
  // Example: body 0x202020 has m 32, below 96, so each channel gains (128-32)/2 = 48, giving
  // 0x505050; body 0xC0C0C0 has m 192, so each loses (192-64)/2 = 64, giving 0x808080. The top
  // byte stays 0.
  const int m = static_cast<int>(std::max({RedOf(body), GreenOf(body), BlueOf(body)}));
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((body >> shift) & 0xFF);
    out |= ClampByte(m < 96 ? c + (128 - m) / 2 : c - (m - 64) / 2) << shift;
  }
  return out;
}

// The submenu arrow: a white triangle drawn at 80 x 80 and halved three times.
Surface& Arrow() {
  static Surface arrow = [] {
    Surface s;
    s.Create(80, 80, true);
    s.FillRaw(0);
    for (int y = 16; y < 64; ++y) {
      // Each row runs from x 24 to reach: 24 (empty) at y 16 and 63, widening to 54 at y 39 and
      // 40, so the filled rows form a triangle pointing right.
      const int reach = 24 + (y < 40 ? y - 16 : 63 - y) * 32 / 24;
      for (int x = 24; x < reach; ++x) s.Row(y)[x] = 0xFFFFFFFFu;
    }
    s.Halve();
    s.Halve();
    s.Halve();
    s.SetAlphaFlag(true);
    return s;
  }();
  return arrow;
}

}  // namespace

void MenuSession::CloseAll() {
  for (MenuPopup* root : roots) root->Close();
  if (loop) loop->Quit();
}

bool MenuSession::Key(uint32_t key) {
  // The innermost open menu under the root whose item is hovered (or the first).
  MenuPopup* root = nullptr;
  // The first open root is taken, and a later open root replaces it only while one of its items is
  // hovered.
  for (MenuPopup* r : roots) {
    if (r->open() && (!root || r->hovered() >= 0)) root = r;
  }
  if (!root) return false;
  MenuPopup* inner = root;
  while (inner->submenu() && inner->submenu()->open()) inner = inner->submenu();
  inner->OnMenuKey(key);
  return true;
}

ScreenPoint SubmenuOrigin(const ScreenRect& parent, int item_top, int sub_width, const ScreenRect& monitor) {
  // A panel shows 3 pixels of glass beside its content.
  constexpr int kGlass = 3, kOverlap = 2;
  // The submenu's content sits 4 pixels right of the parent's content (two 3-pixel glass edges
  // less the 2-pixel overlap), or that far left; e.g. parent x 100 and w 120 give right_x 224. The
  // right is used unless only the left has room, and the y puts the submenu's first item level
  // with the item that opens it.
  const int right_x = parent.x + parent.w + kGlass - kOverlap + kGlass;
  const int left_x = parent.x - kGlass + kOverlap - kGlass - sub_width;
  const bool room_right = right_x + sub_width + kGlass <= monitor.x + monitor.w;
  const bool room_left = left_x - kGlass >= monitor.x;
  return {room_right || !room_left ? right_x : left_x, parent.y + item_top - Menu::kPadding};
}

MenuPopup::MenuPopup(Menu& menu, MenuPopup* parent, GuiObject* owner, MenuSession* session)
    : GuiObject(WindowKind::kPopup),
      menu_(menu),
      parent_(parent),
      owner_(owner),
      session_(session ? session : parent ? parent->session_ : &own_session_) {
  // Only roots join the session's list; submenus are reached through each root's child_ chain.
  if (!parent) session_->roots.push_back(this);
  // Tests wait for an open menu by its snapshot; a submenu is told apart.
  snapshot_name = parent ? "submenu" : "menu";
}

MenuPopup::~MenuPopup() {
  Close();  // gives the keyboard back if this was the session's last open menu
  child_.reset();
  std::erase(session_->roots, this);
  if (Active() == this) Active() = nullptr;
}

ScreenRect MenuPopup::ContentRect() const {
  return {screen_rect_.x + kSideX, screen_rect_.y + Top(), menu_.Width(), menu_.Height()};
}

void MenuPopup::Open(int x, int y) {
  if (!native_) CreateNative(owner_);
  const int w = menu_.Width(), h = menu_.Height(), band = Top() - kSideY;
  // The visible panel stays on the monitor; the window has 8 pixels of shadow
  // around it. A title takes a band of its own above the items.
  const ScreenRect visible = KeepOnMonitor({x - 3, y - 10 - band, w + 6, h + 20 + band});
  // Unless KeepOnMonitor shifts it, the content's corner lands at (x, y): the window's x is x - 3
  // - 8 = x - kSideX and its y is y - 10 - band - 8 = y - Top(), the offsets client_rect_ and
  // ContentRect use.
  screen_rect_ = {visible.x - 8, visible.y - 8, visible.w + 16, visible.h + 16};
  client_rect_ = {kSideX, Top(), w, h};
  native_->SetGeometry(screen_rect_);
  open_ = true;
  // Only a root resets the answer, so after Open the session returns -1 unless Choose runs.
  if (!parent_) session_->chosen = -1;
  // The first menu of a session to open saves the current key interceptor and sends keys to
  // MenuSession::Key; Close puts it back when the last menu closes.
  if (!session_->has_keyboard) {
    session_->has_keyboard = true;
    session_->previous_interceptor = CurrentKeyInterceptor();
    MenuSession* session = session_;
    SetKeyInterceptor([session](uint32_t key) { return session->Key(key); });
  }
  hovered_ = pressed_ = scheduled_ = -1;
  // fade_in_ falls by a quarter plus one per Tick: 255, 191, 143, 107 and on, reaching 0 after 16
  // ticks.
  fade_in_ = 255;
  fade_ = 0;
  Show(false);
  native_->SetCapture(true);  // a press anywhere comes here first
}

void MenuPopup::Close() {
  // Any child is closed first, even when this menu is already closed.
  CloseSubmenu();
  if (!open_) return;
  open_ = false;
  if (native_) {
    native_->SetCapture(false);
    native_->Hide();
  }
  // The submenu held the capture; its open parent takes it back.
  if (parent_ && parent_->open_ && parent_->native_) parent_->native_->SetCapture(true);
  // The session ends when none of its menus is open any more.
  bool any = false;
  // The session ends only when no root is open; a root's Close has already closed its submenus.
  for (MenuPopup* root : session_->roots) any |= root->open_;
  if (!any && session_->has_keyboard) {
    session_->has_keyboard = false;
    SetKeyInterceptor(std::move(session_->previous_interceptor));
  }
  if (!any && session_->loop) session_->loop->Quit();
}

int MenuPopup::RunModal() {
  NestedUiLoop loop;
  session_->loop = &loop;
  // The loop runs only if the menu is still open; the result is the session's chosen command.
  if (open_) loop.Run();
  session_->loop = nullptr;
  return session_->chosen;
}

void MenuPopup::OpenSubmenu(int item) {
  CloseSubmenu();
  Menu* sub = menu_.ItemAt(static_cast<size_t>(item)).submenu;
  if (!sub) return;
  child_ = std::make_unique<MenuPopup>(*sub, this, owner_, session_);
  child_item_ = item;
  const ScreenRect c = ContentRect();
  // The parent lets go of the capture so the child's Open can take it.
  if (native_) native_->SetCapture(false);
  const ScreenPoint at = SubmenuOrigin(c, menu_.ItemTop(static_cast<size_t>(item)), sub->Width(), MonitorRect(c));
  child_->Open(at.x, at.y);
}

void MenuPopup::CloseSubmenu() {
  if (!child_) return;
  child_->Close();
  child_.reset();
  child_item_ = -1;
  if (open_ && native_) native_->SetCapture(true);
}

void MenuPopup::Choose(int command) {
  session_->chosen = command;
  session_->CloseAll();
}

void MenuPopup::SetHovered(int item) {
  if (item == hovered_) return;
  hovered_ = item;
  dirty_ = true;
  // Submenus follow the hover: another open one is replaced at once, an item
  // without one closes the open one after a rest.
  const bool has_sub = item >= 0 && menu_.ItemAt(static_cast<size_t>(item)).submenu;
  // scheduled_ holds an item to open after a rest, kCloseSubmenu to close the open child after
  // one, or -1; Tick acts on it once kRestMs has passed since rest_since_ms_.
  if (has_sub && child_ && child_item_ != item) {
    OpenSubmenu(item);
    scheduled_ = -1;
  } else if (has_sub && !child_) {
    scheduled_ = item;
  } else if (!has_sub && child_) {
    scheduled_ = kCloseSubmenu;
  } else {
    scheduled_ = -1;
  }
}

void MenuPopup::StepHover(int direction) {
  const int n = static_cast<int>(menu_.ItemCount());
  int i = hovered_;
  for (int tries = 0; tries < n; ++tries) {
    // Wraps around and skips separators: with 4 items, hovered 3 and direction 1 give 0, and with
    // nothing hovered down starts at 0 and up at 3. If only separators are found in n tries, the
    // hover is left as it was.
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (!menu_.ItemAt(static_cast<size_t>(i)).separator()) {
      // Restarting the rest clock lets a scheduled submenu open 500 ms after the last key.
      rest_since_ms_ = GuiClock().NowMs();
      SetHovered(i);
      WakeGuiTick();
      return;
    }
  }
}

void MenuPopup::OnMenuKey(uint32_t key) {
  constexpr uint32_t kEnter = 13, kEscape = 27, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
  const Menu::Item* item = hovered_ >= 0 ? &menu_.ItemAt(static_cast<size_t>(hovered_)) : nullptr;
  switch (key) {
    case kUp: StepHover(-1); break;
    case kDown: StepHover(1); break;
    case kRight:
    case kEnter:
      // Right or Enter on a submenu item opens it at once, cancelling the timer, and steps the
      // submenu's hover; Enter on an enabled plain item chooses it.
      if (item && item->submenu) {
        scheduled_ = -1;
        if (child_item_ != hovered_) OpenSubmenu(hovered_);
        if (child_) child_->StepHover(1);
      } else if (key == kEnter && item && item->enabled) {
        Choose(item->command);
      }
      break;
    case kLeft:
    case kEscape:
      // Left and Escape close this submenu back to its parent; on a root only Escape ends the
      // session.
      if (parent_) parent_->CloseSubmenu();
      else if (key == kEscape) session_->CloseAll();
      break;
    default: break;
  }
}

void MenuPopup::OnNativeMouse(const MouseInput& in) {
  // The grab sends everything to one menu: hand it to the deepest open menu
  // under the cursor; a press outside all of them ends the menu.
  MenuPopup* target = nullptr;
  // Roots in order, then each chain from outside in: the last hit wins, so a submenu overlapping
  // its parent gets the event.
  for (MenuPopup* root : session_->roots) {
    for (MenuPopup* m = root; m && m->open_; m = m->child_.get()) {
      if (m->screen_rect_.Contains(in.screen_x, in.screen_y)) target = m;
    }
  }
  if (!target) {
    // Moves and releases outside every menu are dropped; a press closes all.
    if (in.action == MouseAction::kPress) session_->CloseAll();
    return;
  }
  target->Mouse(in);
}

void MenuPopup::Mouse(const MouseInput& in) {
  const int x = in.screen_x - screen_rect_.x, y = in.screen_y - screen_rect_.y;
  mouse_x_ = x, mouse_y_ = y;
  // inside_ means more than 10 pixels from every window edge; it drives the content fade in Tick.
  const bool inside = x >= 10 && y >= 10 && x < screen_rect_.w - 10 && y < screen_rect_.h - 10;
  if (inside != inside_) inside_ = inside, dirty_ = true;
  int item = -1;
  // Only the content columns hit items, and a separator counts as no item.
  if (x >= kSideX && x < kSideX + menu_.Width()) item = menu_.ItemAtY(y - Top());
  if (item >= 0 && menu_.ItemAt(static_cast<size_t>(item)).separator()) item = -1;
  switch (in.action) {
    case MouseAction::kMove:
      rest_since_ms_ = GuiClock().NowMs();
      SetHovered(item);
      break;
    case MouseAction::kPress:
      if (in.button != MouseButton::kLeft) break;
      button_down_ = true;
      pressed_ = item;
      dirty_ = true;
      // A press on a submenu item opens it at once instead of after the rest.
      if (item >= 0 && menu_.ItemAt(static_cast<size_t>(item)).submenu && child_item_ != item) OpenSubmenu(item);
      break;
    case MouseAction::kRelease: {
      if (in.button != MouseButton::kLeft) break;
      button_down_ = false;
      dirty_ = true;
      const int pressed = pressed_;
      pressed_ = -1;
      // A release chooses only over the item it was pressed on, and only while that item is
      // hovered.
      if (item < 0 || item != pressed || item != hovered_) break;
      const Menu::Item& chosen = menu_.ItemAt(static_cast<size_t>(item));
      if (chosen.enabled && !chosen.submenu) {
        // Choosing closes every menu of the session, and a submenu is deleted
        // with its parent's close: nothing of this one may be touched after.
        Choose(chosen.command);
        return;
      }
      break;
    }
    default: break;
  }
  if (dirty_) WakeGuiTick();
}

void MenuPopup::Tick(bool visible) {
  if (!visible || !open_) return;
  if (fade_in_ > 0) fade_in_ = std::max(0, fade_in_ - (fade_in_ / 4 + 1)), dirty_ = true;
  // fade_ moves toward 255 while inside_ and toward 0 outside, by an eighth of the gap plus one: 0
  // becomes 32 on the first step.
  const int fade = inside_ ? std::min(255, fade_ + (255 - fade_) / 8 + 1) : std::max(0, fade_ - (fade_ / 8 + 1));
  if (fade != fade_) fade_ = fade, dirty_ = true;
  // A scheduled open goes ahead only if its item is still hovered after the rest.
  if (scheduled_ != -1 && GuiClock().NowMs() - rest_since_ms_ >= kRestMs) {
    const int what = scheduled_;
    scheduled_ = -1;
    if (what == kCloseSubmenu) CloseSubmenu();
    else if (what == hovered_) OpenSubmenu(what);
    dirty_ = true;
  }
  if (dirty_) Present();
}

void MenuPopup::Paint(Surface& canvas) {
  const int w = screen_rect_.w, h = screen_rect_.h;
  const Options& o = TheOptions();
  canvas.SelectRegion(0, 0, w, h);
  // The glass: nine slices with 20-pixel corners and 1-pixel middles.
  Surface& glass = MenuGlassImage();
  const int gw = glass.Width(), gh = glass.Height(), cx = gw / 2, cy = gh / 2;
  auto piece = [&](int sx, int sy, int sw, int sh, int dx, int dy) {
    glass.SelectRegion(sx, sy, sw, sh);
    canvas.Blit(glass, dx, dy, true);
  };
  // Edges first: 1-pixel columns from the top and bottom halves repeat along the width, 1-pixel
  // rows from the left and right halves down the sides; the corners go on last.
  for (int x = cx; x < w - cx; ++x) {
    piece(cx, 0, 1, cy, x, 0);
    piece(cx, cy, 1, cy, x, h - cy);
  }
  for (int y = cy; y < h - cy; ++y) {
    piece(0, cy, cx, 1, 0, y);
    piece(cx, cy, cx, 1, w - cx, y);
  }
  // The middle is the centre pixel repeated: one fill.
  canvas.SelectRegion(cx, cy, w - 2 * cx, h - 2 * cy);
  canvas.FillRaw(glass.Pixel(cx, cy));
  canvas.SelectRegion(0, 0, w, h);
  piece(0, 0, cx, cy, 0, 0);
  piece(cx, 0, cx, cy, w - cx, 0);
  piece(0, cy, cx, cy, 0, h - cy);
  piece(cx, cy, cx, cy, w - cx, h - cy);
  glass.SelectAll();

  const int x0 = kSideX, y0 = Top(), cw = menu_.Width(), ch = menu_.Height();
  if (!menu_.title().empty()) {
    // The title sits on the glass above the items.
    canvas.SetPen(0xFF000000u | AddRgb(MenuColour(o.color_body), 0x90));
    // The title is centred in the kTitleBand rows that end 2 pixels above the content.
    canvas.DrawText(UiFont(), menu_.title(), x0, y0 - kTitleBand - 2, cw, kTitleBand,
                    kTextCentre | kTextVCentre | kTextSingleLine | kTextEndEllipsis);
  }
  canvas.SetPen(0xA5FFFFFFu);
  canvas.HLine(x0, x0 + cw - 1, y0 - 1);
  canvas.HLine(x0, x0 + cw - 1, y0 + ch);
  const uint32_t colour = MenuColour(o.color_body);
  canvas.SetPen(0xFF000000u | colour);
  canvas.FillRect(x0, y0, cw, ch);

  int top = y0 + Menu::kPadding;
  for (size_t i = 0; i < menu_.ItemCount(); ++i) {
    const Menu::Item& item = menu_.ItemAt(i);
    if (item.separator()) {
      canvas.SetPen(0x10000000u);
      canvas.HLine(x0, x0 + cw - 1, top + 2);
      canvas.SetPen(0x30FFFFFFu);
      canvas.HLine(x0, x0 + cw - 1, top + 3);
      top += Menu::kSeparatorHeight;
      continue;
    }
    const bool hovered = static_cast<int>(i) == hovered_;
    // Text is the body colour lifted by 0x70, by only 0x18 when disabled, and the hover or click
    // colour on the hovered item.
    uint32_t text = AddRgb(colour, 0x70);
    if (!item.enabled) text = AddRgb(colour, 0x18);
    else if (hovered) text = (button_down_ ? o.color_click : o.color_hover) & 0xFFFFFFu;
    if (hovered) PeakBand(canvas, x0, top, cw, Menu::kItemHeight, o.color_hover, 0x40);
    if (item.icon_sheet) {
      item.icon_sheet->SelectRegion(item.icon_cell.x, item.icon_cell.y, item.icon_cell.w, item.icon_cell.h);
      canvas.Blit(*item.icon_sheet, x0 + 6, top + (Menu::kItemHeight - item.icon_cell.h) / 2);
      item.icon_sheet->SelectAll();
    }
    if (item.submenu) canvas.BlitAlpha(Arrow(), x0 + cw - 10 - Arrow().Width() / 2, top + 4, 128);
    canvas.SetPen(0xFF000000u | text);
    canvas.DrawText(UiFont(), item.text, x0 + 6 + menu_.IconColumn(), top, cw - 12 - menu_.IconColumn(),
                    Menu::kItemHeight, kTextVCentre | kTextSingleLine | kTextNoPrefix);
    top += Menu::kItemHeight;
  }
  canvas.SelectRegion(x0, y0, cw, ch);
  // The content's alpha goes from 240 with the cursor away (fade_ 0) to 255 over the panel (255 /
  // 16 = 15).
  canvas.SetAlphaRaw(static_cast<uint8_t>(240 + fade_ / 16));
  canvas.SelectRegion(0, 0, w, h);
  if (fade_in_ > 0) canvas.FadeAlpha(0, 0, w, h, fade_in_);
  canvas.Premultiply();
}

void MenuPopup::Present() {
  dirty_ = false;
  if (!native_ || screen_rect_.w < 1) return;
  Surface& canvas = WindowCanvas(this, screen_rect_.w, screen_rect_.h);
  Paint(canvas);
  PresentCanvas(canvas, screen_rect_.w, screen_rect_.h);
}

int ShowMenu(GuiObject* owner, Menu& menu, int x, int y) {
  int command;
  {
    // The popup and its submenus are destroyed at the end of this block, before the owner is
    // activated below.
    MenuPopup popup(menu, nullptr, owner);
    MenuPopup* outer = Active();
    Active() = &popup;
    popup.Open(x, y);
    command = popup.RunModal();
    Active() = outer;
  }
  // The menu windows are gone now: the owner gets the focus back.
  if (owner && owner->native()) owner->native()->Activate();
  return command;
}

int ShowMenuBar(GuiObject* owner, std::vector<Menu*> menus, int x, int y) {
  // No menus give -1 with nothing shown; more than four are cut to four.
  if (menus.empty()) return -1;
  if (menus.size() > 4) menus.resize(4);
  auto* asker = dynamic_cast<GuiWindow*>(owner);
  // A GuiWindow owner is dimmed while the bar is open.
  if (asker) asker->SetDimmed(true);
  int command;
  {
    MenuSession session;
    std::vector<std::unique_ptr<MenuPopup>> popups;
    // Side by side: each panel starts where the one before it ends.
    int left = x;
    for (Menu* menu : menus) {
      popups.push_back(std::make_unique<MenuPopup>(*menu, nullptr, owner, &session));
      popups.back()->Open(left, y);
      // The next panel opens 6 pixels right of this one's content: x 10 and width 100 give 116.
      left = popups.back()->ContentRect().x + menu->Width() + 6;
    }
    MenuPopup* outer = Active();
    Active() = popups.front().get();
    NestedUiLoop loop;
    session.loop = &loop;
    // The loop ends when the last panel closes, through a choice, Escape or a press outside them
    // all.
    loop.Run();
    session.loop = nullptr;
    Active() = outer;
    command = session.chosen;
  }
  if (asker) asker->SetDimmed(false);
  if (owner && owner->native()) owner->native()->Activate();
  return command;
}

MenuPopup* ActiveMenu() { return Active(); }

}  // namespace lyravox
