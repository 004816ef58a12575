// The keyboard page ("全局键盘"): the media-key group with its seven keys, the
// hotkey group with a row per action (check box, key field, "RESET"), and the
// hint line for the item under the mouse. A click on a key field waits for
// the next key pressed in the dialog (SettingsDialog::OnKeyDown).
#include "config/global_keys.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/shading.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {

namespace {

// Page layout in client pixels, offset by PageLeft() horizontally: kMediaY is 10 + 18 = 28, so the
// media keys start right under the media group's check box.
constexpr int kTop = 10;
// Media keys go four to a row, 65 pixels apart, with rows 16 apart, so the seven keys take two
// rows: bits 0 to 3 on the first, 4 to 6 on the second.
constexpr int kMediaY = kTop + 18, kMediaStep = 65, kMediaRowStep = 16, kMediaPerRow = 4;
// The hotkey group sits below both media rows: 28 + 2 * 16 + 6 = 66, and its action rows start 20
// lower, at 86.
constexpr int kHotkeyGroupY = kMediaY + 2 * kMediaRowStep + 6;
constexpr int kRowsY = kHotkeyGroupY + 20, kRowH = 16;
constexpr int kNameW = 96, kFieldX = 100, kFieldW = 180, kResetX = 288, kResetW = 46;
constexpr int kHintY = 240;

// MENUICON cells of the media keys, by mask bit: play, stop, previous, next,
// mute, volume down, volume up.
constexpr int kMediaIcons[kMediaKeyCount] = {2, 4, 5, 6, 9, 8, 10};

// Indexed by mask bit, in the same order as kMediaIcons.
const char16_t* const kMediaHints[kMediaKeyCount] = {
    u"播放/暂停 (多媒体键盘)", u"停止 (多媒体键盘)",     u"上一首 (多媒体键盘)",  u"下一首 (多媒体键盘)",
    u"静音 (多媒体键盘)",      u"音量降低 (多媒体键盘)", u"音量增高 (多媒体键盘)"};

}  // namespace

// Hit rectangles of the page in page coordinates, used both for clicks and for painting. Bit 31 of
// each mask is the group's switch: the group boxes are enabled whenever there is a keyboard, the
// keys and action rows only while their group's bit 31 is set.
void SettingsDialog::KeyboardItems(std::vector<Item>& items) const {
  const int x0 = PageLeft();
  const bool media = keyboard_ && keyboard_->MediaBit(31);
  const bool hotkeys = keyboard_ && keyboard_->HotkeyBit(31);
  items.push_back({kItemMediaGroup, x0, kTop, 200, 16, keyboard_ != nullptr});
  for (int bit = 0; bit < kMediaKeyCount; ++bit) {
    // Column is bit % 4 and row is bit / 4; bit 5, for example, lands at x0 + 16 + 65 and y 28 +
    // 16 = 44.
    items.push_back({kItemMediaKey + bit, x0 + 16 + bit % kMediaPerRow * kMediaStep,
                     kMediaY + bit / kMediaPerRow * kMediaRowStep, 34, 16, media});
  }
  items.push_back({kItemHotkeyGroup, x0, kHotkeyGroupY, 200, 16, keyboard_ != nullptr});
  for (int id = 0; id < kHotkeyCount; ++id) {
    const int y = kRowsY + id * kRowH;
    items.push_back({kItemHotkeyCheck + id, x0 + 16, y, kNameW - 16, kRowH, hotkeys});
    items.push_back({kItemHotkeyField + id, x0 + kFieldX, y, kFieldW, kRowH - 1, hotkeys});
    // "RESET" only while the key is not its default.
    if (keyboard_ && !keyboard_->IsDefault(id)) items.push_back({kItemHotkeyReset + id, x0 + kResetX, y, kResetW, kRowH - 1, hotkeys});
  }
}

