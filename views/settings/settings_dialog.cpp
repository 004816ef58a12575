// SettingsDialog's frame: the window, the tab column with the build line, the
// page fade, and the input that the pages share (hover, press, wheel, keys).
// The pages' own layouts, clicks and faces are in the *_page.cpp files.
#include "views/settings/settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "config/file_associations.h"
#include "config/global_keys.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/check_row.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/shading.h"
#include "io/version.h"
#include "online/online_settings.h"
#include "platform/text/encoding.h"
#include "platform/ui/native_window.h"
#include "views/settings/association_queue.h"
#include "views/settings/data_folder_dialog.h"

namespace lyravox {

namespace {

// One caption per page, in page index order; the tab strip is built from them.
const char16_t* const kTabCaptions[SettingsDialog::kPageCount] = {u"常规设定", u"全局键盘", u"文件关联", u"色彩主题"};

// The build line is set smaller than the user-interface font, so that it fits
// the tab column.
const Font& SmallFont() {
  // Built once, on the first call.
  static const Font font = [] {
    Font f;
    f.Create(u"Microsoft YaHei", 12);
    return f;
  }();
  return font;
}

}  // namespace

// --- colours ------------------------------------------------------------------------------

void HslOfColour(uint32_t argb, int* hue, int* saturation, int* lightness) {
  // Channels are taken as fractions of 255 and the alpha byte is ignored; all three results are
  // scaled to 0..100. Pure red (FF, 00, 00): hi 1, lo 0, l 0.5, d 1, s = 1 / (1 + 0) = 1, h 0, so
  // hue 0, saturation 100, lightness 50.
  const double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double l = (hi + lo) / 2, d = hi - lo;
  double h = 0, s = 0;
  if (d > 1e-9) {
    s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    // Adding 6 when green is below blue keeps the red sector's hue from going negative.
    if (hi == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (hi == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  *hue = static_cast<int>(std::lround(h * 100)) % 101;
  *saturation = static_cast<int>(std::lround(s * 100));
  *lightness = static_cast<int>(std::lround(l * 100));
}

// Turns the 0..100 values of HslOfColour back into an opaque colour; out-of-range inputs are
// clamped first. Hue 0, saturation 100, lightness 50: q = 1, p = 0; red reads t = 1/3, which gives
// q = 1; green reads t = 0, which gives 0; blue reads t = -1/3, wrapped to 2/3, which gives p = 0;
// the result is FF, 00, 00.
uint32_t ColourOfHsl(int hue, int saturation, int lightness) {
  const double h = std::clamp(hue, 0, 100) / 100.0, s = std::clamp(saturation, 0, 100) / 100.0,
               l = std::clamp(lightness, 0, 100) / 100.0;
  auto channel = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  // With no saturation all three channels equal the lightness: a grey.
  double r = l, g = l, b = l;
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    r = channel(p, q, h + 1.0 / 3), g = channel(p, q, h), b = channel(p, q, h - 1.0 / 3);
  }
  // Rounds to the nearest step and keeps each channel within a byte.
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// --- the window ------------------------------------------------------------------------------

SettingsDialog::SettingsDialog()
    : keyboard_(&TheKeyboard()),
      associations_(&TheAssociations()),
      data_folder_(this, 0, 0, 170, 20, u"修改配置文件保存位置"),
      tabs_(this, 0, 0, kTabsW, kClientH, kTabH, kTabsTop,
            std::vector<std::u16string>(std::begin(kTabCaptions), std::end(kTabCaptions))),
      type_checked_(AssociationRows().size(), false),
      association_jobs_(std::make_unique<AssociationQueue>()) {
  data_folder_.name = "data_folder";
  tabs_.name = "tabs";
  tabs_.on_select = [this](int page) { SelectPage(page); };
  MakeGeneralRows();
  MakeSwatches();
  ShowPageWidgets();
  // By default the button opens the data-folder dialog owned by this window, outside the first
  // start; SetDataFolderHandler can replace the handler or clear it.
  data_folder_handler_ = [this] { RunDataFolderDialog(this, false); };
  data_folder_.on_click = [this] {
    if (data_folder_handler_) data_folder_handler_();
  };
}

// Ends a waiting row so that the global key grabs are resumed.
SettingsDialog::~SettingsDialog() { StopCapture(); }

void SettingsDialog::Create(GuiObject* owner) {
  SetFrameButtons(kButtonClose);
  snapshot_name = "settings";
  CreateCentred(owner, kClientW, kClientH);
  // The button is placed once the window exists, 14 pixels into the page area and 192 down.
  data_folder_.x = PageLeft() + 14, data_folder_.y = 192;
  Refresh();
}

void SettingsDialog::SetDataFolderHandler(std::function<void()> handler) {
  data_folder_handler_ = std::move(handler);
  // The button shows only on the general page, and only while a handler is set.
  data_folder_.visible = page_ == kGeneral && data_folder_handler_ != nullptr;
  dirty_ = true;
}

int SettingsDialog::PageLeft() const { return kTabsW + 12; }

void SettingsDialog::Refresh() {
  // The theme sliders start from the current body colour; on the associations page a read is
  // queued behind any pending changes, and Tick picks up its result.
  HslOfColour(TheOptions().color_body, &hsl_[0], &hsl_[1], &hsl_[2]);
  if (page_ == kAssociations) association_jobs_->PostRead(associations_);
  dirty_ = true;
}

void SettingsDialog::WaitForAssociations() { association_jobs_->Wait(); }

void SettingsDialog::SelectPage(int page) {
  // A page out of range, or the one already being faded to, changes nothing.
  if (page < 0 || page >= kPageCount || page == target_page_) return;
  target_page_ = page;
  tabs_.Select(page);
  StopCapture();
  // A press or slider drag begun on the old page must not carry over to the new one.
  pressed_ = -1, dragging_slider_ = -1;
  SetHover(-1);
  // Nothing of a page can be touched while it fades out.
  for (PageWidget& w : page_widgets_) {
    w.widget->Reset();
    w.widget->mouse_transparent = true;
  }
  // Wakes the tick, which carries out the fade and the page switch.
  WakeGuiTick();
}

void SettingsDialog::AddPageWidget(int page, int id, std::unique_ptr<ThreeStateWidget> widget) {
  widget->name = ItemName(page, id);
  // Later items are painted over earlier ones (a swatch's frame reaches over
  // its neighbour's edge), as the page lays them out.
  widget->RegisterOnTop(this);
  // Ownership of the widget passes to page_widgets_.
  page_widgets_.push_back({page, id, std::move(widget)});
}

void SettingsDialog::ShowPageWidgets() {
  for (PageWidget& w : page_widgets_) {
    w.widget->SetVisible(w.page == page_);
    // Widgets of the shown page stay transparent to the mouse until the fade has reached the
    // target page.
    w.widget->mouse_transparent = w.page != page_ || page_ != target_page_;
  }
}

void SettingsDialog::WidgetItems(int page, std::vector<Item>& items) const {
  for (const PageWidget& w : page_widgets_) {
    if (w.page != page) continue;
    const ThreeStateWidget& widget = *w.widget;
    items.push_back({w.id, widget.x, widget.y, widget.width, widget.height, true, &widget});
    // Greyed check rows are listed, but as disabled.
    if (const auto* row = dynamic_cast<const CheckRow*>(&widget)) items.back().enabled = !row->greyed;
  }
}

// Does nothing unless a row is waiting, so it can be called freely; resumes the global keys that
// ClickKeyboard paused.
void SettingsDialog::StopCapture() {
  if (capture_row_ < 0) return;
  capture_row_ = -1;
  blink_ = 0;
  PauseGlobalKeys(false);
  dirty_ = true;
}

void SettingsDialog::Changed() {
  ApplyOnlineSettings(TheOptions());
  // Options affect every window, so all of them repaint.
  for (GuiObject* object : GuiObjects()) object->SetDirty();
  WakeGuiTick();
}

void SettingsDialog::OnNativeActivate(bool active) {
  // Keys typed elsewhere are not for the waiting row, and the grabs come back.
  if (!active) StopCapture();
  GuiWindow::OnNativeActivate(active);
}

void SettingsDialog::OnClose() {
  StopCapture();
  Hide();
}

// --- the tick: fade and blink ------------------------------------------------------------------

int64_t SettingsDialog::NextChangeUs() const {
  // Pages fading, a key field blinking, association jobs to hear from: every tick.
  if (IsVisible() && (target_page_ != page_ || fade_ < 255 || capture_row_ >= 0 || association_jobs_->Busy()))
    return GuiTickAfter(1);
  return GuiWindow::NextChangeUs();
}

void SettingsDialog::Tick(bool visible) {
  // Refresh runs when the dialog becomes visible, so the pages show what holds now.
  if (visible && !was_visible_) Refresh();  // opened: the pages show what holds now
  was_visible_ = visible;
  if (!visible) StopCapture();  // hidden some other way (all windows hidden)
  // The worker's read is taken over here, on the user-interface thread, replacing every row's
  // check at once.
  if (auto checked = association_jobs_->TakeRead()) {
    type_checked_ = std::move(*checked);
    dirty_ = true;
  }
  if (visible) {
    if (target_page_ != page_) {
      // The fade falls by a quarter plus 8 each tick: 255, 184, 130, 90, 60, 37, 20, 7, then 0, so
      // eight ticks. Fading in mirrors it: 0, 8, 18, 30, 45 and so on, until the clamp at 255.
      fade_ -= (fade_ >> 2) + 8;
      if (fade_ <= 0) {
        fade_ = 0;
        // The pages swap only when the old one is fully veiled; fade_ then climbs back from zero.
        page_ = target_page_;
        data_folder_.visible = page_ == kGeneral && data_folder_handler_ != nullptr;
        ShowPageWidgets();
        if (page_ == kAssociations) Refresh();
        // The cursor may already stand on an item of the new page.
        if (cursor_inside()) {
          // Drawn items take their hover from DrawnItemAt; widgets hear of the cursor from
          // RouteMouseMove.
          SetHover(DrawnItemAt(mouse_x_, mouse_y_));
          RouteMouseMove(mouse_x_, mouse_y_);
        }
      }
      dirty_ = true;
    } else if (fade_ < 255) {
      fade_ = std::min(255, fade_ + (fade_ >> 2) + 8);
      dirty_ = true;
    }
    if (capture_row_ >= 0) {
      // blink_ runs from 0 to kBlinkTicks, then wraps to 0.
      blink_ = blink_ >= kBlinkTicks ? 0 : blink_ + 1;
      dirty_ = true;
    }
  }
  GuiWindow::Tick(visible);
}

// --- items -----------------------------------------------------------------------------------------

std::vector<SettingsDialog::Item> SettingsDialog::Items(int page) const {
  // An id out of range gives an empty list.
  std::vector<Item> items;
  switch (page) {
    case kGeneral: GeneralItems(items); break;
    case kKeyboard: KeyboardItems(items); break;
    case kAssociations: AssociationItems(items); break;
    case kTheme: ThemeItems(items); break;
    default: break;
  }
  return items;
}

int SettingsDialog::ItemAt(int x, int y) const {
  // Takes widget items into account as well, unlike DrawnItemAt.
  if (page_ != target_page_) return -1;  // nothing to touch while the pages change
  const int cx = x - client_rect_.x, cy = y - client_rect_.y;
  for (const Item& item : Items(page_)) {
    if (cx >= item.x && cy >= item.y && cx < item.x + item.w && cy < item.y + item.h) return item.id;
  }
  return -1;
}

int SettingsDialog::DrawnItemAt(int x, int y) const {
  if (page_ != target_page_) return -1;
  const int cx = x - client_rect_.x, cy = y - client_rect_.y;
  for (const Item& item : Items(page_)) {
    // Widgets take their own mouse input, so only drawn items are hit here.
    if (item.widget) continue;
    if (cx >= item.x && cy >= item.y && cx < item.x + item.w && cy < item.y + item.h) return item.id;
  }
  return -1;
}

// Hover of a drawn item first; otherwise the first widget of the page that is not idle.
int SettingsDialog::hover_item() const {
  if (hover_ >= 0) return hover_;
  for (const PageWidget& w : page_widgets_) {
    if (w.page == page_ && w.widget->state != ThreeStateWidget::kIdle) return w.id;
  }
  return -1;
}

int SettingsDialog::pressed_item() const {
  if (pressed_ >= 0) return pressed_;
  for (const PageWidget& w : page_widgets_) {
    if (w.page == page_ && w.widget->state == ThreeStateWidget::kPressed) return w.id;
  }
  return -1;
}

// An id not on the current page gives (-1, -1).
ScreenPoint SettingsDialog::ItemCentre(int id) const {
  for (const Item& item : Items(page_)) {
    if (item.id == id) return {client_rect_.x + item.x + item.w / 2, client_rect_.y + item.y + item.h / 2};
  }
  return {-1, -1};
}

bool SettingsDialog::ItemEnabled(int id) const {
  for (const Item& item : Items(page_)) {
    if (item.id == id) return item.enabled;
  }
  return false;
}

int SettingsDialog::TabAt(int x, int y) const {
  return tabs_.TabAt(x - client_rect_.x - tabs_.x, y - client_rect_.y - tabs_.y);
}

// Names used for snapshots and part descriptions. Within a page each range is told by its lower
// bound alone, tested from the later base to the earlier one.
std::string SettingsDialog::ItemName(int page, int item) {
  auto numbered = [](const char* name, int n) { return std::string(name) + "." + std::to_string(n); };
  switch (page) {
    case kGeneral: return numbered("general.row", item);
    case kKeyboard:
      if (item == kItemMediaGroup) return "keyboard.media_group";
      if (item == kItemHotkeyGroup) return "keyboard.hotkey_group";
      if (item >= kItemHotkeyReset) return numbered("keyboard.hotkey_reset", item - kItemHotkeyReset);
      if (item >= kItemHotkeyField) return numbered("keyboard.hotkey_field", item - kItemHotkeyField);
      if (item >= kItemHotkeyCheck) return numbered("keyboard.hotkey_check", item - kItemHotkeyCheck);
      return numbered("keyboard.media_key", item - kItemMediaKey);
    case kAssociations:
      if (item == kItemAllTypes) return "associations.all";
      if (item >= kItemTypeRow) return numbered("associations.type", item - kItemTypeRow);
      return numbered("associations.group", item - kItemGroup);
    case kTheme:
      if (item >= kItemFocusSwatch) return numbered("theme.focus", item - kItemFocusSwatch);
      if (item >= kItemHintSwatch) return numbered("theme.hint", item - kItemHintSwatch);
      if (item >= kItemSlider) return numbered("theme.slider", item - kItemSlider);
      return numbered("theme.body", item - kItemBodySwatch);
    default: return numbered("item", item);
  }
}

void SettingsDialog::DescribeParts(std::vector<WindowPart>& parts) const {
  GuiWindow::DescribeParts(parts);
  const int cx = client_rect_.x, cy = client_rect_.y;
  for (const Item& item : Items(page_)) {
    if (item.widget) continue;  // a widget names itself
    // The part state is 2 when pressed, 1 when hovered, 0 otherwise.
    const int state = item.id == pressed_ ? 2 : item.id == hover_ ? 1 : 0;
    parts.push_back({ItemName(page_, item.id), {cx + item.x, cy + item.y, item.w, item.h}, state, item.enabled});
  }
}

void SettingsDialog::DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const {
  GuiWindow::DescribeState(values);
  values.emplace_back("page", page_);
  values.emplace_back("target_page", target_page_);
  values.emplace_back("page_fade", fade_);
  values.emplace_back("capture_row", capture_row_);
}

std::u16string SettingsDialog::BuildLine() {
  // The version, and the day it was built as a Chinese reader writes a date.
  const std::string stamp = BuildStamp();  // MM/DD/YYYY hh:mm:ss
  // The month, day and year fields of MM/DD/YYYY become YYYY-MM-DD; a stamp shorter than ten
  // characters is shown as it is.
  const std::string day = stamp.size() >= 10 ? stamp.substr(6, 4) + "-" + stamp.substr(0, 2) + "-" + stamp.substr(3, 2) : stamp;
  return u"版本 " + Utf8ToUtf16(ProgramVersion()) + u"\n构建于 " + Utf8ToUtf16(day);
}

// --- input -------------------------------------------------------------------------------------------

void SettingsDialog::SetHover(int item) {
  if (item == hover_) return;
  hover_ = item;
  dirty_ = true;
}

bool SettingsDialog::OnMouseMove(int x, int y) {
  bool repaint = GuiWindow::OnMouseMove(x, y);
  // A slider drag takes every move until the button is released, hovering or not.
  if (dragging_slider_ >= 0) {
    SetSlider(dragging_slider_, x - SliderOrigin(dragging_slider_).x);
    return true;
  }
  // While an item is pressed its hover stays fixed; a disabled window hovers nothing.
  if (pressed_ < 0) SetHover(enabled() ? DrawnItemAt(x, y) : -1);
  return repaint || dirty_;
}

bool SettingsDialog::OnLeftDown() {
  const int item = DrawnItemAt(mouse_x_, mouse_y_);
  if (item >= 0) {
    // A disabled item swallows the click without being pressed.
    if (!ItemEnabled(item)) return true;
    pressed_ = item;
    // The first three slider ids start a drag, and the value jumps to the pressed point at once.
    if (page_ == kTheme && item >= kItemSlider && item < kItemSlider + 3) {
      dragging_slider_ = item - kItemSlider;
      SetSlider(dragging_slider_, mouse_x_ - SliderOrigin(dragging_slider_).x);
    }
    dirty_ = true;
    return true;
  }
  return GuiWindow::OnLeftDown();
}

bool SettingsDialog::OnLeftUp() {
  // Releases that began on a widget or on empty space go to the base window.
  if (pressed_ < 0) return GuiWindow::OnLeftUp();
  const int item = pressed_;
  pressed_ = -1;
  if (dragging_slider_ >= 0) {
    dragging_slider_ = -1;
  } else if (DrawnItemAt(mouse_x_, mouse_y_) == item) {
    Click(item);  // a release elsewhere than on the pressed item does nothing
  }
  SetHover(DrawnItemAt(mouse_x_, mouse_y_));
  dirty_ = true;
  return true;
}

void SettingsDialog::OnWheel(int delta) {
  if (page_ != kTheme || hover_ < kItemSlider || hover_ >= kItemSlider + 3) return;
  // Parts of a notch (touchpads) add up to whole ones.
  if ((delta > 0) != (wheel_rest_ > 0)) wheel_rest_ = 0;
  wheel_rest_ += delta;
  // Three deltas of 40 add up to 120, which is one notch and moves the slider by 4; a delta of
  // -120 moves it by -4.
  const int notches = wheel_rest_ / 120;
  wheel_rest_ -= notches * 120;
  if (notches != 0) SetSlider(hover_ - kItemSlider, hsl_[hover_ - kItemSlider] + 4 * notches);
}

void SettingsDialog::OnMouseLeave() {
  GuiWindow::OnMouseLeave();
  if (pressed_ < 0) SetHover(-1);
}

void SettingsDialog::OnKeyDown(uint32_t key, uint32_t modifiers) {
  // Keys count only while a hotkey row waits for one.
  if (capture_row_ < 0 || !keyboard_) return;
  uint32_t held = 0;
  if (modifiers & kModShift) held |= kKeyShift;
  if (modifiers & kModCtrl) held |= kKeyCtrl;
  if (modifiers & kModAlt) held |= kKeyAlt;
  // The new key is grabbed at once: the key grabs follow the keyboard's changes.
  if (keyboard_->AssignHotkey(capture_row_, key, held) == HotkeyAssignment::kStillWaiting) return;
  StopCapture();
  Changed();
}

void SettingsDialog::Click(int item) {
  switch (page_) {
    case kGeneral: ClickGeneral(item); break;
    case kKeyboard: ClickKeyboard(item); break;
    case kAssociations: ClickAssociation(item); break;
    case kTheme: ClickTheme(item); break;
    default: break;
  }
}

// --- painting ------------------------------------------------------------------------------------------

void SettingsDialog::PaintContent(Surface& canvas) {
  GuiWindow::PaintContent(canvas);
  PaintBuildLine(canvas);
  // The tabs, the general page's rows and the theme's swatches are widgets.
  switch (page_) {
    case kKeyboard: PaintKeyboard(canvas); break;
    case kAssociations: PaintAssociations(canvas); break;
    case kTheme: PaintTheme(canvas); break;
    default: break;
  }
}

void SettingsDialog::PaintOverlay(Surface& canvas) {
  // The veil's alpha is 255 - fade_: at 184 it is 71, and fully opaque at zero.
  if (fade_ >= 255) return;
  // The page (and its button) under a veil of the body colour: the fade.
  const ScreenRect c = client_rect_;
  canvas.SetPen(static_cast<uint32_t>(255 - fade_) << 24 | (TheOptions().color_body & 0xFFFFFFu));
  // The veil covers everything right of the tab column, but not the tabs themselves.
  canvas.FillRect(c.x + kTabsW + 1, c.y + 2, c.w - kTabsW - 1, c.h - 4);
}

void SettingsDialog::PaintBuildLine(Surface& canvas) {
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  const ScreenRect c = client_rect_;
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x48));
  // Bottom-aligned in the tab column, so the two lines sit near its lower edge.
  canvas.DrawText(SmallFont(), BuildLine(), c.x + 10, c.y + c.h - 44, kTabsW - 14, 36,
                  kTextBottom | kTextWordBreak | kTextNoPrefix);
}

void SettingsDialog::PaintCheck(Surface& canvas, const Item& item, bool checked, const std::u16string& text) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const bool hovered = item.enabled && item.id == hover_;
  const bool pressed = item.enabled && item.id == pressed_;
  // The 11-pixel box is centred vertically in the row: 2 pixels down in a 16-pixel row.
  const int x = client_rect_.x + item.x, y = client_rect_.y + item.y + (item.h - 11) / 2;
  PaintCheckBox(canvas, x, y, checked, item.enabled, hovered, pressed);
  if (text.empty()) return;
  const uint32_t colour = !item.enabled ? AddRgb(body, 0x38) : hovered ? o.color_hover & 0xFFFFFFu : AddRgb(body, 0x90);
  canvas.SetPen(0xFF000000u | colour);
  // The text begins 17 pixels right of the box.
  canvas.DrawText(UiFont(), text, x + 17, client_rect_.y + item.y, item.w - 17, item.h,
                  kTextVCentre | kTextSingleLine | kTextNoPrefix);
}

}  // namespace lyravox
