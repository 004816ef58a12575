#pragma once
// A pop-up menu's content: an optional title and items (text items with a
// command, an optional icon and submenu; separators), laid out in the
// user-interface font. Shown by ShowMenu (gui/menu_popup.h).
#include <memory>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace lyravox {

class Menu {
 public:
  struct Item {
    std::u16string text;  // empty: a separator
    int command = 0;
    bool enabled = true;
    Surface* icon_sheet = nullptr;  // an icon: a cell of a skin sheet
    SurfaceRect icon_cell;
    Menu* submenu = nullptr;  // not owned
    bool separator() const { return text.empty(); }
  };

  static constexpr int kItemHeight = 18, kSeparatorHeight = 7, kPadding = 6;

  explicit Menu(std::u16string title = {}) : title_(std::move(title)) { Layout(); }

  // flags are kept for the callers' sake (check marks are icons here).
  Item& AddItem(std::u16string text, int command = 0, bool enabled = true, int flags = 0);
  Item& ItemAt(size_t index) { return items_[index]; }
  const Item& ItemAt(size_t index) const { return items_[index]; }
  size_t ItemCount() const { return items_.size(); }
  // After changing an item's icon or submenu through ItemAt.
  void Layout();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int IconColumn() const { return icon_column_; }
  const std::u16string& title() const { return title_; }
  // The top of item i inside the content, and the item at a content height (-1 none).
  int ItemTop(size_t index) const;
  int ItemAtY(int y) const;

 private:
  std::u16string title_;
  std::vector<Item> items_;
  int icon_column_ = 0, width_ = 0, height_ = 0;
};

}  // namespace lyravox
