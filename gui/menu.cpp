/*
 * Keeps a menu's items and its laid-out size: Layout sets the icon column, width and height, and
 * ItemTop and ItemAtY walk the same per-item heights down from the top padding, so hit tests match
 * the painted rows.
 */
#include "gui/menu.h"

#include <algorithm>

#include "gfx/font.h"

namespace lyravox {

Menu::Item& Menu::AddItem(std::u16string text, int command, bool enabled, int flags) {
  (void)flags;
  Item item;
  item.text = std::move(text);
  item.command = command;
  item.enabled = enabled;
  items_.push_back(std::move(item));
  // Each add lays the menu out again, so Width and Height stay current.
  Layout();
  return items_.back();
}

void Menu::Layout() {
  icon_column_ = 0;
  for (const Item& item : items_) {
    if (item.icon_sheet) icon_column_ = std::max(icon_column_, item.icon_cell.w + 4);
  }
  int content = title_.empty() ? 0 : std::max(80, MeasureText(UiFont(), title_).cx);
  // Example: a menu with no title, two items and a separator is 12 + 18 + 18 + 7 = 55 high.
  height_ = 12;
  for (const Item& item : items_) {
    if (item.separator()) {
      height_ += kSeparatorHeight;
      continue;
    }
    height_ += kItemHeight;
    content = std::max(content, MeasureText(UiFont(), item.text).cx + icon_column_ + (item.submenu ? 16 : 0));
  }
  width_ = content + 12;
}

int Menu::ItemTop(size_t index) const {
  int y = kPadding;
  for (size_t i = 0; i < index && i < items_.size(); ++i) y += items_[i].separator() ? kSeparatorHeight : kItemHeight;
  return y;
}

int Menu::ItemAtY(int y) const {
  int top = kPadding;
  for (size_t i = 0; i < items_.size(); ++i) {
    const int h = items_[i].separator() ? kSeparatorHeight : kItemHeight;
    if (y >= top && y < top + h) return static_cast<int>(i);
    top += h;
  }
  return -1;
}

}  // namespace lyravox