// Toggles the bit or resets the key behind the item, then falls through to Changed(); capture
// clicks and unknown ids return earlier and leave the options as they were.
void SettingsDialog::ClickKeyboard(int item) {
  if (!keyboard_) return;
  Keyboard& k = *keyboard_;
  if (item == kItemMediaGroup) {
    k.SetMediaBit(31, !k.MediaBit(31));
  } else if (item >= kItemMediaKey && item < kItemMediaKey + kMediaKeyCount) {
    k.SetMediaBit(item - kItemMediaKey, !k.MediaBit(item - kItemMediaKey));
  } else if (item == kItemHotkeyGroup) {
    k.SetHotkeyBit(31, !k.HotkeyBit(31));
    // Turning the group off ends a waiting row, so the global key grabs are not left paused.
    if (!k.HotkeyBit(31)) StopCapture();
  } else if (item >= kItemHotkeyCheck && item < kItemHotkeyCheck + kHotkeyCount) {
    k.SetHotkeyBit(item - kItemHotkeyCheck, !k.HotkeyBit(item - kItemHotkeyCheck));
  } else if (item >= kItemHotkeyField && item < kItemHotkeyField + kHotkeyCount) {
    // A second click on the waiting row gives up; the hotkey group must be on.
    const int row = item - kItemHotkeyField;
    if (capture_row_ == row) {
      StopCapture();
    } else if (k.HotkeyBit(31)) {
      // The key to be captured may be one of ours: the grabs pause meanwhile.
      if (capture_row_ < 0) PauseGlobalKeys(true);
      // blink_ restarts so the field is lit at once.
      capture_row_ = row;
      blink_ = 0;
    }
    // Waiting for a key changes no option, so only this window is repainted and Changed() is not
    // called.
    dirty_ = true;
    return;
  } else if (item >= kItemHotkeyReset && item < kItemHotkeyReset + kHotkeyCount) {
    // Resetting the row that is waiting also ends the wait, since its key is now settled.
    k.ResetHotkey(item - kItemHotkeyReset);
    if (capture_row_ == item - kItemHotkeyReset) StopCapture();
  } else {
    return;
  }
  Changed();
}

// Hint text for hover_, which only holds drawn items, so the general and theme widgets never reach
// it; any other page or no hovered item gives an empty line.
std::u16string SettingsDialog::HintLine() const {
  const int item = hover_;
  if (page_ != kKeyboard || item < 0) return {};
  if (item == kItemMediaGroup) return u"启用多媒体键盘媒体控制键";
  if (item >= kItemMediaKey && item < kItemMediaKey + kMediaKeyCount) return kMediaHints[item - kItemMediaKey];
  if (item == kItemHotkeyGroup) return u"启用全局键盘快捷控制键";
  if (item >= kItemHotkeyCheck && item < kItemHotkeyCheck + kHotkeyCount) return ActionName(item - kItemHotkeyCheck);
  if (item >= kItemHotkeyField && item < kItemHotkeyField + kHotkeyCount)
    return u"自定义键盘快捷键 (" + ActionName(item - kItemHotkeyField) + u")";
  if (item >= kItemHotkeyReset && item < kItemHotkeyReset + kHotkeyCount)
    return u"重置键盘快捷控制键 (" + ActionName(item - kItemHotkeyReset) + u")";
  return {};
}

