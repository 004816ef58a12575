#pragma once
// SettingsDialog: the program's settings in one skinned window. A column of
// four tabs on the left ("常规设定", "全局键盘", "文件关联", "色彩主题") and the
// page of the selected tab beside it, drawn by the dialog itself; a tab change
// fades the old page out and the new one in. Every change takes effect at
// once: the options, the global keys and the associations are the program's
// own objects, and all windows repaint. They are saved with the configuration
// at shutdown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_window.h"
#include "gui/tab_strip.h"
#include "gui/text_button.h"
#include "gui/three_state_widget.h"

namespace lyravox {

class AssociationQueue;
class FileAssociations;
class Keyboard;

class SettingsDialog : public GuiWindow {
 public:
  static constexpr int kClientW = 480, kClientH = 270;
  // The tab column and its tabs.
  static constexpr int kTabsW = 108, kTabH = 23, kTabsTop = 12;
  enum Page : int { kGeneral = 0, kKeyboard = 1, kAssociations = 2, kTheme = 3, kPageCount = 4 };
  // The capture blink: the counter runs 0..48, the field lit below 36.
  static constexpr int kBlinkTicks = 48, kBlinkLit = 36;

  // Items of the pages (what hover, press and the hint line name).
  // General: rows 0-8.
  // Keyboard:
  static constexpr int kItemMediaGroup = 0, kItemMediaKey = 1;  // 1-7
  static constexpr int kItemHotkeyGroup = 19, kItemHotkeyCheck = 20, kItemHotkeyField = 30, kItemHotkeyReset = 40;
  // Theme:
  static constexpr int kItemBodySwatch = 0;  // 0-20
  static constexpr int kItemSlider = 21;     // 21 hue, 22 saturation, 23 lightness
  static constexpr int kItemHintSwatch = 30, kItemFocusSwatch = 50;  // 11 each
  // Associations: the all-types switch, the group headers 1-4, the rows from 10
  // (the index of the row among AssociationRows()).
  static constexpr int kItemAllTypes = 0, kItemGroup = 1, kItemTypeRow = 10;

  SettingsDialog();
  ~SettingsDialog() override;

  // Makes the window (hidden), centred on the monitor under the cursor.
  void Create(GuiObject* owner);
  // The objects the pages edit; the program's own unless a test gives others.
  void SetKeyboard(Keyboard* keyboard) { keyboard_ = keyboard; }
  void SetAssociations(FileAssociations* associations) { associations_ = associations; }
  // The button "修改配置文件保存位置": the data-folder dialog unless another
  // handler is given (tests); with an empty one the button is hidden.
  void SetDataFolderHandler(std::function<void()> handler);

  // Starts the fade to another page (a tab click).
  void SelectPage(int page);
  // Reads the state of the pages again from their objects (done on opening).
  void Refresh();

  // --- state for tests and pictures ---------------------------------------------------
  int page() const { return page_; }
  int target_page() const { return target_page_; }
  int fade() const { return fade_; }
  int hover_item() const;
  int pressed_item() const;
  int capture_row() const { return capture_row_; }
  int blink() const { return blink_; }
  int hue() const { return hsl_[0]; }
  int saturation() const { return hsl_[1]; }
  int lightness() const { return hsl_[2]; }
  // The item of the shown page at a window position, -1 for none (disabled
  // items included: they show their hint but do not act).
  int ItemAt(int x, int y) const;
  // The middle of an item of the shown page in window coordinates; (-1, -1)
  // when the page has no such item now (a hidden "RESET").
  ScreenPoint ItemCentre(int item) const;
  // The left end of slider i (0-2) in window coordinates.
  ScreenPoint SliderOrigin(int slider) const;
  // The tab at a window position, -1 for none.
  int TabAt(int x, int y) const;
  // The name of an item of a page among the window's parts ("keyboard.hotkey_field.7").
  static std::string ItemName(int page, int item);
  // The items of the page shown that the dialog draws, besides the widgets.
  void DescribeParts(std::vector<WindowPart>& parts) const override;
  // "page", "target_page" and "page_fade" besides the frame's own.
  void DescribeState(std::vector<std::pair<std::string, int64_t>>& values) const override;
  // The keyboard page's hint line for the item under the mouse.
  std::u16string HintLine() const;
  // "Close Beta   " and the build stamp.
  static std::u16string BuildLine();
  TextButton& data_folder_button() { return data_folder_; }
  TabStrip& tabs() { return tabs_; }
  // Waits for the association changes and reads started so far (their results
  // reach the page on the next tick).
  void WaitForAssociations();
  // The association page's check marks, as AssociationRows() (false for spacers).
  const std::vector<bool>& type_checked() const { return type_checked_; }