// Painting walks the same item list as hit testing, so what is drawn and what takes clicks share
// one layout.
void SettingsDialog::PaintKeyboard(Surface& canvas) {
  if (!keyboard_) return;
  const Keyboard& k = *keyboard_;
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const int cx = client_rect_.x, cy = client_rect_.y;
  std::vector<Item> items;
  KeyboardItems(items);
  for (const Item& item : items) {
    const int id = item.id;
    const int x = cx + item.x, y = cy + item.y;
    // A disabled item never shows hover.
    const bool hovered = item.enabled && id == hover_;
    if (id == kItemMediaGroup) {
      PaintCheck(canvas, item, k.MediaBit(31), u"MULTIMEDIA KEYBOARD");
    } else if (id == kItemHotkeyGroup) {
      PaintCheck(canvas, item, k.HotkeyBit(31), u"HOTKEY");
    } else if (id >= kItemMediaKey && id < kItemMediaKey + kMediaKeyCount) {
      PaintCheck(canvas, item, k.MediaBit(id - kItemMediaKey), {});
      Surface& icons = MenuIconImage();
      // The menu icons sit in one strip of 14-pixel cells; the mute key (bit 4) takes cell 9, at x
      // 126. SelectAll afterwards gives the shared image its whole area back.
      icons.SelectRegion(kMediaIcons[id - kItemMediaKey] * 14, 0, 14, 14);
      if (hovered) {
        canvas.SetPen(o.color_hover);
        canvas.BlitTint(icons, x + 16, y + 1, 0);
      } else {
        // Enabled icons are drawn at alpha 200, those of a switched-off group at 64.
        canvas.BlitAlpha(icons, x + 16, y + 1, item.enabled ? 200 : 64);
      }
      icons.SelectAll();
    } else if (id >= kItemHotkeyCheck && id < kItemHotkeyCheck + kHotkeyCount) {
      PaintCheck(canvas, item, k.HotkeyBit(id - kItemHotkeyCheck), ActionName(id - kItemHotkeyCheck));
    } else if (id >= kItemHotkeyField && id < kItemHotkeyField + kHotkeyCount) {
      const int row = id - kItemHotkeyField;
      // The waiting field is lit for the first kBlinkLit ticks of each blink cycle.
      const bool lit = capture_row_ == row && blink_ < kBlinkLit;
      // Lit, the field is a translucent wash (alpha 0x60) of the click colour; otherwise it is an
      // opaque fill just off the body colour.
      canvas.SetPen((lit ? 0x60000000u : 0xFF000000u) | (lit ? o.color_click & 0xFFFFFFu : AddRgb(body, 0x0C)));
      canvas.FillRect(x, y, item.w, item.h);
      canvas.SetPen(0xFF000000u | (hovered || capture_row_ == row ? o.color_hover & 0xFFFFFFu
                                   : item.enabled              ? AddRgb(body, 0x38)
                                                               : AddRgb(body, 0x20)));
      canvas.FrameRect(x, y, item.w, item.h);
      // A key with no name shows an empty field.
      const std::u16string name = KeyName(k.Hotkey(row)).value_or(u"");
      const uint32_t text = !item.enabled ? AddRgb(body, 0x38) : lit || hovered ? o.color_hover & 0xFFFFFFu : AddRgb(body, 0x90);
      canvas.SetPen(0xFF000000u | text);
      canvas.DrawText(UiFont(), name, x, y, item.w, item.h, kTextCentre | kTextVCentre | kTextSingleLine | kTextNoPrefix);
    } else if (id >= kItemHotkeyReset && id < kItemHotkeyReset + kHotkeyCount) {
      const bool pressed = item.enabled && id == pressed_;
      const uint32_t text = !item.enabled ? AddRgb(body, 0x38)
                            : pressed     ? o.color_click & 0xFFFFFFu
                            : hovered     ? o.color_hover & 0xFFFFFFu
                                          : AddRgb(body, 0x70);
      // A light band behind "RESET" under the mouse.
      if (hovered) PeakBand(canvas, x, y, item.w, item.h, 0xFFFFFF, 0x20);
      canvas.SetPen(0xFF000000u | text);
      canvas.DrawText(UiFont(), u"RESET", x, y, item.w, item.h, kTextCentre | kTextVCentre | kTextSingleLine);
    }
  }
  // The hint line, under a thin rule.
  const int x0 = cx + PageLeft();
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x20));
  // The rule runs 4 pixels above the hint text, up to 14 pixels short of the right edge.
  canvas.HLine(x0, cx + client_rect_.w - 14, cy + kHintY - 4);
  canvas.SetPen(0xFF000000u | AddRgb(body, 0x70));
  canvas.DrawText(UiFont(), HintLine(), x0, cy + kHintY, client_rect_.w - PageLeft() - 14, 20,
                  kTextVCentre | kTextSingleLine | kTextNoPrefix);
}

}  // namespace lyravox