  // --- handlers ----------------------------------------------------------------------
  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  void OnWheel(int delta) override;
  void OnMouseLeave() override;
  void OnKeyDown(uint32_t key, uint32_t modifiers) override;
  void OnClose() override;
  void OnNativeActivate(bool active) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintContent(Surface& canvas) override;
  void PaintOverlay(Surface& canvas) override;

 private:
  struct Item {
    int id;
    int x, y, w, h;  // client coordinates
    bool enabled;
    // The widget that draws the item and hears the mouse itself; null for an
    // item the dialog draws.
    const ThreeStateWidget* widget = nullptr;
  };
  // A widget of a page (a row, a swatch) and the item it stands for.
  struct PageWidget {
    int page, id;
    std::unique_ptr<ThreeStateWidget> widget;
  };
  // The items of a page as laid out now.
  std::vector<Item> Items(int page) const;
  // The item the dialog draws itself at a window position (-1 for none).
  int DrawnItemAt(int x, int y) const;
  // The general page's rows and the theme page's swatches, from their tables.
  void MakeGeneralRows();
  void MakeSwatches();
  void AddPageWidget(int page, int id, std::unique_ptr<ThreeStateWidget> widget);
  void WidgetItems(int page, std::vector<Item>& items) const;
  // The page's widgets show, and hear the mouse, with their page alone.
  void ShowPageWidgets();
  void GeneralItems(std::vector<Item>& items) const;
  void KeyboardItems(std::vector<Item>& items) const;
  void ThemeItems(std::vector<Item>& items) const;
  void AssociationItems(std::vector<Item>& items) const;
  const Item* FindItem(int id) const;
  bool ItemEnabled(int id) const;

  void Click(int item);
  void ClickGeneral(int item);
  void ClickKeyboard(int item);
  void ClickTheme(int item);
  void ClickAssociation(int item);
  void SetHover(int item);
  // A slider dragged to the client x position, or moved by the wheel.
  void SetSlider(int slider, int value);
  // A body colour chosen (capped); the sliders follow when asked.
  void SetBodyColour(uint32_t argb, bool sliders_follow);
  void StopCapture();
  // Options, keys or colours changed: the program follows and every window repaints.
  void Changed();

  void PaintBuildLine(Surface& canvas);
  void PaintKeyboard(Surface& canvas);
  void PaintTheme(Surface& canvas);
  void PaintAssociations(Surface& canvas);
  // A check box with its caption in the row (x, y, w, h) of the client.
  void PaintCheck(Surface& canvas, const Item& item, bool checked, const std::u16string& text);
  int PageLeft() const;  // client x where the pages start

  Keyboard* keyboard_;
  FileAssociations* associations_;
  std::function<void()> data_folder_handler_;
  TextButton data_folder_;
  TabStrip tabs_;
  std::vector<PageWidget> page_widgets_;
  int page_ = kGeneral, target_page_ = kGeneral;
  int fade_ = 255;
  int hover_ = -1, pressed_ = -1;
  int capture_row_ = -1, blink_ = 0;
  int hsl_[3] = {0, 0, 0};
  int dragging_slider_ = -1;
  int wheel_rest_ = 0;
  bool was_visible_ = false;
  // The association rows' check marks, index as AssociationRows(): read on a
  // worker when the page opens, and set by the clicks at once while the worker
  // carries the change out.
  std::vector<bool> type_checked_;
  std::unique_ptr<AssociationQueue> association_jobs_;
};

// The theme's colours as the sliders show them: hue, saturation and lightness
// of an ARGB colour, each scaled to 0-100, and back (alpha 0xFF).
void HslOfColour(uint32_t argb, int* hue, int* saturation, int* lightness);
uint32_t ColourOfHsl(int hue, int saturation, int lightness);

// The theme page's palettes.
extern const uint32_t kBodySwatches[21];
extern const uint32_t kAccentSwatches[11];

}  // namespace lyravox
